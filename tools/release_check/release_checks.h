#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "update/executable_format.h"

// The checks a release makes of its own files before anything is published, with the code an
// installed program reads them with: the checksum-line finder the update takes a digest from,
// the program's own ZIP reader, libzip behind the platform's archive reader, and the update's
// extraction and executable check.
namespace hostlark::release {

// One line of SHA256SUMS as sha256sum writes it: the digest in lowercase and the file's name.
struct SumLine {
    std::string digest;
    std::string name;
    friend bool operator==(const SumLine&, const SumLine&) = default;
};

// Reads SHA256SUMS strictly: every line 64 lowercase hexadecimal digits, two spaces and a
// plain file name, each name once, at least one line.
platform::Result<std::vector<SumLine>> parse_sums(std::string_view text);

// Fails unless the notes begin with `sums` as it is; the update's checksum-line finder reads
// from the notes, for every file, the digest SHA256SUMS gives; the first line of the notes that
// names a file at all is its checksum line, which is what a looser, older reader takes; and
// every file in `dir` has the digest SHA256SUMS gives it. Returns one line per file.
platform::Result<std::vector<std::string>> check_notes(std::string_view notes,
                                                       std::string_view sums,
                                                       const std::filesystem::path& dir);

// A file an archive must hold: its name in the archive and the file it was packed from.
struct ExpectedEntry {
    std::string name;
    std::filesystem::path source;
};

// Fails unless `archive` holds exactly `executable` and then `others`, in that order, each
// with its source's content, both as the program's own reader and as libzip read it: packed
// from files (no data descriptor, no Zip64), as Unix files of mode 0755 for the executable and
// 0644 for the rest, the executable one of `kind`. When the executable's name is the one the
// update looks for on this system, the update's own extraction must find it too.
platform::Result<void> check_archive(const std::filesystem::path& archive,
                                     const ExpectedEntry& executable,
                                     const std::vector<ExpectedEntry>& others,
                                     const ExecutableKind& kind);

// The kinds of the release's programs by the names the release script gives them:
// "elf-x86_64" and "pe-x86_64". Nothing for another name.
const ExecutableKind* executable_kind_named(std::string_view name);

}  // namespace hostlark::release
