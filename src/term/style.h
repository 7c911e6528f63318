#pragma once

#include <cstdint>
#include <optional>

namespace hostlark::term {

// A 24-bit colour, sent to the terminal as true colour.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What a piece of text asks for. An unset field leaves what lies beneath unchanged.
struct Style {
    std::optional<Rgb> fg;
    std::optional<Rgb> bg;
    std::optional<bool> bold;

    Style patch(const Style& over) const {
        Style out = *this;
        if (over.fg) out.fg = over.fg;
        if (over.bg) out.bg = over.bg;
        if (over.bold) out.bold = over.bold;
        return out;
    }
    friend bool operator==(const Style&, const Style&) = default;
};

inline Style fg(Rgb c) {
    return Style{c, std::nullopt, std::nullopt};
}
inline Style bg(Rgb c) {
    return Style{std::nullopt, c, std::nullopt};
}
inline Style fg_bold(Rgb c) {
    return Style{c, std::nullopt, true};
}

}  // namespace hostlark::term
