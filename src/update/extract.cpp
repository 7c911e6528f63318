#include "update/extract.h"

#include "platform/files.h"
#include "update/asset.h"
#include "update/zip_archive.h"

namespace hostlark {

Result<std::filesystem::path> extract_executable(const std::filesystem::path& archive,
                                                 const std::filesystem::path& work_dir) {
    auto zip = ZipArchive::open(archive);
    if (!zip) return zip.error();
    for (std::size_t i = 0; i < zip->entry_count(); ++i) {
        auto entry = zip->open_entry(i);
        if (!entry) return entry.error();
        if (!entry->name().ends_with(EXECUTABLE_NAME)) continue;
        const auto extracted = work_dir / EXECUTABLE_NAME;
        auto file = OutputFile::create(extracted);
        if (!file) return file.error();
        if (auto copied = entry->read([&](std::string_view piece) { return file->write(piece); });
            !copied)
            return copied.error();
        if (auto closed = file->close(); !closed) return closed.error();
        return extracted;
    }
    return Error{std::string(EXECUTABLE_NAME) + " not found in archive"};
}

}  // namespace hostlark
