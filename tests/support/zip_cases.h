#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/zip_archive.h"
#include "platform/zip_entry_kind.h"
#include "platform/zip_reader.h"
#include "support/test_support.h"
#include "support/zip_bytes.h"

// One table of archives that every ZIP reader of the program is run against: the program's
// own reader everywhere, and the ZipArchive of each system (libzip on POSIX, the own reader
// on Windows). Each case says what reading it gives, or each reader's words for the fault.
namespace hostlark::testing {

using platform::zip_bytes_of_memory;
using platform::zip_entry_is_regular_file;
using platform::ZipArchive;
using platform::ZipReader;

using ZipContents = std::vector<std::pair<std::string, std::string>>;

struct ZipCase {
    std::string name;
    std::string bytes;
    ZipContents contents;      // what every entry holds when the archive reads
    std::string error;         // the own reader's failure; empty: it reads
    std::string libzip_error;  // libzip's failure for the same archive
};

// Bytes that deflate can hardly shrink, so that the packed data spans several read pieces.
inline std::string noise(std::size_t size) {
    std::string out(size, '\0');
    std::uint32_t state = 12345;
    for (auto& c : out) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return out;
}

inline std::string with_byte(std::string bytes, std::size_t at, char value) {
    bytes.at(at) = value;
    return bytes;
}

inline std::vector<ZipCase> zip_cases() {
    const std::string program = "#!/bin/sh\necho new\n" + std::string(5000, '#') + "\n";
    const std::string big = noise(300000);
    const std::string one = zip_bytes({{"x", program}});
    // Local header (30 bytes) and the one-byte name come before the packed data.
    const std::size_t one_data = 31;
    const std::size_t one_end = one.size() - 22;
    std::string zip64_count = one;
    for (std::size_t at : {one_end + 8, one_end + 9, one_end + 10, one_end + 11})
        zip64_count[at] = '\xFF';

    return {
        {"stored", zip_bytes({{"a.txt", "hello", ZIP_STORED}}), {{"a.txt", "hello"}}, "", ""},
        {"deflated, larger than a read piece",
         zip_bytes({{"hostlark", big}}),
         {{"hostlark", big}},
         "",
         ""},
        // The packed data is used up long before the output is all out.
        {"deflated, far larger than its packed data",
         zip_bytes({{"zeros", std::string(4 * 65536, '\0')}}),
         {{"zeros", std::string(4 * 65536, '\0')}},
         "",
         ""},
        {"empty files",
         zip_bytes({{"stored", "", ZIP_STORED}, {"deflated", ""}}),
         {{"stored", ""}, {"deflated", ""}},
         "",
         ""},
        {"several entries with directory parts",
         zip_bytes({{"bin/", "", ZIP_STORED}, {"bin/hostlark", program}, {"doc/README", "read"}}),
         {{"bin/", ""}, {"bin/hostlark", program}, {"doc/README", "read"}},
         "",
         ""},
        {"a comment after the end record",
         zip_bytes({{"a", "b"}}, std::string(65535, 'c')),
         {{"a", "b"}},
         "",
         ""},
        {"sizes in a data descriptor",
         zip_bytes({{"a", program, ZIP_DEFLATED, 0, true}, {"b", "stored", ZIP_STORED, 0, true}}),
         {{"a", program}, {"b", "stored"}},
         "",
         ""},
        {"empty archive", zip_bytes({}), {}, "", ""},
        {"encrypted entry",
         zip_bytes({{"a", "plain"}, {"b", program, ZIP_DEFLATED, 0x0001}}),
         {},
         "entry is encrypted",
         "No password provided"},
        // libzip knows bzip2 and finds that the data is not.
        {"bzip2 method",
         zip_bytes({{"a", program, 12}}),
         {},
         "compression method 12 is not supported",
         "Compressed data invalid"},
        {"truncated archive",
         one.substr(0, one.size() / 2),
         {},
         "not a zip archive",
         "Not a zip archive"},
        {"bytes missing from the start",
         one.substr(16),
         {},
         "central directory lies outside the archive",
         "Zip archive inconsistent"},
        {"garbage",
         "<html><body>Not Found</body></html>",
         {},
         "not a zip archive",
         "Not a zip archive"},
        {"wrong CRC",
         zip_bytes({{"a", program, ZIP_DEFLATED, 0, false, 0x12345678}}),
         {},
         "CRC mismatch",
         "CRC error"},
        {"wrong CRC, stored",
         zip_bytes({{"a", program, ZIP_STORED, 0, false, 0x12345678}}),
         {},
         "CRC mismatch",
         "CRC error"},
        // libzip stops where the deflate stream does and leaves these three claims unchecked.
        {"a huge claimed size",
         zip_bytes({{"a", program, ZIP_DEFLATED, 0, false, std::nullopt, 0xFFFFFFF0}}),
         {{"a", program}},
         "entry size mismatch",
         ""},
        {"a claimed size short of the content",
         zip_bytes({{"a", program, ZIP_DEFLATED, 0, false, std::nullopt, 100}}),
         {{"a", program}},
         "entry size mismatch",
         ""},
        {"a packed size past the end",
         zip_bytes(
             {{"a", program, ZIP_DEFLATED, 0, false, std::nullopt, std::nullopt, 0x7FFFFFF0}}),
         {{"a", program}},
         "entry lies outside the archive",
         ""},
        {"a packed size that cuts the deflate stream short",
         zip_bytes({{"a", noise(5000), ZIP_DEFLATED, 0, false, std::nullopt, std::nullopt, 1000}}),
         {},
         "entry data is damaged",
         "CRC error"},
        {"damaged deflate data",
         with_byte(one, one_data, '\x07'),
         {},
         "entry data is damaged",
         "Zlib error: data error"},
        // libzip skips the local header's signature.
        {"damaged local header",
         with_byte(one, 0, 'X'),
         {{"x", program}},
         "local header is damaged",
         ""},
        {"zip64 entry count",
         zip64_count,
         {},
         "zip64 archives are not supported",
         "Zip archive inconsistent"},
    };
}

// Archives whose entries are files, directories and links, as the systems that made them say,
// and which of the entries each reader must call regular files.
struct ZipKindCase {
    std::string name;
    std::string bytes;
    std::vector<bool> regular;
};

inline std::vector<ZipKindCase> zip_kind_cases() {
    constexpr std::uint16_t UNIX = 3 << 8 | 20;
    constexpr std::uint16_t DARWIN = 19 << 8 | 20;
    constexpr std::uint16_t NTFS = 10 << 8 | 20;
    constexpr std::uint16_t DOS = 20;
    auto entry = [](std::string name, std::uint16_t made_by, std::uint32_t attributes) {
        RawEntry e{std::move(name), "content", ZIP_STORED};
        e.made_by = made_by;
        e.external_attributes = attributes;
        return e;
    };
    return {
        {"Unix: a file, a link, a FIFO, a directory",
         zip_bytes({entry("hostlark", UNIX, 0100755u << 16), entry("link", UNIX, 0120777u << 16),
                    entry("fifo", UNIX, 0010644u << 16),
                    entry("dir", UNIX, 0040755u << 16 | 0x10)}),
         {true, false, false, false}},
        {"Unix without a mode: the MS-DOS bits decide",
         zip_bytes({entry("file", UNIX, 0x20), entry("dir", UNIX, 0x10)}),
         {true, false}},
        {"macOS link", zip_bytes({entry("hostlark", DARWIN, 0120755u << 16)}), {false}},
        {"MS-DOS: a file and a directory",
         zip_bytes({entry("file", DOS, 0x20), entry("dir", DOS, 0x10)}),
         {true, false}},
        // Only Unix-like makers put a mode in the high half.
        {"NTFS with a high half", zip_bytes({entry("file", NTFS, 0120777u << 16)}), {true}},
        {"a name ending in a slash", zip_bytes({entry("bin/", UNIX, 0100644u << 16)}), {false}},
    };
}

// One entry's content, read piece by piece as the installer reads it.
template <class Entry>
platform::Result<std::string> read_whole(Entry& entry) {
    std::string content;
    auto read = entry.read([&](std::string_view piece) {
        content += piece;
        return platform::Result<void>{};
    });
    if (!read) return platform::fail(read.error());
    return content;
}

// Everything the archive holds, through the own reader.
inline platform::Result<ZipContents> read_with_zip_reader(const std::filesystem::path& path) {
    auto reader = ZipReader::open(path);
    if (!reader) return platform::fail(reader.error());
    ZipContents contents;
    for (std::size_t i = 0; i < reader->entries().size(); ++i) {
        auto entry = reader->open_entry(i);
        if (!entry) return platform::fail(entry.error());
        auto content = read_whole(*entry);
        if (!content) return platform::fail(content.error());
        contents.emplace_back(entry->info().name, std::move(*content));
    }
    return contents;
}

// Everything the archive holds, through the system's ZipArchive.
inline platform::Result<ZipContents> read_with_zip_archive(const std::filesystem::path& path) {
    auto archive = ZipArchive::open(path);
    if (!archive) return platform::fail(archive.error());
    ZipContents contents;
    for (std::size_t i = 0; i < archive->entry_count(); ++i) {
        auto entry = archive->open_entry(i);
        if (!entry) return platform::fail(entry.error());
        auto content = read_whole(*entry);
        if (!content) return platform::fail(content.error());
        contents.emplace_back(entry->name(), std::move(*content));
    }
    return contents;
}

// Which entries the own reader's central directory calls regular files.
inline platform::Result<std::vector<bool>> kinds_with_zip_reader(
    const std::filesystem::path& path) {
    auto reader = ZipReader::open(path);
    if (!reader) return platform::fail(reader.error());
    std::vector<bool> kinds;
    for (const auto& info : reader->entries())
        kinds.push_back(
            zip_entry_is_regular_file(info.name, info.made_by_system, info.external_attributes));
    return kinds;
}

// Which entries the system's ZipArchive calls regular files.
inline platform::Result<std::vector<bool>> kinds_with_zip_archive(
    const std::filesystem::path& path) {
    auto archive = ZipArchive::open(path);
    if (!archive) return platform::fail(archive.error());
    std::vector<bool> kinds;
    for (std::size_t i = 0; i < archive->entry_count(); ++i) {
        auto entry = archive->open_entry(i);
        if (!entry) return platform::fail(entry.error());
        kinds.push_back(entry->is_regular_file());
    }
    return kinds;
}

inline void check_zip_kind_cases(
    const std::function<platform::Result<std::vector<bool>>(const std::filesystem::path&)>&
        kinds_of) {
    for (const auto& c : zip_kind_cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "a.zip", c.bytes);
        auto kinds = kinds_of(dir / "a.zip");
        ASSERT_TRUE(kinds.has_value()) << kinds.error().text;
        EXPECT_EQ(*kinds, c.regular);
    }
}

// Runs every case through `read`, expecting the error `error_of` picks for the reader.
inline void check_zip_cases(
    const std::function<platform::Result<ZipContents>(const std::filesystem::path&)>& read,
    std::string ZipCase::*error_of) {
    for (const auto& c : zip_cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "a.zip", c.bytes);
        auto contents = read(dir / "a.zip");
        const std::string& error = c.*error_of;
        if (!error.empty()) {
            EXPECT_FALSE(contents.has_value());
            if (!contents.has_value()) {
                EXPECT_EQ(contents.error().text, error);
            }
        } else if (contents.has_value()) {
            EXPECT_EQ(*contents, c.contents);
        } else {
            ADD_FAILURE() << contents.error().text;
        }
    }
}

}  // namespace hostlark::testing
