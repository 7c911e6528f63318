#pragma once

#include <cstddef>
#include <string_view>

#include "text/csv_scanner.h"

namespace hostlark {

// Counts CSV records exactly as CsvReader splits them, fed in pieces of any size, so that a
// file can be counted without holding it or copying its fields.
class CsvRecordCounter {
  public:
    void feed(std::string_view bytes) {
        stream_.feed(bytes, [this](std::string_view, bool) { ++count_; });
    }
    // The count, the records still open at the end included.
    std::size_t finish() {
        stream_.finish([this](std::string_view, bool) { ++count_; });
        return count_;
    }

  private:
    csv::RecordStream stream_;
    std::size_t count_ = 0;
};

}  // namespace hostlark
