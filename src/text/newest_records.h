#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace hostlark::csv {

// What a bounded file keeps when it is cut down: its first record (the header) and as many of
// its newest records as fit both a count and a byte bound (the first record's bytes counted),
// each ended by one LF. Records are handed over one by one as a stream reads them, so that a
// file that has grown large never has to fit in memory.
class NewestRecords {
  public:
    NewestRecords(std::size_t most_rows, std::uint64_t most_bytes)
        : most_rows_(most_rows), most_bytes_(most_bytes) {}

    void add(std::string_view raw);
    // Every record handed over, the first included.
    std::size_t seen() const { return seen_; }
    // The records after the first that are kept.
    std::size_t kept() const { return newest_.size(); }
    // The first record and the kept ones, in file order.
    std::string content() const;

  private:
    std::size_t most_rows_;
    std::uint64_t most_bytes_;
    std::string first_;
    std::deque<std::string> newest_;
    std::uint64_t newest_bytes_ = 0;
    std::size_t seen_ = 0;
};

}  // namespace hostlark::csv
