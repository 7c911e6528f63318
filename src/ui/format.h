#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostlark::ui {

// `value` with exactly `decimals` decimals ("%.*f").
std::string fixed(double value, int decimals);

// "1 host", "0 hosts", "2 hosts": `n` with the word in the number it takes.
std::string count_of(std::size_t n, std::string_view one, std::string_view many);

}  // namespace hostlark::ui
