// hostlark-release-check: the release script's checks of its own output, made with the code
// an installed program reads a release with (see release_checks.h).
//
//   hostlark-release-check notes NOTES SHA256SUMS DIR
//   hostlark-release-check archive ARCHIVE KIND EXECUTABLE=PATH [NAME=PATH]...
//
// KIND is elf-x86_64 or pe-x86_64; the entries are given in the archive's order, the
// executable first. Exits 0 when every check passes, 1 when one fails, 2 on a usage error.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "release_check/release_checks.h"

namespace {

using hostlark::release::ExpectedEntry;

constexpr std::uint64_t MAX_TEXT = 1 << 20;

int usage() {
    std::fputs(
        "usage: hostlark-release-check notes NOTES SHA256SUMS DIR\n"
        "       hostlark-release-check archive ARCHIVE elf-x86_64|pe-x86_64 EXECUTABLE=PATH "
        "[NAME=PATH]...\n",
        stderr);
    return 2;
}

int failed(std::string_view what, const hostlark::platform::Error& error) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(what.size()), what.data(),
                 error.text.c_str());
    return 1;
}

bool entry_of(std::string_view argument, ExpectedEntry& entry) {
    const std::size_t equals = argument.find('=');
    if (equals == 0 || equals == std::string_view::npos || equals + 1 == argument.size())
        return false;
    entry = {std::string(argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
    return true;
}

int check_notes(const std::vector<std::string>& args) {
    auto notes = hostlark::platform::read_whole_file(args[0], MAX_TEXT);
    if (!notes) return failed(args[0], notes.error());
    auto sums = hostlark::platform::read_whole_file(args[1], MAX_TEXT);
    if (!sums) return failed(args[1], sums.error());
    auto report = hostlark::release::check_notes(*notes, *sums, args[2]);
    if (!report) return failed(args[0], report.error());
    for (const auto& line : *report)
        std::printf("%s\n", line.c_str());
    return 0;
}

int check_archive(const std::vector<std::string>& args) {
    const auto* kind = hostlark::release::executable_kind_named(args[1]);
    if (kind == nullptr) return usage();
    std::vector<ExpectedEntry> entries(args.size() - 2);
    for (std::size_t i = 2; i < args.size(); ++i)
        if (!entry_of(args[i], entries[i - 2])) return usage();
    const ExpectedEntry executable = entries.front();
    entries.erase(entries.begin());
    if (auto checked = hostlark::release::check_archive(args[0], executable, entries, *kind);
        !checked)
        return failed(args[0], checked.error());
    std::printf("%s: %zu entries, read alike by the own reader and libzip; %s is %s\n",
                args[0].c_str(), entries.size() + 1, executable.name.c_str(), kind->description);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "notes" && args.size() == 3) return check_notes(args);
    if (command == "archive" && args.size() >= 3) return check_archive(args);
    return usage();
}
