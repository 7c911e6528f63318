#pragma once

#include <string>

namespace hostlark::report {

// Machine-read figures keep microseconds: more digits than ping prints would only be noise of
// the arithmetic (13.199999999999999 for 13.2).
inline constexpr int MACHINE_DECIMALS = 3;

// `value` rounded to `decimals` places, halves away from zero.
double rounded(double value, int decimals);

// `value` rounded to `decimals` places and written in the C locale's way, whatever the
// process's locale, without trailing zeros or a trailing point: "12.3", "200", "33.333".
std::string trimmed(double value, int decimals);

// The same with exactly `decimals` places: "12.0".
std::string fixed(double value, int decimals);

}  // namespace hostlark::report
