/*
 * Builds short styled runs of text, a heading between two bars and a key in brackets before its
 * label, as spans for the caller to place.
 */
#include "ui/segments.h"

namespace hostlark::ui {

Line section_title(std::string label, Rgb label_colour, Rgb bar_colour) {
    return Line({Span{" ▐ ", fg(bar_colour)}, Span{std::move(label), fg_bold(label_colour)},
                 Span{" ▌ ", fg(bar_colour)}});
}

std::vector<Span> key_hint(std::string key, const std::string& label, const Theme& theme) {
    return {Span{"[", fg(theme.separator)}, Span{std::move(key), fg_bold(theme.accent)},
            Span{"]", fg(theme.separator)}, Span{" " + label + " ", fg(theme.text_dim)}};
}

}  // namespace hostlark::ui
