#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen.h"
#include "ui/dialog_frame.h"

namespace hostlark::testing {
namespace {

using ui::centered_rect;

// The rows inside a dialog's border, without trailing blanks.
std::vector<std::string> inner_rows(const Screen& s, term::Rect dialog) {
    std::vector<std::string> out;
    for (std::uint16_t y = dialog.y + 1; y + 1 < dialog.bottom(); ++y) {
        std::string row = s.text(static_cast<std::uint16_t>(dialog.x + 1), y,
                                 static_cast<std::uint16_t>(dialog.width - 2));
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
    const auto width = term::text_width(heading);
    const auto x = static_cast<std::uint16_t>(dialog.x + 1 + (dialog.width - 2 - width) / 2);
    EXPECT_EQ(s.text(x, dialog.y, width), heading) << s.dump();
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 3), dialog.y).fg, theme.text_bright);
    EXPECT_TRUE(s.at(static_cast<std::uint16_t>(x + 3), dialog.y).bold);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 1), dialog.y).fg, theme.accent);
}

class Dialogs : public ::testing::Test {
  protected:
    UtcZone zone;
    DrawContext ctx{fixed_now(), false, {}};
    const term::Rect screen{0, 0, 120, 40};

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
    const std::vector<Case> cases{
        {"empty add form",
         mode::AddHost{},
         "Add host",
         {"▶ host (IP/name)  e.g. 8.8.8.8", "", "  interval (min)  2", "",
          "  group           default", "", "  display name    optional", "",
          "[Enter] save   [Esc] cancel"}},
        {"edit form on the second field",
         mode::EditHost{"db1", HostForm{"db1", "5", "", " spaced ", 1}},
         "Edit host",
         {"  host (IP/name)  db1", "", "▶ interval (min)  5", "", "  group           default", "",
          "  display name     spaced", "", "[Enter] save   [Esc] cancel"}},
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
        EXPECT_EQ(s.at(x, y).fg, t.accent) << "the marker, drawn or not";
        EXPECT_EQ(s.at(x, static_cast<std::uint16_t>(y + 2)).fg, t.accent);
        EXPECT_EQ(s.at(x, static_cast<std::uint16_t>(y + 8)).fg, t.text_dim) << "hint";
    }

    // Focused label and value against unfocused ones; placeholders are never bold.
    struct ValueCase {
        HostForm form;
        std::uint16_t line;
        Rgb label, value;
        bool bold;
    };
    const std::vector<ValueCase> values{
        {HostForm{}, 0, t.accent, t.text_dim, false},
        {HostForm{}, 2, t.text_dim, t.text_dim, false},
        {HostForm{"db1", "", "", "", 0}, 0, t.accent, t.text_bright, true},
        {HostForm{"db1", "", "", "", 1}, 0, t.text_dim, t.text, false},
        {HostForm{"db1", "", "", "", 1}, 2, t.accent, t.text_dim, false},
        {HostForm{"", "", "", "nas", 3}, 6, t.accent, t.text_bright, true},
    };
    for (const auto& v : values) {
        app.mode = mode::AddHost{v.form};
        Screen s = render(app, 120, 40, ctx);
        const auto row = static_cast<std::uint16_t>(y + v.line);
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 2), row).fg, v.label) << "line " << v.line;
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 18), row).fg, v.value) << "line " << v.line;
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 18), row).bold, v.bold) << "line " << v.line;
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + 17), row).symbol, " ") << "label padding";
    }
}

TEST_F(Dialogs, DialogClearsWhatIsBeneath) {
    App app = hosts(20);
    app.selected = 3;  // its table row runs under the form's second inner row
    app.mode = mode::AddHost{};
    Screen s = render(app, 120, 40, ctx);
    const term::Rect dialog = centered_rect(56, 40, screen);
    const auto y = static_cast<std::uint16_t>(dialog.y + 2);
    ASSERT_EQ(y, 14) << "the selected host's row";
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(dialog.x - 1), y).bg, app.theme().selection_bg);
    for (std::uint16_t x = dialog.x + 1; x + 1 < dialog.right(); ++x)
        EXPECT_EQ(s.at(x, y), (term::Cell{" ", std::nullopt, rgb(app.theme().popup_bg), false}))
            << "x " << x << s.dump();
}

TEST_F(Dialogs, Pickers) {
    App app = hosts(0);
    const Theme& t = app.theme();
    {
        app.sort_mode = SortMode::Name;
        app.mode = mode::SortPicker{1};
        Screen s = render(app, 120, 40, ctx);
        const term::Rect dialog = centered_rect(30, 38, screen);
        EXPECT_EQ(inner_rows(s, dialog),
                  (std::vector<std::string>{"", "  1 off", "▶ 2 down first", "  3 up first",
                                            "  4 name ✓", "", "[Enter] apply   [Esc] cancel"}))
            << s.dump();
        expect_title(s, dialog, "Sort hosts", t);
        const auto x = static_cast<std::uint16_t>(dialog.x + 1);
        const auto y = static_cast<std::uint16_t>(dialog.y + 1);
        EXPECT_EQ(s.at(x, y + 2).fg, t.accent);
        EXPECT_EQ(s.at(x + 2, y + 2).fg, t.text_bright);
        EXPECT_TRUE(s.at(x + 2, y + 2).bold);
        EXPECT_EQ(s.at(x + 2, y + 1).fg, t.text);
        EXPECT_FALSE(s.at(x + 2, y + 1).bold);
        EXPECT_EQ(s.at(x + 9, y + 4).fg, t.up) << "check mark";
    }
    struct GroupCase {
        std::vector<std::string> groups;
        std::size_t cursor;
        std::optional<std::string> filter;
        std::vector<std::string> lines;
    };
    // The hint is wider than the picker and is cut at its border.
    const std::string hint = "[Enter] filter group   [Space] show all";
    const std::vector<GroupCase> groups{
        {{}, 0, std::nullopt, {"", "No groups defined", "", hint}},
        {{"default", "lan", "wan"}, 1, "wan", {"", "  default", "▶ lan", "  wan ✓", "", hint}},
    };
    const term::Rect dialog = centered_rect(36, 42, screen);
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
            EXPECT_EQ(s.at(x + 6, y + 3).fg, t.up);
        }
    }
}

TEST_F(Dialogs, Prompts) {
    struct Case {
        Mode mode;
        const char* title;
        std::vector<std::string> lines;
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
        // An empty input is one space in the input colour, so the prompt keeps its lines.
        EXPECT_EQ(s.at(x, y + c.input_line).fg, t.text_bright);
        EXPECT_FALSE(s.at(x + 20, y + c.input_line).fg);
    }
}

TEST_F(Dialogs, DeleteConfirmation) {
    App app = hosts(3);
    app.selected = 2;
    app.mode = mode::ConfirmDelete{};
    const term::Rect tall{0, 0, 120, 60};
    const term::Rect dialog = centered_rect(45, 14, tall);
    Screen s = render(app, 120, 60, ctx);
    EXPECT_EQ(inner_rows(s, dialog),
              (std::vector<std::string>{"", "Delete this host?", "", "host-2", "",
                                        "[y] delete   [n] cancel"}))
        << "named by its name, never the alias" << s.dump();
    const Theme& t = app.theme();
    expect_title(s, dialog, "Confirm delete", t);
    const auto x = static_cast<std::uint16_t>(dialog.x + 1);
    const auto y = static_cast<std::uint16_t>(dialog.y + 1);
    EXPECT_EQ(s.at(dialog.x, dialog.y).fg, t.down) << "border";
    EXPECT_EQ(s.at(x, y + 1).fg, t.text);
    EXPECT_TRUE(s.at(x, y + 1).bold);
    EXPECT_EQ(s.at(x, y + 3).fg, t.down);
    EXPECT_TRUE(s.at(x, y + 3).bold);
    EXPECT_EQ(s.at(x, y + 5).fg, t.text_dim);

    app.selected = 7;
    s = render(app, 120, 60, ctx);
    EXPECT_EQ(inner_rows(s, dialog), (std::vector<std::string>{"", "Delete this host?", "", "", "",
                                                               "[y] delete   [n] cancel"}));

    // At 40 rows only four inner rows fit: the rest is cut, not squeezed.
    app.selected = 0;
    s = render(app, 120, 40, ctx);
    EXPECT_EQ(inner_rows(s, centered_rect(45, 14, screen)),
              (std::vector<std::string>{"", "Delete this host?", "", "host-0"}));
}

TEST_F(Dialogs, UpdateDialogByState) {
    struct Case {
        UpdateState state;
        const char* title;
        Rgb Theme::*border;
        const char* message;
    };
    const std::vector<Case> cases{
        {update::Checking{}, "Update", &Theme::accent, "Checking latest release..."},
        {update::Downloading{"1.4.0"}, "Update", &Theme::accent, "Downloading v1.4.0..."},
        {update::Installing{"1.4.0"}, "Update", &Theme::accent, "Installing v1.4.0..."},
        {update::Failed{"no update available"}, "Update failed", &Theme::down,
         "no update available"},
        {update::Done{"1.4.0"}, "Update complete", &Theme::up,
         "Updated to v1.4.0. Please restart."},
    };
    App app = hosts(2);
    const Theme& t = app.theme();
    const term::Rect dialog = centered_rect(50, 32, screen);
    for (const auto& c : cases) {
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

    app.update_state = update::Idle{};
    Screen s = render(app, 120, 40, ctx);
    EXPECT_FALSE(s.find("[Esc] close"));
}

TEST_F(Dialogs, UpdateDialogOverThePicker) {
    App app = hosts(2);
    app.mode = mode::SortPicker{0};
    app.update_state = update::Failed{"update only works in portable mode"};
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    const term::Rect picker = centered_rect(30, 38, screen);
    const term::Rect update = centered_rect(50, 32, screen);
    expect_title(s, picker, "Sort hosts", t);
    expect_title(s, update, "Update failed", t);
    EXPECT_EQ(
        inner_rows(s, update),
        (std::vector<std::string>{"", "update only works in portable mode", "", "[Esc] close"}))
        << s.dump();
    EXPECT_FALSE(s.find("3 up first")) << "the picker's lines lie under the update dialog";
}

TEST_F(Dialogs, NarrowTerminalCutsLinesInsideTheBorder) {
    App app = hosts(0);
    app.mode = mode::AddHost{HostForm{"a-very-long-host-name.example.com", "", "", "", 0}};
    Screen s = render(app, 60, 20, ctx);
    const term::Rect dialog = centered_rect(56, 40, term::Rect{0, 0, 60, 20});
    const auto y = static_cast<std::uint16_t>(dialog.y + 1);
    EXPECT_EQ(s.text(static_cast<std::uint16_t>(dialog.x + 1), y,
                     static_cast<std::uint16_t>(dialog.width - 2)),
              "▶ host (IP/name)  a-very-long-ho")
        << s.dump();
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(dialog.right() - 1), y).symbol, "│");
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(dialog.right() - 1), y).fg, app.theme().border);
    EXPECT_EQ(s.at(dialog.right(), y).bg, app.theme().background) << "nothing spills outside";
}

}  // namespace
}  // namespace hostlark::testing

namespace hostlark::testing {
namespace {

// Down to no cells at all: every mode draws inside the frame and every cell ends on the screen
// background or, under a dialog, on the dialog background (nothing left cleared or unpainted).
TEST(TinyTerminal, EveryModeStaysInsideTheFrame) {
    UtcZone zone;
    const std::vector<HistoryEntry> no_rows;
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
        {0, 0}, {1, 1}, {2, 2}, {3, 1}, {5, 3}, {7, 4}, {12, 5}, {20, 8}, {30, 12}};
    for (const auto& m : modes) {
        for (const auto& [w, ht] : sizes) {
            App app = app_with({{h, state(h, false, 0, {0, 0, 0})}});
            app.show_down_box = true;
            app.available_version = "9.9.9";
            app.table_state.selected = 0;
            app.mode = m;
            Screen s = render(app, w, ht, ctx);
            ASSERT_EQ(s.buf.area(), (term::Rect{0, 0, w, ht}));
            for (std::uint16_t y = 0; y < ht; ++y) {
                for (std::uint16_t x = 0; x < w; ++x) {
                    const auto& bg = s.at(x, y).bg;
                    EXPECT_TRUE(bg == app.theme().background || bg == app.theme().popup_bg)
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
    const std::vector<Case> cases{
        {45, 14, {0, 0, 120, 40}, {32, 17, 54, 6}},
        {30, 38, {0, 0, 60, 20}, {21, 6, 18, 8}},
        {72, 46, {0, 0, 120, 40}, {17, 11, 86, 18}},
        {50, 32, {10, 5, 40, 10}, {20, 8, 20, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(centered_rect(c.px, c.py, c.area), c.expected) << c.px << "x" << c.py;
}

}  // namespace
}  // namespace hostlark::testing
