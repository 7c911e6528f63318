/*
 * Counts the CSV records in bytes that arrive in pieces, keeping its place between calls so that a
 * piece may end anywhere, even inside quotes. A record is counted at its line break, so a last
 * line without one is not yet counted.
 */
#include "monitor/csv_record_counter.h"

namespace hostlark {

void CsvRecordCounter::feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A quote inside quotes is judged by the next byte: a second quote is data, anything else
        // ends the quoted part.
        if (quote_pending_) {
            quote_pending_ = false;
            if (c == '"') continue;
            in_quotes_ = false;
        }
        if (in_quotes_) {
            // Line breaks inside quotes are data; only a quote can end the field.
            const auto quote = bytes.find('"', i);
            if (quote == std::string_view::npos) return;
            i = quote;
            quote_pending_ = true;
            continue;
        }
        if (c == '\n' || c == '\r') {
            // Blank lines add nothing, and CR LF counts once.
            if (in_record_) ++count_;
            in_record_ = false;
            continue;
        }
        if (!in_record_) {
            in_record_ = true;
            at_field_start_ = true;
        }
        if (c == ',') {
            at_field_start_ = true;
        } else if (c == '"' && at_field_start_) {
            in_quotes_ = true;
            at_field_start_ = false;
        } else {
            at_field_start_ = false;
        }
    }
}

}  // namespace hostlark
