#include "report/numbers.h"

#include <charconv>
#include <cmath>

namespace hostlark::report {

double rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Adding 0 turns a -0 (a tiny negative rounded) into 0, which no reader wants to see.
    return std::round(value * scale) / scale + 0.0;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, rounded(value, decimals),
                                       std::chars_format::fixed, decimals);
    // Only a value far beyond any latency fills the buffer; it is written as it comes.
    if (written.ec != std::errc{}) return std::to_string(value);
    return std::string(buffer, written.ptr);
}

std::string trimmed(double value, int decimals) {
    std::string text = fixed(value, decimals);
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace hostlark::report
