#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "term/buffer.h"

namespace hostlark::widgets {

enum class Alignment { Left, Center, Right };

// A piece of text in one style; an unset colour leaves what lies beneath.
struct Span {
    std::string text;
    term::Style style;
};

// One row of spans. Drawn from its aligned start and cut at the area's right edge, never
// wrapped; `style` is laid over the whole row first.
struct Line {
    std::vector<Span> spans;
    Alignment align = Alignment::Left;
    term::Style style;

    Line() = default;
    Line(std::vector<Span> s, Alignment a = Alignment::Left) : spans(std::move(s)), align(a) {}
    // A line of a single span.
    Line(std::string text, term::Style s = {}) { spans.push_back(Span{std::move(text), s}); }

    std::uint16_t width() const;
    // Draws on the first row of `area`.
    void render(term::Rect area, term::Buffer& buf) const;
};

// Lines one below the other from the top of `area`; those below its bottom are left out.
void render_lines(const std::vector<Line>& lines, term::Rect area, term::Buffer& buf);

}  // namespace hostlark::widgets
