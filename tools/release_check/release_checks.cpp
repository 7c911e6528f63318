/*
 * Checks a finished release for agreement with itself and with the files it was packed from.
 * check_notes parses SHA256SUMS and then holds the notes and the files in a folder to the digests
 * listed there. check_archive loads the source files, reads the archive through two separate
 * readers and compares both results with the sources, before it looks at the executable's head
 * and, where the name fits, runs the update's own extraction. Sources, expected entries and both
 * readers' results share one order, so an index means the same entry in all of them. The first
 * check that fails ends the run with its error text.
 */
#include "release_check/release_checks.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/zip_archive.h"
#include "platform/zip_entry_kind.h"
#include "platform/zip_reader.h"
#include "update/asset.h"
#include "update/extract.h"
#include "update/release.h"

namespace hostlark::release {
namespace {

// A SHA-256 digest is 32 bytes, written as two hex digits each.
constexpr std::size_t DIGEST_LENGTH = 64;
// Release files are a few megabytes; this only keeps a wrong path from reading a disk.
constexpr std::uint64_t MAX_FILE = std::uint64_t{1} << 30;
// Flag bit 3: sizes and CRC after the data, as a writer that cannot seek (a pipe) leaves them.
constexpr std::uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;
// The zip format's number for Unix as the system an entry was made on; it gives the upper half of
// the external attributes their meaning as a Unix mode.
constexpr std::uint8_t SYSTEM_UNIX = 3;
// Octal as in st_mode: 0100000 marks a regular file, the low digits are its permissions.
constexpr std::uint32_t MODE_EXECUTABLE = 0100755;
constexpr std::uint32_t MODE_FILE = 0100644;

// Upper case is refused because digests are compared as plain strings later on. Empty text passes,
// so a caller has to check the length itself.
bool is_lower_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The lines are views into the text, which must outlive them. A final line break adds no empty
// line: "a\nb\n" gives "a" and "b". A carriage return stays part of its line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

platform::Result<std::string> read_all(const std::filesystem::path& path) {
    return platform::read_whole_file(path, MAX_FILE);
}

std::string in_archive(const std::string& name, std::string_view reader) {
    return name + " (" + std::string(reader) + ")";
}

// An open entry's bytes, from either reader.
template <class Entry>
platform::Result<std::string> whole_entry(Entry& entry, const std::string& where) {
    std::string content;
    // A read that fails midway drops the pieces gathered so far, so a caller gets the whole
    // content or an error.
    if (auto read = entry.read([&](std::string_view piece) -> platform::Result<void> {
            content += piece;
            return {};
        });
        !read)
        return platform::fail(where + ": " + read.error().text);
    return content;
}

// The whole archive as the program's own reader sees it, entry by entry.
platform::Result<std::vector<std::string>> read_with_own_reader(
    const std::filesystem::path& archive, const std::vector<ExpectedEntry>& expected) {
    auto reader = platform::ZipReader::open(archive);
    if (!reader) return platform::fail("own reader: " + reader.error().text);
    const auto& entries = reader->entries();
    // Equal counts come first: the loop below indexes the expected entries by the archive's
    // positions.
    if (entries.size() != expected.size())
        return platform::fail("own reader: " + std::to_string(entries.size()) +
                              " entries, expected " + std::to_string(expected.size()));
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& info = entries[i];
        const auto& want = expected[i];
        const std::string where = in_archive(want.name, "own reader");
        if (info.name != want.name)
            return platform::fail("own reader: entry " + std::to_string(i + 1) + " is " +
                                  info.name + ", expected " + want.name);
        if (info.flags & FLAG_DATA_DESCRIPTOR)
            return platform::fail(where + " has a data descriptor: it was packed from a stream");
        // Position alone decides the mode, so the executable has to be the first expected entry.
        const std::uint32_t mode = i == 0 ? MODE_EXECUTABLE : MODE_FILE;
        // The upper 16 bits hold the Unix mode and must match exactly: 0100755 is 0x81ED, so the
        // attributes must read 0x81ED in their upper half, while the lower half is ignored. A mode
        // of 0100775 fails.
        if (info.made_by_system != SYSTEM_UNIX || info.external_attributes >> 16 != mode)
            return platform::fail(where + " is not a Unix file of the mode the release gives");
        if (!platform::zip_entry_is_regular_file(info.name, info.made_by_system,
                                                 info.external_attributes))
            return platform::fail(where + " is not a regular file");
        auto entry = reader->open_entry(i);
        if (!entry) return platform::fail(where + ": " + entry.error().text);
        auto content = whole_entry(*entry, where);
        if (!content) return platform::fail(content.error());
        contents.push_back(std::move(*content));
    }
    return contents;
}

// The same through the platform's archive reader, which is libzip on POSIX.
platform::Result<std::vector<std::string>> read_with_libzip(
    const std::filesystem::path& archive, const std::vector<ExpectedEntry>& expected) {
    // Messages say "libzip" whichever library ZipArchive uses on this platform.
    auto zip = platform::ZipArchive::open(archive);
    if (!zip) return platform::fail("libzip: " + zip.error().text);
    if (zip->entry_count() != expected.size())
        return platform::fail("libzip: " + std::to_string(zip->entry_count()) +
                              " entries, expected " + std::to_string(expected.size()));
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string where = in_archive(expected[i].name, "libzip");
        auto entry = zip->open_entry(i);
        if (!entry) return platform::fail(where + ": " + entry.error().text);
        // Names are compared by position, so the same files in another order fail here.
        if (entry->name() != expected[i].name)
            return platform::fail("libzip: entry " + std::to_string(i + 1) + " is " +
                                  entry->name() + ", expected " + expected[i].name);
        if (!entry->is_regular_file()) return platform::fail(where + " is not a regular file");
        auto content = whole_entry(*entry, where);
        if (!content) return platform::fail(content.error());
        contents.push_back(std::move(*content));
    }
    return contents;
}

// What the update itself does with the archive on this system: extract the program and check
// that it would start here.
platform::Result<void> extract_as_the_update_does(const std::filesystem::path& archive,
                                                  const std::string& expected_content) {
    auto work =
        platform::create_private_directory(platform::temp_directory(), "hostlark-release-check-");
    if (!work) return platform::fail(work.error());
    // The steps run in a lambda called on the spot, so that each early return still reaches the
    // removal of the work folder below.
    auto checked = [&]() -> platform::Result<void> {
        auto extracted = extract_executable(archive, *work, MAX_FILE);
        if (!extracted) return platform::fail("update extraction: " + extracted.error().text);
        if (auto native = check_native_executable(*extracted, EXECUTABLE_NAME); !native)
            return platform::fail("update extraction: " + native.error().text);
        auto content = read_all(*extracted);
        if (!content) return platform::fail(content.error());
        // Compared with the source file's bytes, not with what either reader returned.
        if (*content != expected_content)
            return platform::fail("update extraction: the program differs from the one packed");
        return {};
    }();
    // A folder that cannot be removed does not change the outcome of the check.
    std::error_code ignored;
    std::filesystem::remove_all(*work, ignored);
    return checked;
}

}  // namespace

platform::Result<std::vector<SumLine>> parse_sums(std::string_view text) {
    // The closing line break matters to check_notes, which looks for this text at the start of the
    // notes: without it, a last name "app.zip" would also match notes that go on as "app.zip.sig".
    if (text.empty() || !text.ends_with('\n'))
        return platform::fail("SHA256SUMS is empty or does not end with a line break");
    std::vector<SumLine> sums;
    std::set<std::string, std::less<>> names;
    for (std::string_view line : lines_of(text)) {
        const std::string shown = "SHA256SUMS line \"" + std::string(line) + "\"";
        // The shortest line is 64 digits, two spaces and one character of name, 67 in all. The
        // length is tested first because substr throws when it starts past the end. A blank line
        // fails here too.
        if (line.size() < DIGEST_LENGTH + 3 || !is_lower_hex(line.substr(0, DIGEST_LENGTH)) ||
            line.substr(DIGEST_LENGTH, 2) != "  ")
            return platform::fail(shown + " is not a digest, two spaces and a name");
        const std::string_view name = line.substr(DIGEST_LENGTH + 2);
        // The name is later joined to a folder, so separators and a leading dot, and with it "..",
        // are refused. The carriage return catches a file with Windows line ends.
        if (name.find_first_of("/\\ \t\r*") != std::string_view::npos || name.starts_with('.'))
            return platform::fail(shown + " does not name a plain file");
        // emplace reports false for a name already in the set, even when the digest is the same.
        if (!names.emplace(name).second) return platform::fail(shown + " names a file again");
        sums.push_back({std::string(line.substr(0, DIGEST_LENGTH)), std::string(name)});
    }
    return sums;
}

platform::Result<std::vector<std::string>> check_notes(std::string_view notes,
                                                       std::string_view sums,
                                                       const std::filesystem::path& dir) {
    auto parsed = parse_sums(sums);
    if (!parsed) return platform::fail(parsed.error());
    // Compared byte for byte; the notes may go on with other text after the sums.
    if (!notes.starts_with(sums))
        return platform::fail("the release notes do not begin with SHA256SUMS as it is");
    const auto note_lines = lines_of(notes);
    std::vector<std::string> report;
    for (const auto& sum : *parsed) {
        // The lookup gets the whole notes, not just the part that repeats the sums.
        const auto found = find_asset_checksum(sum.name, notes);
        if (!found) return platform::fail("no checksum line for " + sum.name + " in the notes");
        if (*found != sum.digest)
            return platform::fail("the notes give " + sum.name + " the digest " + *found +
                                  ", SHA256SUMS " + sum.digest);
        // An older program may take the first line that names its asset; that line must be
        // the checksum line, not a signature's or a sentence's.
        const auto first = std::find_if(
            note_lines.begin(), note_lines.end(),
            [&](std::string_view line) { return line.find(sum.name) != std::string_view::npos; });
        // The search above matches a name anywhere in a line, so the order of the sums counts.
        // With "app.zip.sig" listed before "app.zip", the first line containing "app.zip" is the
        // signature's and the check fails; the other way round both pass.
        if (first == note_lines.end() || *first != sum.digest + "  " + sum.name)
            return platform::fail("the first line of the notes naming " + sum.name +
                                  " is not its checksum line");
        // Only now is the file itself read; up to here just the two texts were compared.
        auto actual = platform::sha256_file_hex(dir / sum.name);
        if (!actual) return platform::fail(sum.name + ": " + actual.error().text);
        if (*actual != sum.digest)
            return platform::fail(sum.name + " has the digest " + *actual + ", SHA256SUMS says " +
                                  sum.digest);
        report.push_back(sum.digest + "  " + sum.name + ": SHA256SUMS, notes and file agree");
    }
    return report;
}

platform::Result<void> check_archive(const std::filesystem::path& archive,
                                     const ExpectedEntry& executable,
                                     const std::vector<ExpectedEntry>& others,
                                     const ExecutableKind& kind) {
    // The executable goes to the front, where the own reader's check expects the executable mode
    // and where its source is picked up below.
    std::vector<ExpectedEntry> expected{executable};
    expected.insert(expected.end(), others.begin(), others.end());
    std::vector<std::string> sources;
    for (const auto& entry : expected) {
        auto content = read_all(entry.source);
        if (!content) return platform::fail(entry.source.string() + ": " + content.error().text);
        sources.push_back(std::move(*content));
    }
    // Both readers return one content for each expected entry or an error, so the loop below can
    // index them without checking sizes. The sources and both results are held in memory together.
    auto own = read_with_own_reader(archive, expected);
    if (!own) return platform::fail(own.error());
    auto libzip = read_with_libzip(archive, expected);
    if (!libzip) return platform::fail(libzip.error());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if ((*own)[i] != sources[i])
            return platform::fail(in_archive(expected[i].name, "own reader") + " differs from " +
                                  expected[i].source.string());
        if ((*libzip)[i] != sources[i])
            return platform::fail(in_archive(expected[i].name, "libzip") + " differs from " +
                                  expected[i].source.string());
    }
    const std::string& program = sources.front();
    // A program shorter than the head size gives a shorter head, as substr stops at the end. The
    // full size is passed beside it, since the head no longer tells it.
    const std::string_view head = std::string_view(program).substr(0, EXECUTABLE_HEAD_SIZE);
    // An empty string means that no problem was found.
    if (auto problem = executable_problem(head, program.size(), kind); !problem.empty())
        return platform::fail(executable.name + " " + problem);
    // An archive whose executable has another name than this system's program passes without the
    // extraction, for instance one packed for a different platform.
    if (executable.name == EXECUTABLE_NAME) return extract_as_the_update_does(archive, program);
    return {};
}

// The result points to a static object that the caller must not free; an unknown name gives null,
// which the command line answers with its usage text.
const ExecutableKind* executable_kind_named(std::string_view name) {
    // 62 is the machine number of x86-64 in an ELF header, 0x8664 the one in a PE header.
    static const ExecutableKind elf{ExecutableFormat::Elf, "an ELF executable for x86-64", 62};
    static const ExecutableKind pe{ExecutableFormat::Pe, "a Windows executable for x86-64", 0, 0,
                                   0x8664};
    if (name == "elf-x86_64") return &elf;
    if (name == "pe-x86_64") return &pe;
    return nullptr;
}

}  // namespace hostlark::release
