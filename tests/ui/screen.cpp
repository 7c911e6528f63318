/*
 * Builds what the screen tests draw and reads the result back as text. A test makes configs with
 * host and states with state, hands the pairs to app_with, adjusts the App and passes it to
 * render, which returns a Screen with the drawn buffer and the frame's result. UtcZone and
 * fixed_now pin the zone and the clock, so that drawn times are the same on every machine. The
 * guard changes the environment of the whole process and has to be alive while the frames are
 * drawn.
 */
#include "screen.h"

#include <ctime>

#include "ui/theme.h"

namespace hostlark::testing {

UtcZone::UtcZone() {
    env_.emplace("TZ", std::string("UTC"));
    tzset();
}
UtcZone::~UtcZone() {
    // The variable is dropped before tzset: the C library keeps the zone it last read, and reading
    // first would fetch UTC again.
    env_.reset();
    tzset();
}

std::chrono::system_clock::time_point fixed_now() {
    using namespace std::chrono;
    return sys_days{year{2025} / March / 7} + hours{14} + minutes{5} + seconds{9};
}

std::vector<std::string> Screen::rows() const {
    std::vector<std::string> out;
    for (std::uint16_t y = buf.area().y; y < buf.area().bottom(); ++y)
        out.push_back(row(y));
    return out;
}

std::string Screen::dump() const {
    std::string out = "\n";
    for (std::uint16_t y = buf.area().y; y < buf.area().bottom(); ++y) {
        std::string n = std::to_string(y);
        // Pads to three places, so 7 becomes two spaces and a 7; the min keeps the unsigned
        // subtraction from wrapping on longer numbers.
        out += std::string(3 - std::min<std::size_t>(3, n.size()), ' ') + n + "|" + row(y) + "|\n";
    }
    return out;
}

std::string Screen::text(std::uint16_t x, std::uint16_t y, std::uint16_t n) const {
    std::string out;
    for (std::uint16_t i = 0; i < n && x + i < buf.area().right(); ++i)
        out += buf.cell(static_cast<std::uint16_t>(x + i), y).symbol;
    return out;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> Screen::find(std::string_view needle) const {
    for (std::uint16_t y = buf.area().y; y < buf.area().bottom(); ++y) {
        // Byte offset of every cell's symbol within the row text.
        std::string row_text;
        std::vector<std::size_t> starts;
        for (std::uint16_t x = buf.area().x; x < buf.area().right(); ++x) {
            starts.push_back(row_text.size());
            row_text += buf.cell(x, y).symbol;
        }
        std::size_t at = row_text.find(needle);
        if (at == std::string::npos) continue;
        for (std::size_t col = 0; col < starts.size(); ++col)
            if (starts[col] == at) return std::pair{static_cast<std::uint16_t>(col), y};
    }
    return std::nullopt;
}

Screen render(const App& app, std::uint16_t width, std::uint16_t height, const DrawContext& ctx) {
    Screen screen{term::Buffer(term::Rect{0, 0, width, height}), {}};
    screen.result = draw_screen(screen.buf, app, ctx);
    return screen;
}

HostConfig host(std::string name, std::string group, std::optional<std::string> alias,
                std::uint64_t interval_m) {
    // HostConfig takes the interval second, unlike the parameters here.
    return HostConfig{std::move(name), interval_m, std::move(group), std::move(alias)};
}

HostState state(const HostConfig& config, bool up, double latency_ms,
                const std::vector<std::uint64_t>& samples) {
    HostState s = new_host_state(config);
    s.up = up;
    s.probed = true;
    s.last_up = up;
    s.alert.confirmed = up ? Confirmed::Up : Confirmed::Down;
    s.latency_ms = latency_ms;
    // The caller's up is independent of the samples: {1, 1, 0, 1} gives 4 checks and 3 ups
    // whatever up says.
    for (std::uint64_t sample : samples) {
        s.history.push_back(sample);
        ++s.checks;
        if (sample > 0) ++s.ups;
    }
    return s;
}

Theme distinct_theme() {
    Theme t;
    t.name = "test";
    std::uint8_t v = 10;
    for (const ThemeRole& role : THEME_ROLES) {
        t.*role.colour = Rgb{v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2)};
        // The first role gets 10, 11, 12, the next 20, 21, 22; after 250 the byte wraps to 4,
        // which starts a run of values not used before.
        v = static_cast<std::uint8_t>(v + 10);
    }
    return t;
}

App app_with(std::vector<std::pair<HostConfig, HostState>> hosts) {
    Config config;
    std::vector<HostState> states;
    for (auto& [c, s] : hosts) {
        config.hosts.push_back(c);
        states.push_back(std::move(s));
    }
    std::vector<Theme> themes{distinct_theme()};
    for (Theme& t : build_themes())
        themes.push_back(std::move(t));
    return make_app(std::move(config), std::move(states), std::move(themes));
}

}  // namespace hostlark::testing
