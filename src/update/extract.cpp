/*
 * Walks the archive's entries in order and writes the first suitable one to the work folder, piece
 * by piece under a SizeLimit. Any error in opening, creating, copying or closing ends the walk at
 * once; later entries are not tried instead.
 */
#include "update/extract.h"

#include "platform/files.h"
#include "platform/zip_archive.h"
#include "update/asset.h"
#include "update/size_limit.h"

namespace hostlark {

platform::Result<std::filesystem::path> extract_executable(const std::filesystem::path& archive,
                                                           const std::filesystem::path& work_dir,
                                                           std::uint64_t max_bytes) {
    const std::string in_archive = std::string(EXECUTABLE_NAME) + " in the archive";
    auto zip = platform::ZipArchive::open(archive);
    if (!zip) return platform::fail(zip.error());
    bool special_seen = false;
    for (std::size_t i = 0; i < zip->entry_count(); ++i) {
        auto entry = zip->open_entry(i);
        if (!entry) return platform::fail(entry.error());
        if (!entry->name().ends_with(EXECUTABLE_NAME)) continue;
        if (!entry->is_regular_file()) {
            // Remembered only to choose between the two failure texts after the loop; a regular
            // entry further on still wins.
            special_seen = true;
            continue;
        }
        const auto extracted = work_dir / EXECUTABLE_NAME;
        auto file = platform::OutputFile::create(extracted);
        if (!file) return platform::fail(file.error());
        SizeLimit limit(max_bytes, in_archive);
        if (auto copied = entry->read([&](std::string_view piece) -> platform::Result<void> {
                // The piece is counted before it is written, so the one that crosses the limit
                // never reaches the file.
                if (auto taken = limit.take(piece.size()); !taken) return taken;
                return file->write(piece);
            });
            !copied)
            return platform::fail(copied.error());
        // The path is returned only once closing has succeeded, so a failure reported that late
        // still fails the extraction.
        if (auto closed = file->close(); !closed) return platform::fail(closed.error());
        return extracted;
    }
    if (special_seen) return platform::fail(in_archive + " is not a regular file");
    return platform::fail(std::string(EXECUTABLE_NAME) + " not found in archive");
}

}  // namespace hostlark
