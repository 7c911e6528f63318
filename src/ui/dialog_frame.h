#pragma once

#include <cstdint>
#include <string>

#include "model/records.h"
#include "term/buffer.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// The share `width_percent` x `height_percent` of `area`, centred in it.
term::Rect centered_rect(std::uint16_t width_percent, std::uint16_t height_percent,
                         term::Rect area);

// Clears the dialog's rectangle over the whole frame and draws its panel: rounded border in
// `border`, `popup_bg` behind, `title` centred on the top border. Returns the inside.
term::Rect draw_dialog_frame(term::Buffer& buf, std::uint16_t width_percent,
                             std::uint16_t height_percent, std::string title, Rgb border,
                             const Theme& theme);

}  // namespace hostlark::ui
