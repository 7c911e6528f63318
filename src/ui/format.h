#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hostlark::ui {

// `value` with exactly `decimals` decimals ("%.*f").
std::string fixed(double value, int decimals);

// Milliseconds of a figure: one decimal under ten ("0.4"), whole numbers from there ("12"),
// an em dash for none.
std::string figure_text(const std::optional<double>& ms);

// "1 host", "0 hosts", "2 hosts": `n` with the word in the number it takes.
std::string count_of(std::size_t n, std::string_view one, std::string_view many);

}  // namespace hostlark::ui
