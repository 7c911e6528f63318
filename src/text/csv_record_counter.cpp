#include "text/csv_record_counter.h"

#include <array>

namespace hostlark {
namespace {

// The bytes that can change the state outside quotes; all others are skipped in a tight loop.
constexpr std::array<bool, 256> SPECIAL = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {',', '"', '\n', '\r'})
        table[c] = true;
    return table;
}();

bool special(char c) {
    return SPECIAL[static_cast<unsigned char>(c)];
}

}  // namespace

void CsvRecordCounter::feed(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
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
            while (i + 1 < size && !special(bytes[i + 1]))
                ++i;
        }
    }
}

}  // namespace hostlark
