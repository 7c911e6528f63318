/*
 * Draws the application into an in-memory screen and checks the dialogs cell by cell, then checks
 * the arithmetic that places and sizes them. A typical test builds an app, sets its mode, update
 * state or status, calls render and compares the result with a table of expected lines, colours
 * and rectangles. The two helpers at the top read a dialog's content and title back from the
 * cells, given the rectangle where it should stand. That rectangle comes from centered_rect or is
 * written out where the content makes the dialog larger than its share. One app often serves
 * several renders, so each step sets again whatever an earlier one changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen.h"
#include "ui/dialog_frame.h"
#include "ui/text_field.h"

namespace hostlark::testing {
namespace {

using ui::centered_rect;

// The rows inside a dialog's border, without trailing blanks.
std::vector<std::string> inner_rows(const Screen& s, term::Rect dialog) {
    // Blank rows between lines stay in the result as empty strings, while those at the bottom are
    // dropped, so an expected list fixes the position of each line but not the dialog's height.
    // The dialog must be at least two columns wide, since the text width is taken as width minus
    // the two borders.
    std::vector<std::string> out;
    for (std::uint16_t y = dialog.y + 1; y + 1 < dialog.bottom(); ++y) {
        std::string row = s.text(static_cast<std::uint16_t>(dialog.x + 1), y,
                                 static_cast<std::uint16_t>(dialog.width - 2));
        // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
        // row is erased and it becomes an empty string.
        row.erase(row.find_last_not_of(' ') + 1);
        out.push_back(row);
    }
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// The centred title on the top border, read back with its position.
void expect_title(const Screen& s, term::Rect dialog, const std::string& title,
                  const Theme& theme) {
    const std::string heading = " ▐ " + title + " ▌ ";
    // Measured in columns, not bytes, because the two block characters take three bytes but one
    // column each. "Sort hosts" gives a heading of 16 columns in 20 bytes.
    const auto width = term::text_width(heading);
    // Centres the heading between the corners, with an odd column left over going to the right.
    // For "Confirm delete" in the dialog {22, 8, 36, 8} the heading is 20 columns wide, so x = 22
    // + 1 + (34 - 20) / 2 = 30.
    const auto x = static_cast<std::uint16_t>(dialog.x + 1 + (dialog.width - 2 - width) / 2);
    EXPECT_EQ(s.text(x, dialog.y, width), heading) << s.dump();
    // Offset 3 skips the blank, the block and the second blank, and so lands on the title's first
    // letter; offset 1 is the left block, which has a colour of its own.
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 3), dialog.y).fg, theme.text_bright);
    EXPECT_TRUE(s.at(static_cast<std::uint16_t>(x + 3), dialog.y).bold);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 1), dialog.y).fg, theme.accent);
}

// Shared setup for the tests that draw whole dialogs. GoogleTest builds a new fixture for each
// test, so changes to an app cannot reach another test, only later steps of the same one.
class Dialogs : public ::testing::Test {
  protected:
    UtcZone zone;
    DrawContext ctx{fixed_now(), false, {}};
    // Has to match the 120 and 40 passed to render, because expected rectangles are computed from
    // it. Tests that draw at other sizes write their rectangles out in the case table.
    const term::Rect screen{0, 0, 120, 40};

    // Builds n hosts with predictable names: host-0 with no group, host-1 in "lan", host-2 with no
    // group again, and so on. Name and alias differ, so a test can tell which of the two was
    // drawn. With n = 0 the app has no hosts, which suits tests that look only at the dialog.
    static App hosts(std::size_t n) {
        std::vector<std::pair<HostConfig, HostState>> list;
        for (std::size_t i = 0; i < n; ++i) {
            auto h =
                host("host-" + std::to_string(i), i % 2 ? "lan" : "", "alias-" + std::to_string(i));
            list.push_back({h, state(h, true, 1, {1})});
        }
        return app_with(std::move(list));
    }
};

TEST_F(Dialogs, HostFormLinesAndColours) {
    struct Case {
        const char* name;
        Mode mode;
        const char* title;
        std::vector<std::string> lines;
    };
    // The fields stand on inner rows 0, 2, 4 and 6 and the key hint on row 8. A value starts at
    // column 18: two columns of marker and a label padded to 16. In the edit form " spaced " keeps
    // its leading blank, so one more blank appears before the word; its trailing one is lost in
    // inner_rows.
    const std::vector<Case> cases{
        {"empty add form",
         mode::AddHost{},
         "Add host",
         {"▶ host (IP/name)  e.g. 8.8.8.8", "", "  interval (min)  2 when empty", "",
          "  group           \"default\" when empty", "", "  display name    optional", "",
          "[Enter] save   [Esc] cancel"}},
        {"edit form on the second field",
         mode::EditHost{"db1", HostForm{"db1", "5", "", " spaced ", 1, {}}},
         "Edit host",
         {"  host (IP/name)  db1", "", "▶ interval (min)  5", "",
          "  group           \"default\" when empty", "", "  display name     spaced", "",
          "[Enter] save   [Esc] cancel"}},
    };
    App app = hosts(0);
    const Theme& t = app.theme();
    const term::Rect dialog = centered_rect(56, 40, screen);
    const auto x = static_cast<std::uint16_t>(dialog.x + 1);
    const auto y = static_cast<std::uint16_t>(dialog.y + 1);
    for (const auto& c : cases) {
        app.mode = c.mode;
        Screen s = render(app, 120, 40, ctx);
        EXPECT_EQ(inner_rows(s, dialog), c.lines) << c.name << s.dump();
        expect_title(s, dialog, c.title, t);
        EXPECT_EQ(s.at(dialog.x, dialog.y).fg, t.border);
        // The marker stands on this row in the first case and two rows lower in the second, yet
        // both cells must have the accent colour in both cases. The marker column is therefore
        // coloured whether or not it shows the marker.
        EXPECT_EQ(s.at(x, y).fg, t.accent) << "the marker, drawn or not";
        EXPECT_EQ(s.at(x, static_cast<std::uint16_t>(y + 2)).fg, t.accent);
        EXPECT_EQ(s.at(x, static_cast<std::uint16_t>(y + 8)).fg, t.text_dim) << "hint";
    }

    // Focused label and value against unfocused ones; placeholders are never bold, and the
    // cursor of an empty field stands on its hint's first cell.
    struct ValueCase {
        HostForm form;
        // Inner row of the field under test, which is twice its index in the form: the display
        // name has index 3 and row 6.
        std::uint16_t line;
        Rgb label, value;
        bool bold;
    };
    // In HostForm the four texts are followed by the index of the focused field and then the
    // problem, if there is one. A focused empty field expects popup_bg as its text colour because
    // the cell read is the cursor, which is drawn inverted. A problem changes the label's colour
    // only; the value keeps the look that its focus gives it.
    const std::vector<ValueCase> values{
        {HostForm{}, 0, t.accent, t.popup_bg, false},
        {HostForm{}, 2, t.text_dim, t.text_dim, false},
        {HostForm{"db1", "", "", "", 0, {}}, 0, t.accent, t.text_bright, true},
        {HostForm{"db1", "", "", "", 1, {}}, 0, t.text_dim, t.text, false},
        {HostForm{"db1", "", "", "", 1, {}}, 2, t.accent, t.popup_bg, false},
        {HostForm{"db1", "", "", "", 1, {}}, 4, t.text_dim, t.text_dim, false},
        {HostForm{"", "", "", "nas", 3, {}}, 6, t.accent, t.text_bright, true},
        // The field an Enter found at fault, focused or not, is marked in the colour of failures.
        {HostForm{"db1", "x", "", "", 1, FormProblem{1, "bad"}}, 2, t.down, t.text_bright, true},
        {HostForm{"db1", "x", "", "", 0, FormProblem{1, "bad"}}, 2, t.down, t.text, false},
    };
    for (const auto& v : values) {
        app.mode = mode::AddHost{v.form};
        Screen s = render(app, 120, 40, ctx);
        const auto row = static_cast<std::uint16_t>(y + v.line);
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 2), row).fg, v.label) << "line " << v.line;
        // Column 18 is the value's first cell. Column 17, checked below, is the last cell of the
        // label's padding and has to stay blank so that label and value never touch.
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 18), row).fg, v.value) << "line " << v.line;
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 18), row).bold, v.bold) << "line " << v.line;
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 17), row).symbol, " ") << "label padding";
    }
    // The problem is put into the form by the test, so this covers only how it is drawn, not how
    // an interval is validated. The search uses just the beginning of the message and so does not
    // depend on where its end is placed.
    app.mode = mode::AddHost{
        HostForm{"db1", "1.5", "", "", 1,
                 FormProblem{1, "interval must be a whole number of minutes from 0 to 10080"}}};
    Screen s = render(app, 120, 40, ctx);
    auto why = s.find("interval must be a whole number");
    ASSERT_TRUE(why) << s.dump();
    EXPECT_EQ(s.at(why->first, why->second).fg, t.down);
}

// A field as drawn, the cell under the cursor in brackets and the hint in braces.
std::string field_text(const std::vector<widgets::Span>& spans, const Theme& theme) {
    // Recognises the parts by their colours alone, so two theme colours that were equal could make
    // it mix them up. The cursor is tested first, since it can also stand on a cell of the hint.
    std::string out;
    for (const widgets::Span& span : spans) {
        // An empty span draws nothing, but without this it could add "[]" or "{}" to the result.
        if (span.text.empty()) continue;
        if (span.style.bg == rgb(theme.text_bright) && span.style.fg == rgb(theme.popup_bg))
            out += "[" + span.text + "]";
        else if (span.style.fg == rgb(theme.text_dim) && span.text != "…")
            out += "{" + span.text + "}";
        else
            out += span.text;
    }
    return out;
}

TEST_F(Dialogs, AFieldShowsItsCursorAndScrollsToIt) {
    // One character of three bytes and two columns, which makes a mix-up of bytes, characters and
    // columns show in the result.
    const std::string ZHONG = "\xE4\xB8\xAD";
    struct Case {
        std::string text;
        // A byte offset into the text: 3 is the start of the second wide character below. nullopt
        // stands for a field without focus, which draws no cursor.
        std::optional<std::size_t> cursor;
        std::uint16_t width;
        std::string drawn;
    };
    // The width limits what comes up to and including the cursor. At width 5 with the cursor at 8,
    // "…", f, g, h and the cursor on i fill the five columns, and j still follows, so the spans
    // can be wider than the field. With the cursor at the end, a blank cell for it counts too:
    // "…", hij and that blank make 5. For the wide characters at width 4 it is 1 + 2 + 1.
    const std::vector<Case> cases{
        {"abc", 1, 10, "a[b]c"},
        {"abc", CURSOR_AT_END, 10, "abc[ ]"},
        {"abc", std::nullopt, 10, "abc"},
        // Too long: scrolled only when the cursor would be past the edge, "…" for the rest.
        {"abcdefghij", CURSOR_AT_END, 5, "…hij[ ]"},
        {"abcdefghij", 8, 5, "…fgh[i]j"},
        {"abcdefghij", 0, 5, "[a]bcdefghij"},
        {ZHONG + ZHONG + ZHONG, CURSOR_AT_END, 4, "…" + ZHONG + "[ ]"},
        {ZHONG + ZHONG + ZHONG, 3, 4, ZHONG + "[" + ZHONG + "]" + ZHONG},
        // An empty field shows its hint, the cursor on the hint's first cell when focused.
        {"", std::nullopt, 10, "{optional}"},
        {"", 0, 10, "[o]{ptional}"},
    };
    const App app = hosts(0);
    const Theme& t = app.theme();
    // The 99 in the failure text only marks a case without a cursor; it is not passed to
    // text_field.
    for (const Case& c : cases)
        EXPECT_EQ(
            field_text(ui::text_field(c.text, c.cursor, c.width, ui::fg(t.text), "optional", t), t),
            c.drawn)
            << c.text << " at " << c.cursor.value_or(99) << " in " << c.width;
}

// A path longer than the screen shows its end, where the cursor is, and the dialog stays on
// the screen.
TEST_F(Dialogs, ALongPathScrollsInItsPrompt) {
    // The path has 88 columns, 44 before the run of x, 40 of x and 4 for ".csv", so it cannot fit
    // on a screen of 60.
    App app = hosts(0);
    app.mode = mode::ImportCsv{"/home/someone/with/a/long/path/to/the/hosts-" +
                               std::string(40, 'x') + ".csv"};
    Screen s = render(app, 60, 20, ctx);
    // Only the last x is followed by ".csv", so the match begins there. It is five columns long,
    // which puts the cursor at its start plus 5.
    const auto end = s.find("x.csv");
    ASSERT_TRUE(end) << s.dump();
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(end->first + 5), end->second).bg,
              app.theme().text_bright)
        << "the cursor after the text";
    EXPECT_TRUE(s.find("…")) << s.dump();
    EXPECT_FALSE(s.find("/home/someone")) << s.dump();
}

TEST_F(Dialogs, DialogClearsWhatIsBeneath) {
    App app = hosts(20);
    app.selected = 3;  // its table row runs under the form's second inner row
    app.mode = mode::AddHost{};
    Screen s = render(app, 120, 40, ctx);
    const term::Rect dialog = centered_rect(56, 40, screen);
    // The second inner row is the blank one between the first two fields. Only there can every
    // cell be expected to be a plain blank, so that anything left of the table row shows.
    const auto y = static_cast<std::uint16_t>(dialog.y + 2);
    // Ties the test to the table's layout: if the selected row moved, the check of the cells
    // inside the dialog would pass without proving anything, so the test stops here instead.
    ASSERT_EQ(y, 14) << "the selected host's row";
    // Just left of the dialog the row still has the selection's background, which shows that it
    // does run up to the dialog and on beneath it.
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(dialog.x - 1), y).bg, app.theme().selection_bg);
    for (std::uint16_t x = dialog.x + 1; x + 1 < dialog.right(); ++x)
        EXPECT_EQ(s.at(x, y), (term::Cell{" ", std::nullopt, rgb(app.theme().popup_bg), false}))
            << "x " << x << s.dump();
}

TEST_F(Dialogs, Pickers) {
    App app = hosts(0);
    const Theme& t = app.theme();
    {
        // The check mark follows the sort mode in force and the marker follows the picker's
        // cursor, a zero-based index. Putting them on different entries, 4 and 2, shows that
        // neither is drawn in place of the other.
        app.sort_mode = SortMode::Name;
        app.mode = mode::SortPicker{1};
        Screen s = render(app, 120, 40, ctx);
        const term::Rect dialog = centered_rect(30, 38, screen);
        EXPECT_EQ(inner_rows(s, dialog),
                  (std::vector<std::string>{"", "  1 off", "▶ 2 down first", "  3 up first",
                                            "  4 name ✓", "  5 latency", "  6 uptime", "",
                                            "[Enter] apply   [Esc] cancel"}))
            << s.dump();
        expect_title(s, dialog, "Sort hosts", t);
        const auto x = static_cast<std::uint16_t>(dialog.x + 1);
        const auto y = static_cast<std::uint16_t>(dialog.y + 1);
        EXPECT_EQ(s.at(x, y + 2).fg, t.accent);
        EXPECT_EQ(s.at(x + 2, y + 2).fg, t.text_bright);
        EXPECT_TRUE(s.at(x + 2, y + 2).bold);
        EXPECT_EQ(s.at(x + 2, y + 1).fg, t.text);
        EXPECT_FALSE(s.at(x + 2, y + 1).bold);
        // In "  4 name ✓" the digit is at column 2, the word at 4 to 7 and the check mark at 9.
        // The first inner row is blank, so entry 4 is at y + 4.
        EXPECT_EQ(s.at(x + 9, y + 4).fg, t.up) << "check mark";
    }
    struct GroupCase {
        std::vector<std::string> groups;
        // The cursor is an index into the groups while the filter is a group's name, so the two
        // can point at different rows, as "lan" and "wan" do here.
        std::size_t cursor;
        std::optional<std::string> filter;
        std::vector<std::string> lines;
    };
    // The hint is wider than the picker's share of the screen, which widens to hold it.
    const std::string hint = "[Enter] filter group   [Space] show all   [Esc] cancel";
    const std::vector<GroupCase> groups{
        {{}, 0, std::nullopt, {"", "No groups defined", "", hint}},
        {{"default", "lan", "wan"}, 1, "wan", {"", "  default", "▶ lan", "  wan ✓", "", hint}},
    };
    // The hint has 54 columns, and the two borders make 56. Centred on 120 columns that leaves
    // (120 - 56) / 2 = 32 on the left.
    const term::Rect dialog{32, 12, 56, 16};
    for (const auto& c : groups) {
        app.group_filter = c.filter;
        app.mode = mode::GroupFilter{c.groups, c.cursor};
        Screen s = render(app, 120, 40, ctx);
        EXPECT_EQ(inner_rows(s, dialog), c.lines) << s.dump();
        expect_title(s, dialog, "Filter by group", t);
        const auto x = static_cast<std::uint16_t>(dialog.x + 1);
        const auto y = static_cast<std::uint16_t>(dialog.y + 1);
        if (c.groups.empty()) {
            EXPECT_EQ(s.at(x, y + 1).fg, t.text_dim);
        } else {
            EXPECT_EQ(s.at(x + 2, y + 2).fg, t.text_bright);
            EXPECT_TRUE(s.at(x + 2, y + 2).bold);
            EXPECT_EQ(s.at(x + 2, y + 3).fg, t.text);
            // The check mark after "wan", at column 6: two columns of marker, three of the name
            // and a blank.
            EXPECT_EQ(s.at(x + 6, y + 3).fg, t.up);
        }
    }
}

TEST_F(Dialogs, Prompts) {
    struct Case {
        Mode mode;
        const char* title;
        std::vector<std::string> lines;
        // Serves both as an index into lines and as the distance from the first inner row, which
        // agree because lines starts with that row.
        std::uint16_t input_line;
    };
    const std::vector<Case> cases{
        {mode::ImportCsv{""},
         "Import CSV",
         {"", "Path to hosts.csv:", "", "", "", "[Enter] import   [Esc] cancel"},
         3},
        {mode::ImportCsv{"/tmp/hosts.csv"},
         "Import CSV",
         {"", "Path to hosts.csv:", "", "/tmp/hosts.csv", "", "[Enter] import   [Esc] cancel"},
         3},
        {mode::ExportCsv{"/home/me"},
         "Export hosts",
         {"", "Export host list to directory:", "", "/home/me", "",
          "A timestamped CSV will be created here.", "", "[Enter] export   [Esc] cancel"},
         3},
        {mode::ExportCsv{""},
         "Export hosts",
         {"", "Export host list to directory:", "", "", "",
          "A timestamped CSV will be created here.", "", "[Enter] export   [Esc] cancel"},
         3},
    };
    App app = hosts(0);
    const Theme& t = app.theme();
    const term::Rect dialog = centered_rect(60, 30, screen);
    const auto x = static_cast<std::uint16_t>(dialog.x + 1);
    const auto y = static_cast<std::uint16_t>(dialog.y + 1);
    for (const auto& c : cases) {
        app.mode = c.mode;
        Screen s = render(app, 120, 40, ctx);
        EXPECT_EQ(inner_rows(s, dialog), c.lines) << s.dump();
        expect_title(s, dialog, c.title, t);
        EXPECT_EQ(s.at(x, y + 1).fg, t.text_dim);
        // The input in its colour, the cursor after it; an empty one is the cursor alone.
        const auto typed = static_cast<std::uint16_t>(c.lines[c.input_line].size());
        const auto input_y = static_cast<std::uint16_t>(y + c.input_line);
        // With nothing typed the first cell is the cursor itself, whose text colour is not the
        // input's, so the colour is checked only when there is text.
        if (typed > 0) {
            EXPECT_EQ(s.at(x, input_y).fg, t.text_bright);
        }
        // The number of bytes typed is used as a number of columns, which holds only while the
        // inputs in the table are ASCII. The next cell must have the dialog's background again, so
        // the cursor is exactly one cell wide.
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + typed), input_y).bg, t.text_bright);
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + typed + 1), input_y).bg, t.popup_bg);
    }
}

TEST_F(Dialogs, DeleteConfirmation) {
    App app = hosts(3);
    app.selected = 2;
    app.mode = mode::ConfirmDelete{};
    const Theme& t = app.theme();
    // Its share of the screen gives 4 rows at 80x24 and 6 at 120x40; the six lines need 8.
    struct Case {
        std::uint16_t width, height;
        term::Rect dialog;
    };
    // Six lines and two borders make the 8 rows, centred in each case: (24 - 8) / 2 = 8, (40 - 8)
    // / 2 = 16 and (60 - 8) / 2 = 26.
    const std::vector<Case> cases{
        {80, 24, {22, 8, 36, 8}},
        {120, 40, {32, 16, 54, 8}},
        {120, 60, {32, 26, 54, 8}},
    };
    for (const auto& c : cases) {
        // Set again on each pass because the end of the loop body leaves the selection at 7.
        app.selected = 2;
        Screen s = render(app, c.width, c.height, ctx);
        EXPECT_EQ(inner_rows(s, c.dialog),
                  (std::vector<std::string>{"", "Delete this host?", "", "host-2", "",
                                            "[y] delete   [n] cancel"}))
            << "named by its name, never the alias" << s.dump();
        expect_title(s, c.dialog, "Confirm delete", t);
        const auto x = static_cast<std::uint16_t>(c.dialog.x + 1);
        const auto y = static_cast<std::uint16_t>(c.dialog.y + 1);
        EXPECT_EQ(s.at(c.dialog.x, c.dialog.y).fg, t.down) << "border";
        EXPECT_EQ(s.text(c.dialog.x, static_cast<std::uint16_t>(c.dialog.bottom() - 1), 1), "╰");
        EXPECT_EQ(s.at(x, y + 1).fg, t.text);
        EXPECT_TRUE(s.at(x, y + 1).bold);
        EXPECT_EQ(s.at(x, y + 3).fg, t.down);
        EXPECT_TRUE(s.at(x, y + 3).bold);
        EXPECT_EQ(s.at(x, y + 5).fg, t.text_dim);

        // Past the end of the three hosts. The prompt must still be drawn, with an empty row where
        // the name would be, rather than fail or name some other host.
        app.selected = 7;
        s = render(app, c.width, c.height, ctx);
        EXPECT_EQ(inner_rows(s, c.dialog),
                  (std::vector<std::string>{"", "Delete this host?", "", "", "",
                                            "[y] delete   [n] cancel"}));
    }
}

// The pickers are at least as wide as their hint lines, centred on the screen.
TEST_F(Dialogs, PickerHintsFit) {
    App app = hosts(0);
    const std::string group_hint = "[Enter] filter group   [Space] show all   [Esc] cancel";
    // The cursor is on the first entry and the app keeps the sort mode it was built with, so
    // marker and check mark share one row here.
    const std::vector<std::string> sort_lines{"",
                                              "▶ 1 off ✓",
                                              "  2 down first",
                                              "  3 up first",
                                              "  4 name",
                                              "  5 latency",
                                              "  6 uptime",
                                              "",
                                              "[Enter] apply   [Esc] cancel"};
    const std::vector<std::string> group_lines{"", "▶ default", "  lan", "  wan", "", group_hint};
    struct Case {
        Mode mode;
        std::uint16_t width, height;
        term::Rect dialog;
        const char* title;
        // A reference, so the two lists above have to be declared before the cases and outlive
        // them.
        const std::vector<std::string>& lines;
    };
    // On 80 columns the sort picker's share is 24, but its hint needs 28 + 2 = 30, which leaves 25
    // on either side. Its nine lines and two borders need 11 rows where the share gives 10. At
    // 120x40 the share of 36x16 is enough. The group picker is 56 wide at both sizes because its
    // hint needs that much.
    const std::vector<Case> cases{
        {mode::SortPicker{0}, 80, 24, {25, 6, 30, 11}, "Sort hosts", sort_lines},
        {mode::SortPicker{0}, 120, 40, {42, 12, 36, 16}, "Sort hosts", sort_lines},
        {mode::GroupFilter{{"default", "lan", "wan"}, 0},
         80,
         24,
         {12, 7, 56, 10},
         "Filter by group",
         group_lines},
        {mode::GroupFilter{{"default", "lan", "wan"}, 0},
         120,
         40,
         {32, 12, 56, 16},
         "Filter by group",
         group_lines},
    };
    for (const auto& c : cases) {
        app.mode = c.mode;
        Screen s = render(app, c.width, c.height, ctx);
        EXPECT_EQ(inner_rows(s, c.dialog), c.lines) << c.title << s.dump();
        expect_title(s, c.dialog, c.title, app.theme());
        EXPECT_EQ(s.text(static_cast<std::uint16_t>(c.dialog.right() - 1), c.dialog.y, 1), "╮")
            << c.title << s.dump();
        EXPECT_EQ(s.text(c.dialog.x, static_cast<std::uint16_t>(c.dialog.bottom() - 1), 1), "╰")
            << c.title << s.dump();
    }
}

// A wide character that starts right of a dialog keeps both halves; one that the dialog's
// edge cuts becomes blank rather than leaving half of itself.
TEST_F(Dialogs, WideCharactersBesideADialog) {
    // At 120x40 the sort picker spans columns 42 to 77 and the Group column starts at 77.
    const std::string shi = "\xE7\xA4\xBA";  // 示, two columns
    struct Case {
        std::string group;
        // A wide character fills two cells: the first holds the symbol and the second an empty
        // string. An empty string is thus a right half, while " " is a cell that was blanked.
        std::vector<std::string> cells;  // columns 77 to 80 of the fourth host row
    };
    // With "x" in front, the border covers only the x at column 77, and the wide characters at 78
    // and 80 stay whole. Without it the first one spans 77 and 78, so the border takes its left
    // half and 78 must turn blank; the next, at 79, is untouched.
    const std::vector<Case> cases{
        {"x" + shi + shi, {"│", shi, "", shi}},
        {shi + shi, {"│", " ", shi, ""}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<HostConfig, HostState>> list;
        for (int i = 0; i < 5; ++i) {
            auto h = host("h" + std::to_string(i), c.group);
            list.push_back({h, state(h, true, 1, {1})});
        }
        App app = app_with(std::move(list));
        app.mode = mode::SortPicker{0};
        Screen s = render(app, 120, 40, ctx);
        std::vector<std::string> cells;
        for (std::uint16_t x = 77; x < 81; ++x)
            cells.push_back(s.at(x, 14).symbol);
        EXPECT_EQ(cells, c.cells) << s.dump();
        // Column 78 is the first one outside the picker, so it keeps the screen's background even
        // when its character was blanked.
        EXPECT_EQ(s.at(78, 14).bg, app.theme().background);
    }
}

TEST_F(Dialogs, UpdateDialogByState) {
    struct Case {
        UpdateState state;
        const char* title;
        // A pointer to a member of Theme, so the table can name a colour before there is a theme;
        // it is resolved against the app's theme in the loop.
        Rgb Theme::*border;
        const char* message;
    };
    const std::vector<Case> cases{
        {update::Checking{}, "Update", &Theme::accent, "Checking latest release..."},
        {update::Downloading{"1.4.0"}, "Update", &Theme::accent, "Downloading v1.4.0..."},
        {update::Installing{"1.4.0"}, "Update", &Theme::accent, "Installing v1.4.0..."},
        {update::Failed{"checksum mismatch"}, "Update failed", &Theme::down, "checksum mismatch"},
        {update::Done{"1.4.0"}, "Update complete", &Theme::up,
         "Updated to v1.4.0. Please restart."},
    };
    App app = hosts(2);
    const Theme& t = app.theme();
    const term::Rect dialog = centered_rect(50, 32, screen);
    for (const auto& c : cases) {
        // The update dialog depends on this state and not on the app's mode, which the test leaves
        // alone.
        app.update_state = c.state;
        Screen s = render(app, 120, 40, ctx);
        EXPECT_EQ(inner_rows(s, dialog),
                  (std::vector<std::string>{"", c.message, "", "[Esc] close"}))
            << s.dump();
        expect_title(s, dialog, c.title, t);
        EXPECT_EQ(s.at(dialog.x, dialog.y).fg, t.*c.border) << c.title;
        const auto x = static_cast<std::uint16_t>(dialog.x + 1);
        const auto y = static_cast<std::uint16_t>(dialog.y + 1);
        EXPECT_FALSE(s.at(x, y + 1).fg) << "the message has no colour of its own";
        EXPECT_EQ(s.at(x, y + 1).bg, t.popup_bg);
        EXPECT_EQ(s.at(x, y + 3).fg, t.text_dim);
    }

    // Going back to idle on the same app must take the dialog away, which is seen by its key hint
    // being gone.
    app.update_state = update::Idle{};
    Screen s = render(app, 120, 40, ctx);
    EXPECT_FALSE(s.find("[Esc] close"));
}

// A status message names what happened in its title and wraps a long text at spaces inside
// the screen; only a failure takes the colour of down hosts.
TEST_F(Dialogs, StatusMessageWrapsItsTextAndColoursOnlyFailures) {
    App app = hosts(2);
    const Theme& t = app.theme();
    app.status = StatusMessage{
        "Configuration not loaded",
        "moxlet.json: line 1, column 14: syntax error while parsing object key - unexpected '}'; "
        "expected string literal; the built-in host list is shown",
        true};
    Screen s = render(app, 80, 24, ctx);
    auto title = s.find("Configuration not loaded");
    ASSERT_TRUE(title) << s.dump();
    // The rows are joined with line breaks, so a piece is found only if it stands unbroken on one
    // row. The pieces come from the beginning, middle and end of the message, so a text cut short
    // would be noticed.
    std::string text;
    for (std::uint16_t y = 0; y < 24; ++y)
        text += s.text(0, y, 80) + "\n";
    for (const char* piece : {"moxlet.json: line 1, column 14: syntax error", "string literal;",
                              "host list is shown", "[Esc] close"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << s.dump();
    // The dialog's top left corner, on the title's row.
    auto corner = [](const Screen& screen, std::uint16_t y) {
        // Both return statements need the same type for the lambda's return type to be deduced,
        // hence the explicit std::uint16_t for the fallback. The 80 is the width that both screens
        // are drawn with.
        for (std::uint16_t x = 0; x < 80; ++x) {
            if (screen.text(x, y, 1) == "╭") return x;
        }
        return std::uint16_t{0};
    };
    EXPECT_EQ(s.at(corner(s, title->second), title->second).fg, t.down) << s.dump();

    // Changes the status already in place, so the text stays the same and the border's colour can
    // differ only because of the flag or the title.
    app.status->failure = false;
    app.status->title = "Import";
    Screen calm = render(app, 80, 24, ctx);
    auto calm_title = calm.find("Import");
    ASSERT_TRUE(calm_title) << calm.dump();
    EXPECT_EQ(calm.at(corner(calm, calm_title->second), calm_title->second).fg, t.accent);
}

TEST_F(Dialogs, UpdateDialogOverThePicker) {
    App app = hosts(2);
    app.mode = mode::SortPicker{0};
    app.update_state = update::Failed{"could not find release asset"};
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    const term::Rect picker = centered_rect(30, 38, screen);
    const term::Rect update = centered_rect(50, 32, screen);
    // The picker covers rows 12 to 27 and the update dialog rows 14 to 25, so the picker's title
    // stays visible above. Its third entry falls on row 16, beneath the wider update dialog.
    expect_title(s, picker, "Sort hosts", t);
    expect_title(s, update, "Update failed", t);
    EXPECT_EQ(inner_rows(s, update),
              (std::vector<std::string>{"", "could not find release asset", "", "[Esc] close"}))
        << s.dump();
    EXPECT_FALSE(s.find("3 up first")) << "the picker's lines lie under the update dialog";
}

// A long value widens the form as far as the screen allows; beyond that it scrolls to the
// cursor inside the border, and nothing spills outside the dialog.
TEST_F(Dialogs, NarrowTerminalCutsLinesInsideTheBorder) {
    App app = hosts(0);
    app.mode = mode::AddHost{HostForm{"a-very-long-host-name.example.com", "", "", "", 0, {}}};
    struct Case {
        std::uint16_t width;
        term::Rect dialog;
        std::string line;
    };
    // At 60 columns the line takes 18 for marker and label, 33 for the name and 1 for the cursor,
    // 52 in all and 54 with the borders. At 40 the dialog fills the screen and leaves 38 - 18 = 20
    // for the value: "…", the last 18 characters and the cursor.
    const std::vector<Case> cases{
        {60, {3, 4, 54, 11}, "▶ host (IP/name)  a-very-long-host-name.example.com "},
        {40, {0, 4, 40, 11}, "▶ host (IP/name)  …t-name.example.com "},
    };
    for (const auto& c : cases) {
        Screen s = render(app, c.width, 20, ctx);
        const auto y = static_cast<std::uint16_t>(c.dialog.y + 1);
        // Read without trimming, because the blank at the end is the cursor's cell and part of
        // what is expected.
        EXPECT_EQ(s.text(static_cast<std::uint16_t>(c.dialog.x + 1), y,
                         static_cast<std::uint16_t>(c.dialog.width - 2)),
                  c.line)
            << s.dump();
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(c.dialog.right() - 1), y).symbol, "│");
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(c.dialog.right() - 1), y).fg, app.theme().border);
        EXPECT_EQ(s.text(c.dialog.x, static_cast<std::uint16_t>(c.dialog.bottom() - 1), 1), "╰");
        // At 40 columns the dialog ends at the screen's edge, so there is no cell to its right to
        // look at.
        if (c.dialog.right() < c.width) {
            EXPECT_EQ(s.at(c.dialog.right(), y).bg, app.theme().background)
                << "nothing spills outside";
        }
    }
}

}  // namespace
}  // namespace hostlark::testing

namespace hostlark::testing {
namespace {

// Down to no cells at all: every mode draws inside the frame and every cell ends on the screen
// background, under a dialog on the dialog background, or on the selected host's row where the
// table shows it (nothing left cleared or unpainted).
TEST(TinyTerminal, EveryModeStaysInsideTheFrame) {
    UtcZone zone;
    // Declared before ctx, which keeps a pointer to it, so it outlives every render that uses the
    // context.
    const HostHistory no_rows;
    const DrawContext ctx{fixed_now(), true, &no_rows};
    auto h = host("a-rather-long-host-name", "group", "alias");
    const std::vector<Mode> modes{
        mode::Normal{},
        mode::AddHost{},
        mode::EditHost{"x", {}},
        mode::SortPicker{2},
        mode::GroupFilter{{"a", "b"}, 1},
        mode::ImportCsv{"/p"},
        mode::ExportCsv{"/d"},
        mode::History{0, HistoryRange::Last7d},
        mode::ConfirmDelete{},
    };
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> sizes{
        {0, 0},  {1, 1},  {2, 2},  {3, 1},  {5, 3},   {7, 4},  {12, 5},
        {20, 8}, {29, 8}, {30, 7}, {30, 8}, {30, 12}, {40, 10}};
    for (const auto& m : modes) {
        for (const auto& [w, ht] : sizes) {
            // A new app for each mode and size, so nothing that one render might leave behind can
            // affect the next.
            App app = app_with({{h, state(h, false, 0, {0, 0, 0})}});
            app.show_down_box = true;
            app.available_version = "9.9.9";
            app.mode = m;
            Screen s = render(app, w, ht, ctx);
            // Stops the test if the size is wrong, since the loops below read every cell up to w
            // and ht. At 0x0 they do not run at all, and this is the only check.
            ASSERT_EQ(s.buf.area(), (term::Rect{0, 0, w, ht}));
            for (std::uint16_t y = 0; y < ht; ++y) {
                for (std::uint16_t x = 0; x < w; ++x) {
                    // A cell with no background at all fails too, because an empty optional equals
                    // none of the four colours.
                    const auto& bg = s.at(x, y).bg;
                    // A field's cursor is the one cell drawn in the text's colour.
                    EXPECT_TRUE(bg == app.theme().background || bg == app.theme().popup_bg ||
                                bg == app.theme().selection_bg || bg == app.theme().text_bright)
                        << w << "x" << ht << " at " << x << "," << y << s.dump();
                }
            }
        }
    }
}

TEST(DialogFrame, CenteredRect) {
    struct Case {
        std::uint16_t px, py;
        term::Rect area, expected;
    };
    // The margin before the dialog is half the remaining percentage, rounded down: 45 leaves 55,
    // so 27. Both edges are then rounded to the nearest column, not the width itself. For 45 % of
    // 120 they are 32.4 and 86.4, giving 32 and 86, a width of 54. Rounding the edges is also why
    // 14 % of 80, which is 11.2, becomes 12 columns.
    const std::vector<Case> cases{
        {45, 14, {0, 0, 120, 40}, {32, 17, 54, 6}},
        {30, 38, {0, 0, 60, 20}, {21, 6, 18, 8}},
        {72, 46, {0, 0, 120, 40}, {17, 11, 86, 18}},
        {50, 32, {10, 5, 40, 10}, {20, 8, 20, 4}},  // 34 %, 32 %, 34 % of 10 rows: 3, 4, 3
        {14, 38, {0, 0, 80, 24}, {34, 7, 12, 10}},  // cut at 34.4 and 45.6 columns
    };
    for (const auto& c : cases)
        EXPECT_EQ(centered_rect(c.px, c.py, c.area), c.expected) << c.px << "x" << c.py;
}

// A dialog takes its share of the screen or, in each direction where that is too small, the
// room its content needs, centred; never more than the screen.
TEST(DialogFrame, DialogRect) {
    struct Case {
        const char* name;
        std::uint16_t px, py;
        ui::DialogSize needed;
        term::Rect screen, expected;
    };
    // Each direction is decided by itself: the picker that needs 30 columns is widened and centred
    // at (80 - 30) / 2 = 25, but keeps the 10 rows and the y of its share. An odd column goes to
    // the right, so 31 starts at 24. The screen's own origin is added last: 10 + (40 - 30) / 2 =
    // 15.
    const std::vector<Case> cases{
        {"share is enough", 72, 46, {30, 5}, {0, 0, 120, 40}, {17, 11, 86, 18}},
        {"taller than its share", 45, 14, {25, 8}, {0, 0, 80, 24}, {22, 8, 36, 8}},
        {"wider than its share", 30, 38, {30, 9}, {0, 0, 80, 24}, {25, 7, 30, 10}},
        {"odd room left over", 30, 38, {31, 9}, {0, 0, 80, 24}, {24, 7, 31, 10}},
        {"both, on a screen that does not start at 0",
         50,
         32,
         {30, 6},
         {10, 5, 40, 10},
         {15, 7, 30, 6}},
        {"larger than the screen", 30, 38, {100, 30}, {0, 0, 80, 24}, {0, 0, 80, 24}},
        {"no screen", 30, 38, {10, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::dialog_rect(c.px, c.py, c.needed, c.screen), c.expected) << c.name;
}

TEST(DialogFrame, NeededSize) {
    struct Case {
        const char* name;
        std::string title;
        std::vector<ui::Line> lines;
        ui::DialogSize expected;
    };
    // The width is the larger of the widest line and the title plus its 6 columns of decoration,
    // plus 2 for the borders: 12 + 2 = 14, and 14 + 6 + 2 = 22 for "Confirm delete". The
    // decoration counts even for an empty title, hence 8. The height is the number of lines plus
    // 2. The line with the wide character has 8 columns, so it is not the widest.
    const std::vector<Case> cases{
        {"the widest line",
         "T",
         {ui::Line{}, ui::Line("twelve chars"), ui::Line("wide: 中")},
         {14, 5}},
        {"a title wider than the lines", "Confirm delete", {ui::Line("x")}, {22, 3}},
        {"no lines", "", {}, {8, 2}},
    };
    for (const auto& c : cases) {
        const ui::DialogSize size = ui::needed_size(c.title, c.lines);
        EXPECT_EQ(size.width, c.expected.width) << c.name;
        EXPECT_EQ(size.height, c.expected.height) << c.name;
    }
}

}  // namespace
}  // namespace hostlark::testing
