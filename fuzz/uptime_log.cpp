// Any bytes as the uptime log: its rows read the same from the file as from its bytes in
// pieces and with a line feed added, and the restored counters and the history view's rows
// agree with those rows.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "log_support.h"
#include "monitor/history.h"
#include "monitor/uptime_log.h"
#include "platform/local_time.h"
#include "support.h"
#include "text/utf8.h"

using namespace hostlark;
using namespace hostlark::fuzz;
namespace fs = std::filesystem;

namespace {

// One zone without offset changes, where every wall-clock time is one instant, and one with
// summer time, where some are none or two (offsets +1 h and +2 h, changing at 01:00 UTC).
constexpr const char* ZONES[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3"};
constexpr long long ZONE_OFFSETS[][2] = {{0, 0}, {3600, 7200}};

struct Civil {
    int year;
    unsigned month, day;
    int hour, minute, second;
};

// "YYYY-MM-DD HH:MM:SS" naming a real date and time of day.
std::optional<Civil> parse_civil(std::string_view t) {
    if (t.size() != 19) return std::nullopt;
    const std::string_view shape = "dddd-dd-dd dd:dd:dd";
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        if (shape[i] == 'd' ? !digit : t[i] != shape[i]) return std::nullopt;
    }
    auto number = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    Civil c{number(0, 4),
            static_cast<unsigned>(number(5, 2)),
            static_cast<unsigned>(number(8, 2)),
            number(11, 2),
            number(14, 2),
            number(17, 2)};
    const std::chrono::year_month_day date{std::chrono::year(c.year), std::chrono::month(c.month),
                                           std::chrono::day(c.day)};
    if (!date.ok() || c.hour > 23 || c.minute > 59 || c.second > 59) return std::nullopt;
    return c;
}

// The instants the zone's two offsets give, kept when the local clock shows the row's time
// at them: one is the answer, none or two mean the time names no single instant.
std::optional<long long> instant_of(const Civil& c, const long long (&offsets)[2]) {
    using namespace std::chrono;
    const long long as_utc = sys_days(year_month_day(year(c.year), month(c.month), day(c.day)))
                                     .time_since_epoch()
                                     .count() *
                                 86'400LL +
                             c.hour * 3600LL + c.minute * 60LL + c.second;
    std::optional<long long> found;
    for (long long offset : {offsets[0], offsets[1]}) {
        const long long t = as_utc - offset;
        if (found == t) continue;
        const auto shown = platform::local_clock(t);
        if (!shown || shown->year != c.year || shown->month != c.month || shown->day != c.day ||
            shown->hour != c.hour || shown->minute != c.minute || shown->second != c.second)
            continue;
        if (found) return std::nullopt;
        found = t;
    }
    return found;
}

void check_history(const fs::path& log, const std::vector<Row>& rows, const std::string& name,
                   std::size_t zone) {
    const WallClock::time_point now = std::chrono::sys_days(std::chrono::year(2025) / 3 / 7);
    const WallSeconds now_s = std::chrono::floor<std::chrono::seconds>(now);
    std::vector<HistoryEntry> expected;
    for (const Row& row : rows) {
        if (row.fields.size() < 2 || row.fields[1] != name || !is_valid_utf8(row.raw) ||
            !row_echoes(row.fields))
            continue;
        const auto civil = parse_civil(row.fields[0]);
        if (!civil) continue;
        const auto instant = instant_of(*civil, ZONE_OFFSETS[zone]);
        HistoryEntry e;
        e.at = instant ? WallSeconds(std::chrono::seconds(*instant)) : now_s;
        e.up = field(row, 2) == "UP";
        expected.push_back(e);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.at < b.at; });

    const std::vector<HistoryEntry> entries = load_history(log, name, now);
    require(entries.size() == expected.size(), "the history holds each dated row of its host");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        require(entries[i].at == expected[i].at,
                "a row's time is the one instant its wall-clock time names, else now",
                platform::format_local(entries[i].at, platform::TIMESTAMP_FORMAT) + " instead of " +
                    platform::format_local(expected[i].at, platform::TIMESTAMP_FORMAT));
        require(entries[i].up == expected[i].up, "a history row is up when its row says UP");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = as_text(data, size);

    const std::vector<Row> rows = rows_of({input});
    require(rows_of(random_pieces(input, hash(input))) == rows,
            "log rows fed in pieces are the rows fed at once");
    // A compaction writes the last record back with a line feed.
    require(rows_of({input, "\n"}) == rows, "a line feed at the end of the log changes no row");

    const fs::path log = work_dir() / "uptime-log.csv";
    write(log, input);
    require(rows_of_file(log) == rows, "log rows read from the file are the rows of its bytes");

    const std::vector<std::string> names = names_of(rows);
    std::vector<HostState> states = states_for(names);
    require(restore_counters(log, states).has_value(), "an existing log restores");
    require(read(log) == input, "restoring leaves an existing log as it is");
    check_counters(states, rows);

    for (std::size_t zone = 0; zone < std::size(ZONES); ++zone) {
        ::setenv("TZ", ZONES[zone], 1);
        ::tzset();
        for (std::size_t i = 0; i + 1 < names.size(); ++i)
            check_history(log, rows, names[i], zone);
    }
    return 0;
}
