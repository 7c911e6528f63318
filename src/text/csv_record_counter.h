#pragma once

#include <cstddef>
#include <string_view>

namespace hostlark {

// Counts CSV records exactly as CsvReader splits them, fed in pieces of any size, so that a
// file can be counted without holding it or copying its fields.
class CsvRecordCounter {
  public:
    void feed(std::string_view bytes);
    // The count, the record still open at the end included.
    std::size_t finish() const { return count_ + (in_record_ ? 1 : 0); }

  private:
    std::size_t count_ = 0;
    bool in_record_ = false;
    bool in_quotes_ = false;
    bool quote_pending_ = false;  // a quote inside quotes: doubled, or the closing one
    bool at_field_start_ = false;
};

}  // namespace hostlark
