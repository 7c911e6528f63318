/*
 * Keeps the first record apart and the later ones in a queue whose front is dropped whenever a
 * bound is passed.
 */
#include "text/newest_records.h"

namespace hostlark::csv {

void NewestRecords::add(std::string_view raw) {
    std::string record = std::string(raw) + '\n';
    if (seen_++ == 0) {
        first_ = std::move(record);
        return;
    }
    newest_bytes_ += record.size();
    newest_.push_back(std::move(record));
    // The record just added can go too: with 10 bytes allowed, a first record of 8 leaves no room
    // for one of 3.
    while (!newest_.empty() &&
           (newest_.size() > most_rows_ || first_.size() + newest_bytes_ > most_bytes_)) {
        newest_bytes_ -= newest_.front().size();
        newest_.pop_front();
    }
}

std::string NewestRecords::content() const {
    std::string content = first_;
    content.reserve(content.size() + newest_bytes_);
    for (const std::string& record : newest_)
        content += record;
    return content;
}

}  // namespace hostlark::csv
