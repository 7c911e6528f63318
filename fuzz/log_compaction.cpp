// Any bytes in an uptime log long enough to be compacted, among its oldest rows or its
// newest: the compaction brings the file back under its limit, keeps the newest rows as they
// were, drops no more rows than the records it drops, and leaves the counters a restore of
// the new file gives.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "log_support.h"
#include "monitor/uptime_log.h"
#include "support.h"
#include "text/csv_scanner.h"

using namespace hostlark;
using namespace hostlark::fuzz;
namespace fs = std::filesystem;

namespace {

std::size_t count_records(std::string_view text) {
    csv::RecordStream stream;
    std::size_t n = 0;
    auto count = [&](std::string_view, bool) { ++n; };
    stream.feed(text, count);
    stream.finish(count);
    return n;
}

bool same_counters(const std::vector<HostState>& a, const std::vector<HostState>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].checks != b[i].checks || a[i].ups != b[i].ups || a[i].history != b[i].history)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = as_text(data, size);
    // Records of the least size beside the input, enough for a compaction to drop some: every
    // pass over the log costs by its records.
    static const std::string filler = [] {
        std::string f;
        for (std::size_t i = 0; i < LOG_KEEP_ROWS; ++i)
            f += "f\n";
        return f;
    }();
    const bool input_oldest = (hash(input) & 1) != 0;
    const std::string before = input_oldest
                                   ? std::string(input) + filler
                                   : std::string(LOG_HEADER) + "\n" + filler + std::string(input);
    const fs::path log = work_dir() / "uptime-log.csv";
    write(log, before);
    const std::vector<Row> rows_before = rows_of({before});
    const std::size_t records_before = count_records(before);
    const std::vector<std::string> names = names_of(rows_before);

    std::vector<HostState> states = states_for(names);
    LogTally tally;
    compact_log(log, states, tally);
    // The count the next check weighs, kept from what the compaction read or wrote, is the
    // file's.
    if (tally.stamp) {
        const auto size = log_size(log, tally);
        require(size && size->records == count_log_records(log) && size->bytes == read(log).size(),
                "the kept count is the file's");
    }

    if (records_before <= LOG_KEEP_ROWS + 1 && before.size() <= LOG_KEEP_BYTES) {
        require(read(log) == before, "a log within its limit is left as it is");
        return 0;
    }
    const auto records_after = count_log_records(log);
    require(records_after && *records_after <= LOG_KEEP_ROWS + 1,
            "a compacted log holds at most the first record and the kept rows",
            std::to_string(records_after.value_or(0)) + " records");
    const std::vector<Row> rows_after = rows_of_file(log);
    require(rows_after.size() <= rows_before.size() &&
                std::equal(rows_after.begin(), rows_after.end(),
                           rows_before.end() - static_cast<std::ptrdiff_t>(rows_after.size())),
            "a compaction keeps the newest rows as they were");
    // Within the byte bound only the row count decides what goes.
    if (before.size() <= LOG_KEEP_BYTES)
        require(rows_after.size() + (records_before - (LOG_KEEP_ROWS + 1)) >= rows_before.size(),
                "a compaction drops no more rows than the records it drops");

    std::vector<HostState> fresh = states_for(names);
    require(restore_counters(log, fresh).has_value(), "a compacted log can be restored from");
    require(same_counters(states, fresh), "a compaction leaves the counters of the kept rows");
    check_counters(states, rows_after);
    return 0;
}
