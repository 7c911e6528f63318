/*
 * Turns numbers into the short texts the screens show; figure_text relies on fixed for its
 * one-decimal case.
 */
#include "ui/format.h"

#include <cstdio>

#include "model/latency.h"

namespace hostlark::ui {

std::string figure_text(const std::optional<double>& ms) {
    if (!ms) return "\xE2\x80\x94";
    // 9.96 would read "10.0" with one decimal.
    if (*ms < 9.95) return fixed(*ms, 1);
    return std::to_string(whole_milliseconds(*ms));
}

std::string fixed(double value, int decimals) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    if (n < 0) return {};
    // A length of 64 or more means buf holds a cut text: 1e70 with one decimal needs 73
    // characters. The second pass then writes into a string of exactly that length, its terminator
    // landing on the string's own.
    if (static_cast<std::size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, "%.*f", decimals, value);
    return out;
}

std::string count_of(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace hostlark::ui
