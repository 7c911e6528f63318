#pragma once

#include "model/app.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// Puts why the host list is not saved, and why probe outcomes are not in the uptime log, in
// front of the footer, in every mode: the footer is where the outcome of a key is read, and
// its start is the last part a narrow screen cuts.
void prepend_save_warning(Line& footer, const App& app);

}  // namespace hostlark::ui
