#include "term/pen.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <utility>

namespace hostlark::term {
namespace {

// xterm's defaults: the terminal's own may differ, but these are what most start from.
constexpr std::array<Rgb, 16> XTERM_ANSI{{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};
constexpr std::array<std::uint8_t, 6> CUBE_LEVELS{0, 95, 135, 175, 215, 255};

struct Lab {
    double l, a, b;
};

double linear(std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// sRGB to CIELAB under D65.
Lab to_lab(Rgb c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    const double fx = f(x), fy = f(y), fz = f(z);
    return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double squared_difference(const Lab& p, const Lab& q) {
    const double dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

const std::array<Lab, 256>& xterm_labs() {
    static const std::array<Lab, 256> labs = [] {
        std::array<Lab, 256> out{};
        for (unsigned i = 0; i < 256; ++i)
            out[i] = to_lab(xterm_colour(static_cast<std::uint8_t>(i)));
        return out;
    }();
    return labs;
}

// The nearest of indices [first, end) not in `taken`; `first` when all are.
std::uint8_t nearest_in(Rgb c, unsigned first, unsigned end, const std::bitset<256>& taken) {
    const Lab target = to_lab(c);
    const auto& labs = xterm_labs();
    unsigned best = first;
    double best_difference = -1;
    for (unsigned i = first; i < end; ++i) {
        if (taken[i]) continue;
        const double d = squared_difference(target, labs[i]);
        if (best_difference < 0 || d < best_difference) {
            best = i;
            best_difference = d;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::optional<std::uint8_t> listed_index(const Rgb& c, const std::vector<Palette::Entry>& entries) {
    for (const Palette::Entry& e : entries)
        if (e.rgb == c) return e.ansi;
    return std::nullopt;
}

bool listed(const std::vector<Rgb>& colours, const std::optional<Rgb>& c) {
    return c && std::find(colours.begin(), colours.end(), *c) != colours.end();
}

Colour indexed(std::uint8_t index) {
    return Colour{Colour::Kind::Indexed, Rgb{}, index};
}

// The ANSI colour text takes where it would have its background's: black on the light ones,
// the plain white on the others.
std::uint8_t ink_on(std::uint8_t background) {
    switch (background) {
        case 3:
        case 6:
        case 7:
        case 10:
        case 11:
        case 14:
        case 15:
            return 0;
        default:
            return 7;
    }
}

}  // namespace

Rgb xterm_colour(std::uint8_t index) {
    if (index < 16) return XTERM_ANSI[index];
    if (index >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return Rgb{grey, grey, grey};
    }
    const unsigned n = index - 16u;
    return Rgb{CUBE_LEVELS[n / 36], CUBE_LEVELS[n / 6 % 6], CUBE_LEVELS[n % 6]};
}

double colour_difference(Rgb a, Rgb b) {
    return std::sqrt(squared_difference(to_lab(a), to_lab(b)));
}

std::uint8_t nearest_256(Rgb c, std::optional<std::uint8_t> other_than) {
    std::bitset<256> taken;
    if (other_than) taken.set(*other_than);
    return nearest_in(c, 16, 256, taken);
}

std::uint8_t nearest_ansi(Rgb c) {
    return nearest_in(c, 0, 16, {});
}

ColourMap::ColourMap(ColorDepth depth, Palette palette)
    : depth_(depth), palette_(std::move(palette)) {
    if (depth_ != ColorDepth::Colors256) return;
    // The theme's backgrounds are few and close to each other (a dialog a shade off the
    // screen): each takes the nearest index no earlier one took, so that they stay apart.
    std::bitset<256> taken;
    for (const Palette::Entry& e : palette_.backgrounds) {
        const auto same = std::find_if(backgrounds_256_.begin(), backgrounds_256_.end(),
                                       [&](const Palette::Entry& b) { return b.rgb == e.rgb; });
        if (same != backgrounds_256_.end()) continue;
        const std::uint8_t index = nearest_in(e.rgb, 16, 256, taken);
        taken.set(index);
        backgrounds_256_.push_back({e.rgb, index});
    }
}

Pen ColourMap::pen(const std::optional<Rgb>& fg, const std::optional<Rgb>& bg, bool bold) const {
    Pen p;
    p.bold = bold;
    if (depth_ == ColorDepth::TrueColor) {
        if (fg) p.fg = Colour{Colour::Kind::Direct, *fg, 0};
        if (bg) p.bg = Colour{Colour::Kind::Direct, *bg, 0};
        return p;
    }
    if (depth_ == ColorDepth::None) {
        p.reverse = listed(palette_.highlights, bg);
        p.underline = listed(palette_.alarms, fg);
        return p;
    }
    // Frames hold a handful of colours, looked up at every change of pen: each is searched
    // for once and then remembered.
    auto look_up = [this](const Rgb& c, std::uint8_t kind) {
        const std::size_t slot =
            (c.r * 0x9E37u ^ c.g * 0x85EBu ^ c.b * 0xC2B3u ^ kind * 0x27D4u) % remembered_.size();
        Remembered& r = remembered_[slot];
        if (r.kind != kind || r.rgb != c) {
            r.rgb = c;
            r.kind = kind;
            std::optional<std::uint8_t> listed;
            if (depth_ == ColorDepth::Colors16)
                listed = listed_index(c, kind == 1 ? palette_.foregrounds : palette_.backgrounds);
            else if (kind == 2)
                listed = listed_index(c, backgrounds_256_);
            if (listed)
                r.index = *listed;
            else
                r.index = depth_ == ColorDepth::Colors16 ? nearest_ansi(c) : nearest_256(c);
        }
        return r.index;
    };
    if (bg) p.bg = indexed(look_up(*bg, 2));
    if (fg) {
        std::uint8_t index = look_up(*fg, 1);
        // Two colours that differ may meet in one index: the text would vanish. It takes the
        // next nearest colour, or at 16 colours the plain ink of that background.
        if (bg && *fg != *bg && index == p.bg.index)
            index = depth_ == ColorDepth::Colors256 ? nearest_256(*fg, index) : ink_on(index);
        p.fg = indexed(index);
    }
    return p;
}

bool ColourMap::marks_blanks(const std::optional<Rgb>& fg) const {
    return depth_ == ColorDepth::None && listed(palette_.alarms, fg);
}

bool ColourMap::erases_as_written(const std::optional<Rgb>& bg) const {
    return depth_ != ColorDepth::None || !listed(palette_.highlights, bg);
}

}  // namespace hostlark::term
