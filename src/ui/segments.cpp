#include "ui/segments.h"

namespace hostlark::ui {

Line section_title(std::string label, term::Rgb label_colour, term::Rgb bar_colour) {
    return Line({Span{" ▐ ", term::fg(bar_colour)},
                 Span{std::move(label), term::fg_bold(label_colour)},
                 Span{" ▌ ", term::fg(bar_colour)}});
}

std::vector<Span> key_hint(std::string key, const std::string& label, const Theme& theme) {
    return {Span{"[", term::fg(theme.separator)}, Span{std::move(key), term::fg_bold(theme.accent)},
            Span{"]", term::fg(theme.separator)},
            Span{" " + label + " ", term::fg(theme.text_dim)}};
}

}  // namespace hostlark::ui
