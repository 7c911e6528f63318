#pragma once

#include <string>

namespace hostlark::ui {

// `value` with exactly `decimals` decimals ("%.*f").
std::string fixed(double value, int decimals);

}  // namespace hostlark::ui
