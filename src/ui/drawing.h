#pragma once

#include "model/records.h"
#include "term/style.h"
#include "widgets/block.h"
#include "widgets/clear.h"
#include "widgets/layout.h"
#include "widgets/table.h"
#include "widgets/text.h"

// What every screen draws with: the widgets, and a theme's colours as terminal styles.
namespace hostlark::ui {

using namespace hostlark::widgets;

inline term::Rgb rgb(Rgb c) {
    return term::Rgb{c.r, c.g, c.b};
}
inline term::Style fg(Rgb c) {
    return term::fg(rgb(c));
}
inline term::Style bg(Rgb c) {
    return term::bg(rgb(c));
}
inline term::Style fg_bold(Rgb c) {
    return term::fg_bold(rgb(c));
}
inline term::Style colours(Rgb fg, Rgb bg) {
    return term::Style{rgb(fg), rgb(bg), std::nullopt};
}

}  // namespace hostlark::ui
