#pragma once

#include <string>
#include <vector>

#include "model/records.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// " ▐ label ▌ " with the label bold: the heading of every panel and dialog.
Line section_title(std::string label, Rgb label_colour, Rgb bar_colour);
inline Line section_title(std::string label, const Theme& theme) {
    return section_title(std::move(label), theme.text_bright, theme.accent);
}

// "[k] label " as four spans, the key standing out from its brackets.
std::vector<Span> key_hint(std::string key, const std::string& label, const Theme& theme);

}  // namespace hostlark::ui
