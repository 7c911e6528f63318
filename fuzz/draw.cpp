// Every screen and dialog, drawn from hostile text at any size (tiny ones included), and the
// frame writer's bytes for it, replayed on a model terminal, show exactly the frame: drawn
// whole, and drawn as the change from the frame before.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../tests/term/screen_model.h"
#include "model/app.h"
#include "model/history.h"
#include "support.h"
#include "term/diff.h"
#include "ui/draw.h"
#include "ui/theme.h"

using namespace hostlark;
using fuzz::ByteReader;
using fuzz::require;

namespace {

std::optional<std::string> maybe_text(ByteReader& in) {
    if (!in.boolean()) return std::nullopt;
    return in.text();
}

HostForm read_form(ByteReader& in) {
    HostForm f;
    f.name = in.text();
    f.interval = in.text();
    f.group = in.text();
    f.alias = in.text();
    f.focus = in.u8() % 4;
    return f;
}

Mode read_mode(ByteReader& in, const App& app) {
    const std::size_t hosts = app.host_states.size();
    switch (in.u8() % 9) {
        case 1:
            return mode::AddHost{read_form(in)};
        case 2: {
            mode::EditHost edit{in.text(), read_form(in)};
            return edit;
        }
        case 3:
            return mode::SortPicker{static_cast<unsigned>(in.u8() % SORT_MODE_COUNT)};
        case 4: {
            mode::GroupFilter picker;
            for (std::size_t n = in.u8() % 12; n > 0; --n)
                picker.groups.push_back(in.text());
            picker.cursor = picker.groups.empty() ? 0 : in.u8() % picker.groups.size();
            return picker;
        }
        case 5:
            return mode::ImportCsv{in.text()};
        case 6:
            return mode::ExportCsv{in.text()};
        case 7:
            if (hosts == 0) return mode::Normal{};
            return mode::History{in.u8() % hosts, static_cast<HistoryRange>(in.u8() % 3)};
        case 8:
            if (hosts == 0) return mode::Normal{};
            return mode::ConfirmDelete{};
        default:
            return mode::Normal{};
    }
}

UpdateState read_update_state(ByteReader& in) {
    switch (in.u8() % 6) {
        case 1:
            return update::Checking{};
        case 2:
            return update::Downloading{in.text()};
        case 3:
            return update::Installing{in.text()};
        case 4:
            return update::Failed{in.text()};
        case 5:
            return update::Done{in.text()};
        default:
            return update::Idle{};
    }
}

// An App as the program could hold it: names, groups and aliases as a configuration file may
// give them, counters as probes and the log leave them, every other text hostile too.
App read_app(ByteReader& in) {
    Config config;
    std::vector<HostState> states;
    for (std::size_t n = in.u8() % 24; n > 0; --n) {
        HostConfig host{in.text(), in.boolean() ? in.u64() : in.u8(), in.text(), maybe_text(in)};
        HostState state = new_host_state(host);
        state.up = in.boolean();
        state.probed = in.boolean();
        if (in.boolean()) state.earlier_up = in.boolean();
        // A probe's latency: measured within its time limit.
        state.latency_ms = static_cast<double>(in.u64() % (std::uint64_t{1} << 32)) / 1000.0;
        for (std::size_t k = in.u8() % 64; k > 0; --k)
            state.history.push_back(in.boolean() ? in.u64() : in.u8());
        state.checks = state.history.size() + in.u16();
        state.ups = std::min<std::uint64_t>(state.checks, in.u16());
        config.hosts.push_back(std::move(host));
        states.push_back(std::move(state));
    }
    config.timeout_ms = in.u64();
    config.graph_width = in.boolean() ? in.u64() : in.u8();
    App a = make_app(std::move(config), std::move(states), build_themes());
    a.theme_index = in.u8() % a.themes.size();
    a.selected = a.host_states.empty() ? 0 : in.u8() % a.host_states.size();
    a.table_offset = in.u8();
    a.sort_mode = static_cast<SortMode>(in.u8() % SORT_MODE_COUNT);
    a.group_filter = maybe_text(in);
    a.grouped = in.boolean();
    a.show_down_box = in.boolean();
    a.last_check = in.text();
    a.available_version = maybe_text(in);
    a.update_state = read_update_state(in);
    a.save_failure = maybe_text(in);
    a.mode = read_mode(in, a);
    return a;
}

// Rows of the history view as the log may give them: mostly the last days, but any time from
// year 0 to 9999, and any latency a number field can hold.
std::vector<HistoryEntry> read_history(ByteReader& in, WallSeconds now) {
    using namespace std::chrono;
    const WallSeconds year_0 = sys_days(year(0) / 1 / 1);
    const auto span_s = static_cast<std::uint64_t>(
        (sys_days(year(10'000) / 1 / 1) - sys_days(year(0) / 1 / 1)) / seconds(1));
    std::vector<HistoryEntry> entries;
    for (std::size_t n = in.u8() % 48; n > 0; --n) {
        HistoryEntry e;
        if (in.boolean())
            e.at = year_0 + seconds(static_cast<long long>(in.u64() % span_s));
        else
            e.at = now - seconds(in.u16() * 60LL);
        e.up = in.boolean();
        e.latency_ms = in.f64();
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.at < b.at; });
    return entries;
}

// Up to a large terminal; larger ones only cost time, each cell is written the same way.
term::Rect read_size(ByteReader& in) {
    return term::Rect{0, 0, static_cast<std::uint16_t>(in.u8() % 140),
                      static_cast<std::uint16_t>(in.u8() % 50)};
}

void check_replay(term::ScreenModel& model, const term::Buffer& previous, const term::Buffer& next,
                  bool full, term::WriterState& writer) {
    model.apply(term::diff_frames(previous, next, full, writer));
    require(model.errors.empty(), "the frame writer sends only what a terminal expects",
            model.errors.empty() ? "" : model.errors.front());
    const std::string mismatch = model.mismatch(next);
    require(mismatch.empty(), "the replayed frame shows the buffer", mismatch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size_bytes) {
    ByteReader in(fuzz::as_text(data, size_bytes));
    const term::Rect first_area = read_size(in);
    App a = read_app(in);

    DrawContext ctx;
    // Within the years the clock's nanoseconds reach.
    ctx.now = std::chrono::sys_days(std::chrono::year(2025) / 3 / 7) +
              std::chrono::seconds(static_cast<std::int32_t>(in.u64()));
    ctx.portable = in.boolean();
    HostHistory rows;
    rows.rows = read_history(in, std::chrono::floor<std::chrono::seconds>(ctx.now));
    if (std::holds_alternative<mode::History>(a.mode)) ctx.history = &rows;

    term::Buffer first(first_area);
    a.table_offset = draw_screen(first, a, ctx).table_offset;  // as the loop keeps it
    term::WriterState writer;
    term::ScreenModel model(first_area);
    check_replay(model, term::Buffer{}, first, true, writer);

    // The next frame: another mode, selection or size, and a clock a moment later.
    a.mode = read_mode(in, a);
    if (!a.host_states.empty()) a.selected = in.u8() % a.host_states.size();
    ctx.now += std::chrono::seconds(in.u8());
    ctx.history = std::holds_alternative<mode::History>(a.mode) ? &rows : nullptr;
    const term::Rect second_area = in.boolean() ? read_size(in) : first_area;
    term::Buffer second(second_area);
    draw_screen(second, a, ctx);
    if (second_area == first_area) {
        check_replay(model, first, second, false, writer);
    } else {
        term::ScreenModel resized(second_area);
        check_replay(resized, first, second, true, writer);
    }
    return 0;
}
