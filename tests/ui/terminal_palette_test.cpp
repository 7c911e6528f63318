/*
 * Checks how a theme's colours come out when a terminal can show fewer of them, or none. Two tests
 * put pairs of theme roles through a ColourMap and compare the resulting pens. The other three
 * draw full screens with screens(): one looks the drawn colours up in the theme's palette, one
 * counts the colour forms in the bytes from diff_frames, and one plays those bytes into a
 * ScreenModel and compares it with the frame cell by cell. Frames keep the theme's own colours,
 * and depth is applied only as diff_frames writes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "screen.h"
#include "term/diff.h"
#include "term/pen.h"
#include "term/screen_model.h"
#include "term/symbols.h"
#include "ui/theme.h"

namespace hostlark::testing {
namespace {

using term::ColorDepth;
using term::ColourMap;
using term::Pen;

constexpr ColorDepth DEPTHS[] = {ColorDepth::TrueColor, ColorDepth::Colors256, ColorDepth::Colors16,
                                 ColorDepth::None};
// Leaves None out: text on a plain surface is then the default pen, so comparing foreground with
// background would say nothing.
constexpr ColorDepth COLOURED[] = {ColorDepth::TrueColor, ColorDepth::Colors256,
                                   ColorDepth::Colors16};

std::string trace(const Theme& theme, ColorDepth depth) {
    return theme.name + " at " + std::string(term::color_depth_name(depth));
}

// Text and background go in together because the index chosen for a text colour may depend on what
// lies behind it.
Pen pen(const ColourMap& colours, Rgb fg, Rgb bg, bool bold = false) {
    return colours.pen(rgb(fg), rgb(bg), bold);
}

// What the eye needs of the screen whatever the terminal: text apart from its background, up
// apart from down wherever they are drawn, the selected row and the dialogs apart from the
// screen.
TEST(TerminalPalette, RolesThatMustDifferStillDifferAtEveryDepth) {
    for (const Theme& t : build_themes()) {
        for (ColorDepth depth : COLOURED) {
            SCOPED_TRACE(trace(t, depth));
            const ColourMap colours(depth, terminal_palette(t));
            const Pen text = pen(colours, t.text, t.background);
            EXPECT_NE(text.fg, text.bg) << "text on the screen";
            for (Rgb surface : {t.background, t.selection_bg, t.popup_bg})
                EXPECT_NE(pen(colours, t.up, surface).fg, pen(colours, t.down, surface).fg)
                    << "up and down";
            const Pen selected = pen(colours, t.selection_fg, t.selection_bg);
            EXPECT_NE(selected.bg, text.bg) << "the selected row on the screen";
            EXPECT_NE(selected.fg, selected.bg) << "the selected row's text";
            for (Rgb surface : {t.background, t.selection_bg})
                for (Rgb mark : {t.graph, t.down})
                    EXPECT_NE(pen(colours, t.warn, surface).fg, pen(colours, mark, surface).fg)
                        << "a probe that lost some echoes beside the other marks";
            const Pen dialog = pen(colours, t.text, t.popup_bg);
            EXPECT_NE(dialog.fg, dialog.bg) << "text in a dialog";
            EXPECT_NE(dialog.bg, text.bg) << "a dialog on the screen";
        }
        // Without colour the terminal's own two draw text and surfaces; reverse video marks
        // the selection and an underline marks what is down.
        SCOPED_TRACE(trace(t, ColorDepth::None));
        const ColourMap none(ColorDepth::None, terminal_palette(t));
        // The selection's background is not in this list, since it is expected to reverse rather
        // than give the default pen.
        for (Rgb surface : {t.background, t.popup_bg})
            EXPECT_EQ(pen(none, t.text, surface), Pen{}) << "text on a surface";
        EXPECT_TRUE(pen(none, t.selection_fg, t.selection_bg).reverse) << "the selected row";
        EXPECT_TRUE(pen(none, t.popup_bg, t.text_bright).reverse) << "a field's cursor";
        // The selected row is included, so a down mark there has to carry the underline as well as
        // the reverse.
        for (Rgb surface : {t.background, t.selection_bg, t.popup_bg}) {
            EXPECT_TRUE(pen(none, t.down, surface).underline) << "down";
            EXPECT_FALSE(pen(none, t.up, surface).underline) << "up";
        }
    }
}

// Any role on any background its theme draws: a text colour never lands on its background's
// index, however near the two are (a separator a shade off the screen).
TEST(TerminalPalette, NoRoleVanishesOnABackgroundOfItsTheme) {
    for (const Theme& t : build_themes()) {
        // Only depths with a fixed set of indices can bring two different colours together, so
        // 24-bit colour is not tried.
        for (ColorDepth depth : {ColorDepth::Colors256, ColorDepth::Colors16}) {
            SCOPED_TRACE(trace(t, depth));
            const ColourMap colours(depth, terminal_palette(t));
            // The bright text colour counts as a surface because a form's cursor is drawn on it.
            for (Rgb surface : {t.background, t.selection_bg, t.popup_bg, t.text_bright}) {
                for (const ThemeRole& role : THEME_ROLES) {
                    const Rgb c = t.*role.colour;
                    // A role with the same value as the surface, such as the background on itself,
                    // has no difference to preserve.
                    if (c == surface) continue;
                    const Pen p = pen(colours, c, surface);
                    EXPECT_NE(p.fg, p.bg) << role.name;
                }
            }
        }
    }
}

// Screens that between them draw every role: the table with hosts up, down and pending under a
// selection, grouped, with a footer warning; a form with its cursor and an error; the history
// of a host; a failure's box; the delete question.
std::vector<std::pair<std::string, term::Buffer>> screens(std::size_t theme_index) {
    auto up = host("up.example", "wan");
    auto down = host("down.example", "wan", "Down box");
    auto waiting = host("waiting.example", "lan");
    HostState pending = new_host_state(waiting);
    pending.earlier_up = true;
    App app = app_with({{up, state(up, true, 3, {1, 1, 0, 1})},
                        {down, state(down, false, 0, {1, 0, 0})},
                        {waiting, pending}});
    app.theme_index = theme_index;
    app.grouped = true;
    app.selected = 1;
    app.config_notice = "moxlet.json: something to say";
    const DrawContext ctx{fixed_now(), false, {}};
    // One App is changed step by step, so the order matters: each screen inherits what the one
    // before left set. The mode returns to Normal before the failure is drawn, and the status is
    // cleared before the delete question, or the earlier state would carry over into the next
    // frame.
    std::vector<std::pair<std::string, term::Buffer>> out;
    out.emplace_back("table", render(app, 120, 40, ctx).buf);
    app.mode = mode::AddHost{HostForm{"x", "", "", "", 0, FormProblem{0, "name is taken"}}};
    out.emplace_back("form", render(app, 120, 40, ctx).buf);
    HostHistory kept;
    // Oldest first, five and two minutes back, so both rows fall inside the 24-hour range chosen
    // below.
    kept.rows = {
        {std::chrono::floor<std::chrono::seconds>(fixed_now()) - std::chrono::minutes(5), 0, false},
        {std::chrono::floor<std::chrono::seconds>(fixed_now()) - std::chrono::minutes(2), 4, true}};
    app.mode = mode::History{1, HistoryRange::Last24h};
    out.emplace_back("history", render(app, 120, 40, DrawContext{fixed_now(), false, &kept}).buf);
    app.mode = mode::Normal{};
    app.status = StatusMessage{"Update failed", "no network", true};
    out.emplace_back("failure", render(app, 120, 40, ctx).buf);
    app.status.reset();
    app.mode = mode::ConfirmDelete{};
    out.emplace_back("delete", render(app, 120, 40, ctx).buf);
    return out;
}

// The 16-colour layout of a theme is its own choice for each role: a colour the screens draw
// but the palette does not list would get whatever ANSI colour is nearest.
TEST(TerminalPalette, ListsEveryColourTheScreensDrawWhereTheyDrawIt) {
    UtcZone zone;
    const std::vector<Theme> themes = build_themes();
    // k indexes build_themes() while BTOP + k selects the App's theme; both must follow the same
    // order, or the frames would be checked against another theme's palette.
    for (std::size_t k = 0; k < themes.size(); ++k) {
        const term::Palette palette = terminal_palette(themes[k]);
        // Only an exact RGB match counts; a close colour is still unlisted.
        auto listed = [](const std::vector<term::Palette::Entry>& entries, term::Rgb c) {
            return std::any_of(entries.begin(), entries.end(),
                               [&](const auto& e) { return e.rgb == c; });
        };
        for (const auto& [name, frame] : screens(BTOP + k)) {
            SCOPED_TRACE(themes[k].name + " " + name);
            for (const term::Cell& c : frame.cells()) {
                if (c.bg) {
                    // A fatal assertion, so the first unlisted colour ends the test instead of
                    // being reported again for every cell that shares it.
                    ASSERT_TRUE(listed(palette.backgrounds, *c.bg))
                        << "background " << int(c.bg->r) << "," << int(c.bg->g) << ","
                        << int(c.bg->b);
                }
                // The text colour of a blank cell is not seen, so it need not be listed; its
                // background is still checked above.
                if (c.fg && !term::is_blank(c.symbol)) {
                    ASSERT_TRUE(listed(palette.foregrounds, *c.fg))
                        << "text " << int(c.fg->r) << "," << int(c.fg->g) << "," << int(c.fg->b)
                        << " in " << c.symbol;
                }
            }
        }
    }
}

// The SGR parameters of a frame, by the form of their colours. Read parameter by parameter:
// "38;5;238;22" holds the text "38;2" but no 24-bit colour.
struct Forms {
    // Foreground and background share a counter in the direct (38;2 and 48;2) and indexed (38;5
    // and 48;5) forms, but are counted apart for the ANSI codes. other_colour takes the defaults
    // 39 and 49, and a 38 or 48 followed by neither 2 nor 5.
    int direct = 0, indexed = 0, ansi_text = 0, ansi_background = 0, other_colour = 0;
    int reverse = 0, underline = 0;
};
Forms sgr_forms(std::string_view bytes) {
    Forms forms;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        // Finds the first byte after the digits and semicolons. Unless it is 'm', this is some
        // other sequence, such as a cursor move, and is skipped.
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string_view::npos || bytes[end] != 'm') continue;
        std::vector<int> params;
        std::string_view rest = bytes.substr(at + 2, end - at - 2);
        while (true) {
            const std::size_t semi = rest.find(';');
            const std::string_view number = rest.substr(0, semi);
            // An empty parameter means 0, so a bare "ESC[m" yields the single parameter 0.
            params.push_back(number.empty() ? 0 : std::stoi(std::string(number)));
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
        // Colour arguments must be stepped over, or they would be read as codes: the 7 in "38;5;7"
        // would count as reverse video.
        for (std::size_t n = 0; n < params.size(); ++n) {
            const int p = params[n];
            if (p == 38 || p == 48) {
                const int form = n + 1 < params.size() ? params[n + 1] : -1;
                if (form == 2) {
                    ++forms.direct;
                    // The form, red, green and blue follow the 38 or 48; the loop's own increment
                    // then moves past blue.
                    n += 4;
                } else if (form == 5) {
                    ++forms.indexed;
                    // For "38;5;238;22", n goes from 0 to 2 and the loop moves it to 3, so 22 is
                    // read as a code of its own and matches no counter.
                    n += 2;
                } else {
                    ++forms.other_colour;
                }
            } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
                ++forms.ansi_text;
            } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
                ++forms.ansi_background;
            } else if (p == 39 || p == 49) {
                ++forms.other_colour;
            } else if (p == 7) {
                ++forms.reverse;
            } else if (p == 4) {
                ++forms.underline;
            }
        }
    }
    return forms;
}

TEST(ReducedDepthFrames, SendOnlyTheColourFormsOfTheirDepth) {
    UtcZone zone;
    const std::vector<Theme> themes = build_themes();
    for (std::size_t k = 0; k < themes.size(); ++k) {
        for (ColorDepth depth : DEPTHS) {
            const ColourMap colours(depth, terminal_palette(themes[k]));
            for (const auto& [name, frame] : screens(BTOP + k)) {
                SCOPED_TRACE(trace(themes[k], depth) + " " + name);
                // A fresh state and an empty previous frame for every screen, so the bytes counted
                // do not depend on what was written before.
                term::WriterState state;
                const std::string bytes =
                    term::diff_frames(term::Buffer(), frame, true, state, colours);
                const Forms forms = sgr_forms(bytes);
                switch (depth) {
                    case ColorDepth::TrueColor:
                        EXPECT_GT(forms.direct, 0);
                        // other_colour is left out of the sums at the coloured depths, so a return
                        // to the default colours is allowed there.
                        EXPECT_EQ(forms.indexed + forms.ansi_text + forms.ansi_background, 0);
                        break;
                    case ColorDepth::Colors256:
                        EXPECT_EQ(forms.direct + forms.ansi_text + forms.ansi_background, 0);
                        EXPECT_GT(forms.indexed, 0);
                        break;
                    case ColorDepth::Colors16:
                        EXPECT_EQ(forms.direct + forms.indexed, 0);
                        EXPECT_GT(forms.ansi_text, 0);
                        EXPECT_GT(forms.ansi_background, 0);
                        break;
                    case ColorDepth::None:
                        // Here even the default-colour codes 39 and 49 are refused.
                        EXPECT_EQ(forms.direct + forms.indexed + forms.ansi_text +
                                      forms.ansi_background + forms.other_colour,
                                  0);
                        // Asked of every screen, so the forms and dialogs must leave part of the
                        // selection and of the down host's marks in view.
                        EXPECT_GT(forms.reverse, 0) << "the selected row";
                        EXPECT_GT(forms.underline, 0) << "the down host";
                        break;
                }
                // With colour available, the selection and the down marks must rely on it alone.
                if (depth != ColorDepth::None) {
                    EXPECT_EQ(forms.reverse + forms.underline, 0);
                }
            }
        }
    }
}

// Without colour, what colour told apart is still there: the selected row reverses whole, a
// form's cursor too, what is down is underlined and nothing else is.
TEST(ReducedDepthFrames, WithoutColourTheSelectionReversesAndDownIsUnderlined) {
    UtcZone zone;
    const std::vector<Theme> themes = build_themes();
    for (std::size_t k = 0; k < themes.size(); ++k) {
        SCOPED_TRACE(themes[k].name);
        const Theme& t = themes[k];
        const ColourMap none(ColorDepth::None, terminal_palette(t));
        for (const auto& [name, frame] : screens(BTOP + k)) {
            SCOPED_TRACE(name);
            term::WriterState state;
            term::ScreenModel model(frame.area());
            model.apply(term::diff_frames(term::Buffer(), frame, true, state, none));
            // The cell checks below mean something only if the model understood every sequence and
            // ended up showing this frame, so both conditions are fatal.
            ASSERT_TRUE(model.errors.empty()) << model.errors.front();
            ASSERT_EQ(model.mismatch_sent(frame, none), "");
            for (std::uint16_t y = 0; y < frame.area().height; ++y) {
                for (std::uint16_t x = 0; x < frame.area().width; ++x) {
                    const term::Cell& c = frame.cell(x, y);
                    // The expectation comes from the frame's original colours. Blank cells count
                    // too, which is what makes the row reverse over its whole width.
                    const bool marked = c.bg == rgb(t.selection_bg) || c.bg == rgb(t.text_bright);
                    ASSERT_EQ(model.reversed(x, y), marked) << x << "," << y;
                    // Blanks in the down colour must stay without an underline. Comparing for
                    // equality also catches an underline on a cell that is not down.
                    const bool down = c.fg == rgb(t.down) && !term::is_blank(c.symbol);
                    ASSERT_EQ(model.underlined(x, y), down) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace hostlark::testing
