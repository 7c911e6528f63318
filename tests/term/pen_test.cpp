#include "term/pen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "term/diff.h"
#include "term/frame_cases.h"
#include "term/screen_model.h"

namespace hostlark::term {
namespace {

constexpr ColorDepth REDUCED[] = {ColorDepth::Colors256, ColorDepth::Colors16, ColorDepth::None};

std::string depth_name(ColorDepth depth) {
    return std::string(color_depth_name(depth));
}

// The colours of the frame cases: BLUE is a selection, RED an alarm.
Palette case_palette() {
    Palette p;
    p.foregrounds = {{RED, 9}, {GREEN, 10}, {WHITE, 15}};
    p.backgrounds = {{BLUE, 4}, {RED, 1}};
    p.highlights = {BLUE};
    p.alarms = {RED};
    return p;
}

TEST(XtermColours, TheCubeAndTheRampAreXtermsOwn) {
    EXPECT_EQ(xterm_colour(16), (Rgb{0, 0, 0}));
    EXPECT_EQ(xterm_colour(21), (Rgb{0, 0, 255}));
    EXPECT_EQ(xterm_colour(67), (Rgb{95, 135, 175}));
    EXPECT_EQ(xterm_colour(196), (Rgb{255, 0, 0}));
    EXPECT_EQ(xterm_colour(231), (Rgb{255, 255, 255}));
    EXPECT_EQ(xterm_colour(232), (Rgb{8, 8, 8}));
    EXPECT_EQ(xterm_colour(244), (Rgb{128, 128, 128}));
    EXPECT_EQ(xterm_colour(255), (Rgb{238, 238, 238}));
    EXPECT_EQ(xterm_colour(9), (Rgb{255, 0, 0}));
}

TEST(Nearest256, FindsEveryCubeAndRampColourItselfAndNeverAnAnsiOne) {
    for (unsigned i = 16; i < 256; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        const std::uint8_t found = nearest_256(xterm_colour(index));
        // Black, white and the cube's greys are in the cube only once each.
        EXPECT_EQ(xterm_colour(found), xterm_colour(index)) << i;
    }
    std::mt19937 rng(5);
    for (int n = 0; n < 2000; ++n) {
        const Rgb c{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                    static_cast<std::uint8_t>(rng())};
        const std::uint8_t found = nearest_256(c);
        ASSERT_GE(found, 16);
        // Nothing in the cube or the ramp is nearer, and passing it over gives another colour
        // no nearer than it.
        const std::uint8_t second = nearest_256(c, found);
        ASSERT_NE(second, found);
        ASSERT_LE(colour_difference(c, xterm_colour(found)),
                  colour_difference(c, xterm_colour(second)));
    }
}

TEST(Nearest256, TakesTheGreyForAGreyishColourWhereTheCubeIsFarther) {
    // A dark blue-grey, the kind of background dark themes have: the ramp holds greys every
    // 10 levels, the cube only every 40, so a per-channel rounding into the cube (#000000,
    // index 16) loses it.
    const Rgb background{0x28, 0x2a, 0x36};
    const std::uint8_t dark = nearest_256(background);
    EXPECT_GE(dark, 232);
    EXPECT_LT(colour_difference(background, xterm_colour(dark)),
              colour_difference(background, xterm_colour(16)) / 2);
    // A saturated green stays green.
    const Rgb green = xterm_colour(nearest_256(Rgb{0x50, 0xfa, 0x7b}));
    EXPECT_GT(green.g, green.r + 100);
}

TEST(ColourMap, SendsColoursAsTheDepthTakesThem) {
    const ColourMap true_colour;
    const Pen direct = true_colour.pen(RED, BLUE, true);
    EXPECT_EQ(direct.fg, (Colour{Colour::Kind::Direct, RED, 0}));
    EXPECT_EQ(direct.bg, (Colour{Colour::Kind::Direct, BLUE, 0}));
    EXPECT_TRUE(direct.bold);

    const ColourMap c256(ColorDepth::Colors256, case_palette());
    const Pen p256 = c256.pen(Rgb{95, 135, 175}, Rgb{18, 18, 18}, false);
    EXPECT_EQ(p256.fg, (Colour{Colour::Kind::Indexed, {}, 67}));
    EXPECT_EQ(p256.bg, (Colour{Colour::Kind::Indexed, {}, 233}));

    const ColourMap c16(ColorDepth::Colors16, case_palette());
    // Listed colours take their entry, each as text or background as listed; others the
    // nearest of the sixteen.
    EXPECT_EQ(c16.pen(GREEN, BLUE, false).fg.index, 10);
    EXPECT_EQ(c16.pen(GREEN, BLUE, false).bg.index, 4);
    EXPECT_EQ(c16.pen(RED, RED, false).fg.index, 9);
    EXPECT_EQ(c16.pen(RED, RED, false).bg.index, 1);
    EXPECT_EQ(c16.pen(Rgb{250, 250, 0}, std::nullopt, false).fg.index, 11);
    EXPECT_EQ(c16.pen(std::nullopt, Rgb{0, 0, 10}, false).bg.index, 0);
    EXPECT_EQ(c16.pen(std::nullopt, std::nullopt, false), Pen{});

    const ColourMap none(ColorDepth::None, case_palette());
    EXPECT_EQ(none.pen(GREEN, GREEN, true), (Pen{{}, {}, true, false, false}));
    EXPECT_EQ(none.pen(GREEN, BLUE, false), (Pen{{}, {}, false, true, false}));
    EXPECT_EQ(none.pen(RED, std::nullopt, false), (Pen{{}, {}, false, false, true}));
}

TEST(ColourMap, TextNeverLandsOnItsOwnBackground) {
    // Two colours that differ but meet in one index: at 256 colours two near greys, at 16 a
    // listed text colour on a background listed as the same ANSI colour.
    const Rgb dim{0x28, 0x28, 0x28}, dimmer{0x26, 0x26, 0x26};
    const ColourMap c256(ColorDepth::Colors256, {});
    ASSERT_EQ(c256.pen(dim, std::nullopt, false).fg, c256.pen(std::nullopt, dimmer, false).bg);
    const Pen separated = c256.pen(dim, dimmer, false);
    EXPECT_NE(separated.fg, separated.bg);

    Palette p;
    p.foregrounds = {{GREEN, 8}, {WHITE, 7}};
    p.backgrounds = {{BLUE, 8}, {RED, 7}};
    const ColourMap c16(ColorDepth::Colors16, p);
    EXPECT_EQ(c16.pen(GREEN, BLUE, false).fg.index, 7) << "white on a dark background";
    EXPECT_EQ(c16.pen(WHITE, RED, false).fg.index, 0) << "black on a light one";
    // The same colour on itself was drawn unseen on purpose, and stays so.
    EXPECT_EQ(c256.pen(dim, dim, false).fg, c256.pen(dim, dim, false).bg);
}

TEST(ColourMap, WithoutColourOnlyAlarmsMarkBlanksAndOnlyHighlightsRefuseAnErase) {
    const ColourMap none(ColorDepth::None, case_palette());
    EXPECT_TRUE(none.marks_blanks(RED));
    EXPECT_FALSE(none.marks_blanks(GREEN));
    EXPECT_FALSE(none.erases_as_written(BLUE));
    EXPECT_TRUE(none.erases_as_written(RED));
    EXPECT_TRUE(none.erases_as_written(std::nullopt));
    for (ColorDepth depth : {ColorDepth::TrueColor, ColorDepth::Colors256, ColorDepth::Colors16}) {
        const ColourMap colours(depth, case_palette());
        EXPECT_FALSE(colours.marks_blanks(RED)) << depth_name(depth);
        EXPECT_TRUE(colours.erases_as_written(BLUE)) << depth_name(depth);
    }
}

// Counts SGR parameters by kind in a frame's bytes.
struct SgrForms {
    int direct = 0, indexed = 0, ansi = 0, reverse = 0, underline = 0;
};
SgrForms sgr_forms(std::string_view bytes) {
    SgrForms forms;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
            ++end;
        if (end >= bytes.size() || bytes[end] != 'm') continue;
        std::vector<int> params;
        std::string number;
        for (char c : bytes.substr(at + 2, end - at - 2)) {
            if (c == ';') {
                params.push_back(number.empty() ? 0 : std::stoi(number));
                number.clear();
            } else {
                number += c;
            }
        }
        params.push_back(number.empty() ? 0 : std::stoi(number));
        for (std::size_t n = 0; n < params.size(); ++n) {
            const int p = params[n];
            if ((p == 38 || p == 48) && n + 1 < params.size()) {
                const int form = params[n + 1];
                if (form == 2) {
                    ++forms.direct;
                    n += 4;
                } else if (form == 5) {
                    ++forms.indexed;
                    n += 2;
                }
            } else if ((p >= 30 && p <= 37) || (p >= 40 && p <= 47) || (p >= 90 && p <= 97) ||
                       (p >= 100 && p <= 107)) {
                ++forms.ansi;
            } else if (p == 7) {
                ++forms.reverse;
            } else if (p == 4) {
                ++forms.underline;
            }
        }
    }
    return forms;
}

// The writer's economies (moves, bridges, erases, a pen left for the next frame) rest on its
// knowing what the terminal holds. Colours that look alike at a smaller depth, blanks that
// must not be underlined and backgrounds an erase cannot show must leave that knowledge true:
// random frames, replayed at each depth, show exactly what the depth sends for them.
TEST(ReducedDepths, RandomEditsReplayAsTheDepthSendsThem) {
    for (ColorDepth depth : REDUCED) {
        const ColourMap colours(depth, case_palette());
        for (unsigned seed = 3; seed < 18; ++seed) {
            RandomEdits edits{std::mt19937(seed)};
            WriterState state;
            Buffer previous;
            ScreenModel model = garbage_screen(SCREEN);
            for (int frame = 0; frame < 60; ++frame) {
                Buffer current = frame == 0 ? Buffer(SCREEN) : previous;
                edits.apply(current, 6);
                const std::string bytes =
                    diff_frames(previous, current, frame == 0, state, colours);
                model.apply(bytes);
                const std::string where = depth_name(depth) + " seed " + std::to_string(seed) +
                                          " frame " + std::to_string(frame);
                ASSERT_TRUE(model.errors.empty()) << where << ": " << model.errors.front();
                ASSERT_EQ(model.mismatch_sent(current, colours), "") << where;
                ASSERT_EQ(model.pen_mismatch(state, colours), "") << where;
                const SgrForms forms = sgr_forms(bytes);
                ASSERT_EQ(forms.direct, 0) << where;
                if (depth != ColorDepth::Colors256) {
                    ASSERT_EQ(forms.indexed, 0) << where;
                }
                if (depth != ColorDepth::Colors16) {
                    ASSERT_EQ(forms.ansi, 0) << where;
                }
                if (depth != ColorDepth::None) {
                    ASSERT_EQ(forms.reverse + forms.underline, 0) << where;
                }
                previous = current;
            }
        }
    }
}

TEST(ReducedDepths, ASelectedRowWithoutColourIsWrittenInReverseNotErased) {
    Buffer before(SCREEN);
    for (std::uint16_t y = 0; y < 3; ++y)
        table_row(before, y, y == 1 ? BLUE : Rgb{}, WHITE);
    Buffer after = before;
    table_row(after, 1, Rgb{}, WHITE);
    table_row(after, 2, BLUE, WHITE);
    const ColourMap none(ColorDepth::None, case_palette());
    WriterState state;
    ScreenModel model = garbage_screen(SCREEN);
    model.apply(diff_frames(Buffer(), before, true, state, none));
    model.apply(diff_frames(before, after, false, state, none));
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    EXPECT_EQ(model.mismatch_sent(after, none), "");
    for (std::uint16_t x = 0; x < SCREEN.width; ++x) {
        EXPECT_FALSE(model.reversed(x, 1)) << x;
        EXPECT_TRUE(model.reversed(x, 2)) << x;
    }
    // A blue screen is not cleared in reverse: its blanks are written.
    Buffer blue(SCREEN);
    blue.set_style(SCREEN, bg(BLUE));
    WriterState fresh;
    ScreenModel cleared = garbage_screen(SCREEN);
    cleared.apply(diff_frames(Buffer(), blue, true, fresh, none));
    ASSERT_TRUE(cleared.errors.empty()) << cleared.errors.front();
    EXPECT_EQ(cleared.mismatch_sent(blue, none), "");
}

}  // namespace
}  // namespace hostlark::term
