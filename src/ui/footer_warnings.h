#pragma once

#include "model/app.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// Puts what the user must not miss in front of the footer, in every mode: why the host list
// is not saved, what became of an unusable configuration file, why outcomes are not logged,
// then that the last update did not come. The footer is where the outcome of a
// key is read, and its start is the last part a narrow screen cuts.
void prepend_footer_warnings(Line& footer, const App& app);

}  // namespace hostlark::ui
