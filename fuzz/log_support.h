#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/records.h"
#include "monitor/uptime_log.h"
#include "support.h"
#include "text/utf8.h"

// What the two uptime-log targets share: the log is a file to every function but the row
// reader, so each process works in a directory of its own.
namespace hostlark::fuzz {

inline std::filesystem::path& work_dir() {
    static std::filesystem::path dir;
    return dir;
}

inline void make_work_dir() {
    // Every save syncs its file: in memory that costs nothing, on a disk most of the run.
    std::string parent = "/dev/shm";
    if (std::error_code ec; !std::filesystem::is_directory(parent, ec)) {
        const char* tmp = std::getenv("TMPDIR");
        parent = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = parent + "/hostlark-fuzz-log-XXXXXX";
    if (!::mkdtemp(pattern.data())) fail("a private directory for the log", pattern);
    work_dir() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(work_dir(), ignored);
    });
}

inline void write(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    require(!out.fail(), "the fuzz target can write its files");
}

inline std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    require(!in.bad(), "the fuzz target can read its files");
    return text;
}

struct Row {
    std::vector<std::string> fields;
    std::string raw;
    friend bool operator==(const Row&, const Row&) = default;
};

// A missing field reads as empty, as the log's readers take it.
inline std::string_view field(const Row& row, std::size_t i) {
    return i < row.fields.size() ? std::string_view(row.fields[i]) : std::string_view();
}

inline std::vector<Row> rows_of(const std::vector<std::string_view>& pieces) {
    std::vector<Row> rows;
    LogRowReader reader([&](const std::vector<std::string>& fields, std::string_view raw) {
        rows.push_back(Row{fields, std::string(raw)});
    });
    for (std::string_view piece : pieces)
        reader.feed(piece);
    reader.finish();
    return rows;
}

inline std::vector<Row> rows_of_file(const std::filesystem::path& path) {
    std::vector<Row> rows;
    auto read =
        for_each_log_row(path, [&](const std::vector<std::string>& fields, std::string_view raw) {
            rows.push_back(Row{fields, std::string(raw)});
        });
    require(read.has_value(), "a log file that exists can be read");
    return rows;
}

// The first few names of the log, one of them twice, and one it does not hold.
inline std::vector<std::string> names_of(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    for (const Row& row : rows) {
        if (names.size() == 3) break;
        if (row.fields.size() > 1 &&
            std::find(names.begin(), names.end(), row.fields[1]) == names.end())
            names.push_back(row.fields[1]);
    }
    if (!names.empty()) names.push_back(names.front());
    names.push_back("not in the log");
    return names;
}

inline std::vector<HostState> states_for(const std::vector<std::string>& names) {
    std::vector<HostState> states;
    for (const std::string& n : names)
        states.push_back(new_host_state(HostConfig{n, 1, "", std::nullopt}));
    return states;
}

// Each valid row of a host counts once, for the first host of that name. A row with echo
// fields is valid only when they are (row_echoes); one without them, whatever its latency.
inline void check_counters(const std::vector<HostState>& states, const std::vector<Row>& rows) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        const HostState& s = states[i];
        std::uint64_t checks = 0, ups = 0;
        const bool first_of_name =
            std::none_of(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(i),
                         [&](const HostState& o) { return o.name == s.name; });
        if (first_of_name) {
            for (const Row& row : rows) {
                if (field(row, 1) != s.name || !is_valid_utf8(row.raw) || !row_echoes(row.fields))
                    continue;
                ++checks;
                if (field(row, 2) == "UP") ++ups;
            }
        }
        require(s.checks == checks && s.ups == ups && s.history.size() == checks,
                "each valid row of a host counts once, for the first host of that name", s.name);
    }
}

}  // namespace hostlark::fuzz
