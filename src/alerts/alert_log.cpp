/*
 * Keeps alert records in a CSV file of bounded size and reads the newest ones back. An append
 * formats the rows, checks the file's stamp to learn whether the remembered record count still
 * holds, writes, and compacts the file once a bound is passed. Both compaction and reading pass
 * the file piece by piece through a record stream, so the whole file is not gathered in memory
 * first.
 */
#include "alerts/alert_log.h"

#include <chrono>
#include <deque>
#include <iterator>
#include <system_error>
#include <utility>

#include "text/csv.h"
#include "text/csv_record_counter.h"
#include "text/csv_scanner.h"
#include "text/newest_records.h"

namespace hostlark::alerts {
namespace {

constexpr std::size_t FIELDS = 6;

// A writer that finds the file busy tries again with its next record; it must not hold up
// the alerts behind it for long.
constexpr std::chrono::milliseconds PATIENCE{250};

platform::Error about(const std::filesystem::path& path, const platform::Error& error) {
    return platform::Error(path.filename().string() + ": " + error.text, error.code);
}

std::optional<std::size_t> count_records(const std::filesystem::path& path) {
    CsvRecordCounter counter;
    if (!platform::read_file_pieces(path, [&](std::string_view piece) { counter.feed(piece); }))
        return std::nullopt;
    return counter.finish();
}

}  // namespace

std::string alert_log_row(const AlertRecord& record) {
    return csv_record(
        {record.time, record.host, record.from, record.to, record.channel, record.result});
}

platform::Result<void> AlertLog::append(const std::vector<AlertRecord>& records) {
    if (records.empty()) return {};
    std::string rows;
    for (const AlertRecord& record : records)
        rows += alert_log_row(record);

    const auto before = platform::file_stamp(path_);
    // The stamp is empty before the first append and differs after a foreign change; either way
    // the old count can't be relied on. A file that can't be read counts as 0 records.
    if (!before || before != stamp_) {
        stamp_.reset();
        records_ = before ? count_records(path_).value_or(0) : 0;
    }
    const std::string header = std::string(ALERT_LOG_HEADER) + "\n";
    auto appended = platform::append_line(path_, rows, header, PATIENCE);
    if (!appended) {
        // append_line wants an existing file; a first alert creates it.
        auto created = platform::create_new_file(path_, "");
        if (!created) return platform::fail(about(path_, created.error()));
        appended = platform::append_line(path_, rows, header, PATIENCE);
        if (!appended) return platform::fail(about(path_, appended.error()));
        // The file was just created, so the count restarts and the next line adds the header.
        records_ = 0;
    }
    // A count of 0 means the header goes in too: 3 records into a new file make 4, and 2 more make
    // 6.
    records_ += records.size() + (records_ == 0 ? 1 : 0);
    stamp_ = platform::file_stamp(path_);
    if (!stamp_) return {};
    // The extra 1 is the header, so 2001 records stay and 2002 cause a rewrite.
    if (records_ > ALERT_LOG_MOST_ROWS + 1 || stamp_->size > ALERT_LOG_MOST_BYTES) return compact();
    return {};
}

platform::Result<void> AlertLog::compact() {
    // Whole records: a quoted line break stays within its record.
    csv::NewestRecords kept(ALERT_LOG_KEEP_ROWS, ALERT_LOG_MOST_BYTES / 2);
    // Malformed records are kept here, although read_recent_alerts skips them.
    auto keep = [&](std::string_view raw, bool) { kept.add(raw); };
    csv::RecordStream stream;
    auto read = platform::read_file_pieces(
        path_, [&](std::string_view piece) { stream.feed(piece, keep); });
    if (!read) return platform::fail(about(path_, read.error()));
    stream.finish(keep);

    const std::string content = kept.content();
    // Forgotten before the write, so that after a failure the next append counts the file again.
    stamp_.reset();
    auto written = platform::write_file_atomically(path_, content, PATIENCE);
    if (!written) return platform::fail(about(path_, written.error()));
    records_ = kept.kept() + 1;
    stamp_ = platform::file_stamp(path_);
    return {};
}

platform::Result<std::vector<AlertRecord>> read_recent_alerts(const std::filesystem::path& path,
                                                              std::size_t count) {
    std::vector<AlertRecord> recent;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return recent;
    std::deque<AlertRecord> newest;
    std::vector<std::string> fields;
    bool header = true;
    auto take = [&](std::string_view raw, bool malformed) {
        // The first record is passed over as the header, whatever it holds.
        if (std::exchange(header, false) || malformed || count == 0) return;
        split_csv_fields(raw, fields);
        if (fields.size() != FIELDS) return;
        newest.push_back(
            AlertRecord{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
        // With a count of 2 and rows a, b, c, adding c pushes a out and leaves b, c.
        if (newest.size() > count) newest.pop_front();
    };
    csv::RecordStream stream;
    auto read =
        platform::read_file_pieces(path, [&](std::string_view piece) { stream.feed(piece, take); });
    if (!read) return platform::fail(about(path, read.error()));
    stream.finish(take);
    recent.assign(std::make_move_iterator(newest.begin()), std::make_move_iterator(newest.end()));
    return recent;
}

}  // namespace hostlark::alerts
