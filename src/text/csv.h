#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace hostlark {

// A CSV field: quoted only when it holds a comma, a double quote, a CR or an LF; a quote
// inside is doubled.
void append_csv_field(std::string& out, std::string_view field);
// One record: the fields joined with commas and ended by a single LF.
std::string csv_record(std::initializer_list<std::string_view> fields);

// Reads CSV records from text held in memory: comma separator, double-quote quoting with
// doubled quotes, records ended by LF, CR or CR LF (a quoted field may hold line breaks).
// Empty lines are no records. Fields are taken as they are, bytes included; the caller checks
// field counts and UTF-8.
class CsvReader {
  public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The next record into `fields`; false at the end of the text.
    bool next(std::vector<std::string>& fields);
    // Byte range of the record just read, line ending excluded.
    std::size_t record_begin() const { return record_begin_; }
    std::size_t record_end() const { return record_end_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t record_begin_ = 0;
    std::size_t record_end_ = 0;
};

}  // namespace hostlark
