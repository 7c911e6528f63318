#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "term/color_depth.h"
#include "term/style.h"

namespace hostlark::term {

// What the frame writer needs of the theme on screen to draw it with fewer colours. Drawing
// code knows only 24-bit colours; the theme knows which of them play which part.
struct Palette {
    // An exact colour of the theme and the ANSI colour (0-15) it is shown as at 16 colours.
    struct Entry {
        Rgb rgb;
        std::uint8_t ansi = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // Separate for text and for backgrounds: one colour may play a part in each (a border in
    // the selection's colour) and want a different ANSI colour for it. Any colour not listed
    // is shown as the nearest ANSI colour. At 256 colours the backgrounds listed are kept on
    // cube or ramp colours of their own, in the order listed: a dialog a shade off the screen
    // must not land on the screen's colour.
    std::vector<Entry> foregrounds;
    std::vector<Entry> backgrounds;
    // Without colour: backgrounds that mark something (the selected row, a text cursor) are
    // shown in reverse video; every other background is the terminal's own.
    std::vector<Rgb> highlights;
    // Without colour: text in these colours (an alarm) is underlined.
    std::vector<Rgb> alarms;
    friend bool operator==(const Palette&, const Palette&) = default;
};

// A colour as the terminal is sent it: its own default, 24-bit, or by index (0-15 the ANSI
// colours, 16-255 the xterm 256-colour cube and grey ramp).
struct Colour {
    enum class Kind : std::uint8_t { Default, Direct, Indexed };
    Kind kind = Kind::Default;
    Rgb rgb;
    std::uint8_t index = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// The SGR state of the terminal: what a cell is written in.
struct Pen {
    Colour fg, bg;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// The one place where a cell's 24-bit colours become what the terminal takes, at the depth it
// was found to have and with the palette of the theme on screen. Not for use from two threads
// at once: it remembers the colours it looked up last.
class ColourMap {
  public:
    ColourMap() = default;  // 24-bit colour
    ColourMap(ColorDepth depth, Palette palette);

    ColorDepth depth() const { return depth_; }
    const Palette& palette() const { return palette_; }

    Pen pen(const std::optional<Rgb>& fg, const std::optional<Rgb>& bg, bool bold) const;

    // Whether a blank written with this foreground shows more than its background (an
    // underline does): a blank must then be written without it.
    bool marks_blanks(const std::optional<Rgb>& fg) const;
    // Whether erasing in this background shows what writing spaces in it does. Reverse video is
    // not kept by an erase: such blanks must be written.
    bool erases_as_written(const std::optional<Rgb>& bg) const;

  private:
    ColorDepth depth_ = ColorDepth::TrueColor;
    Palette palette_;
    // At 256 colours, the palette's backgrounds with the cube or ramp colour each is sent as
    // (in `ansi`): the nearest that no background before it in the palette took.
    std::vector<Palette::Entry> backgrounds_256_;
    // Frames hold a handful of colours, and each is looked up at every change of pen.
    struct Remembered {
        Rgb rgb;
        std::uint8_t index = 0;
        std::uint8_t kind = 0;  // 0: empty slot, 1: text, 2: background
    };
    mutable std::array<Remembered, 64> remembered_{};
};

// The map of a terminal that takes 24-bit colour, which looks nothing up.
inline const ColourMap TRUE_COLOUR;

// The colour of the 256-colour cube or grey ramp (16-255) nearest to `c`, by the CIE76
// difference in Lab; the ANSI colours 0-15 are left out, as every terminal has its own.
// `other_than` is passed over, so that a text does not vanish in its background.
std::uint8_t nearest_256(Rgb c, std::optional<std::uint8_t> other_than = std::nullopt);
// The ANSI colour (0-15) nearest to `c`, taking xterm's as the likeliest.
std::uint8_t nearest_ansi(Rgb c);
// What index `index` shows on xterm: its 16 ANSI colours, the cube, the ramp.
Rgb xterm_colour(std::uint8_t index);
// The CIE76 colour difference (Euclidean distance in Lab): about 2.3 is the smallest a viewer
// notices side by side.
double colour_difference(Rgb a, Rgb b);

}  // namespace hostlark::term
