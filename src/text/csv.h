#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "text/csv_scanner.h"

namespace hostlark {

// A CSV field: quoted only when it holds a comma, a double quote, a CR or an LF; a quote
// inside is doubled.
void append_csv_field(std::string& out, std::string_view field);
// One record: the fields joined with commas and ended by a single LF.
std::string csv_record(std::initializer_list<std::string_view> fields);

// The fields of one record as the scanner delimited it (its line breaks are quoted data).
// The strings already in `fields` are reused: a log is read record by record, and fresh
// strings for every field would cost more than the parsing.
void split_csv_fields(std::string_view record, std::vector<std::string>& fields,
                      char separator = ',');

// Reads CSV records from text held in memory: comma separator, double-quote quoting with
// doubled quotes, records ended by LF, CR or CR LF (a quoted field may hold line breaks).
// Empty lines are no records. Fields are taken as they are, bytes included; the caller checks
// field counts and UTF-8.
class CsvReader {
  public:
    // `separator` may be another byte than the comma (the semicolon or tab of spreadsheets).
    explicit CsvReader(std::string_view text, char separator = ',')
        : text_(text), separator_(separator), scanner_(separator) {}

    // The next record into `fields`; false at the end of the text.
    bool next(std::vector<std::string>& fields);
    // Byte range of the record just read, line ending excluded.
    std::size_t record_begin() const { return span_.begin; }
    std::size_t record_end() const { return span_.end; }
    // The record just read is the first line of a broken one (see csv::RecordSpan).
    bool malformed() const { return span_.malformed; }

  private:
    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
    csv::Scanner scanner_;
    csv::RecordSpan span_;
};

}  // namespace hostlark
