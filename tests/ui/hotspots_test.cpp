#include "ui/hotspots.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "term/key_names.h"
#include "ui/screen.h"

namespace hostlark::ui {
namespace {

using term::char_key;
using term::key;
using term::KeyCode;
using testing::render;

TEST(KeyNamed, NamesTheKeysHintsShow) {
    term::KeyEvent f1 = key(KeyCode::F);
    f1.f_number = 1;
    const std::vector<std::pair<std::string, std::optional<term::KeyEvent>>> cases{
        {"Enter", key(KeyCode::Enter)},
        {"Esc", key(KeyCode::Esc)},
        {"Esc/h", key(KeyCode::Esc)},  // alternatives: the first
        {"←/→", key(KeyCode::Left)},
        {"Space", char_key(" ")},
        {"PgDn", key(KeyCode::PageDown)},
        {"F1", f1},
        {"q", char_key("q")},
        {"/", char_key("/")},
        {"?", char_key("?")},
        {"↑↓", std::nullopt},  // two keys in one hint: no one key
        {"↑↓ PgUp PgDn", std::nullopt},
        {"F13", std::nullopt},
        {"Errno", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(key_named(name), expected) << name;
}

// The hotspot whose area holds the first cell of `text` on screen.
const Hotspot* spot_on(const testing::Screen& screen, std::string_view text) {
    const auto at = screen.find(text);
    if (!at) return nullptr;
    return hotspot_at(screen.result.hotspots, at->first, at->second);
}

std::optional<std::size_t> host_of(const Hotspot* spot) {
    if (!spot) return std::nullopt;
    if (const auto* row = std::get_if<click::SelectHost>(&spot->target)) return row->host;
    return std::nullopt;
}

std::optional<term::KeyEvent> key_of(const Hotspot* spot) {
    if (!spot) return std::nullopt;
    if (const auto* k = std::get_if<click::Key>(&spot->target)) return k->key;
    return std::nullopt;
}

App three_hosts() {
    using testing::host;
    using testing::state;
    auto a = host("alpha", "lan");
    auto b = host("[q] bravo", "lan");  // brackets in a name are no hint
    auto c = host("charlie", "wan");
    App app = testing::app_with({{a, state(a, true, 12, {1, 1})},
                                 {b, state(b, false, 0, {0})},
                                 {c, state(c, true, 30, {1})}});
    return app;
}

TEST(Hotspots, TableRowsSelectTheirHostAndHintsActAsTheirKeys) {
    App app = three_hosts();
    app.grouped = true;  // header rows between the hosts take no clicks
    const auto screen = render(app, 100, 30);
    EXPECT_EQ(host_of(spot_on(screen, "alpha")), 0u) << screen.dump();
    EXPECT_EQ(host_of(spot_on(screen, "[q] bravo")), 1u) << screen.dump();
    EXPECT_EQ(host_of(spot_on(screen, "charlie")), 2u) << screen.dump();
    EXPECT_EQ(spot_on(screen, "── lan"), nullptr) << "a group's header row";

    // The key bar: the bracket, the key and its label all take the click.
    const auto quit = screen.find("[q] quit");
    ASSERT_TRUE(quit) << screen.dump();
    for (std::uint16_t dx : {0, 1, 4, 7})
        EXPECT_EQ(key_of(hotspot_at(screen.result.hotspots,
                                    static_cast<std::uint16_t>(quit->first + dx), quit->second)),
                  char_key("q"))
            << dx;
    EXPECT_EQ(key_of(spot_on(screen, "[?] help")), char_key("?"));
    EXPECT_EQ(key_of(spot_on(screen, "[a] add")), char_key("a"));
    // The host named "[q] bravo" is a row, not the quit key.
    int quits = 0;
    for (const Hotspot& h : screen.result.hotspots)
        if (key_of(&h) == char_key("q")) ++quits;
    EXPECT_EQ(quits, 1);
}

TEST(Hotspots, ADialogTakesTheClicksOfWhatItCovers) {
    App app = three_hosts();
    app.mode = mode::SortPicker{};
    auto screen = render(app, 100, 30);
    for (const Hotspot& h : screen.result.hotspots)
        EXPECT_FALSE(std::holds_alternative<click::SelectHost>(h.target)) << "rows under a dialog";
    // Each entry's row picks it.
    const auto* latency = spot_on(screen, "5 latency");
    ASSERT_NE(latency, nullptr) << screen.dump();
    ASSERT_TRUE(std::holds_alternative<click::PickEntry>(latency->target));
    EXPECT_EQ(std::get<click::PickEntry>(latency->target).entry, 4u);
    EXPECT_EQ(key_of(spot_on(screen, "[Enter] apply")), key(KeyCode::Enter)) << screen.dump();
    EXPECT_EQ(key_of(spot_on(screen, "[Esc] cancel")), key(KeyCode::Esc));

    // A message over the table: no row takes a click while it shows; its own hint does.
    app.mode = mode::Normal{};
    app.status = StatusMessage{"Saved", "Host list saved.", false};
    screen = render(app, 100, 30);
    for (const Hotspot& h : screen.result.hotspots)
        EXPECT_FALSE(std::holds_alternative<click::SelectHost>(h.target));
    EXPECT_EQ(key_of(spot_on(screen, "[Esc] close")), key(KeyCode::Esc)) << screen.dump();
}

}  // namespace
}  // namespace hostlark::ui
