#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

// Archives for the tests, written with libzip, each entry stored, deflated or encrypted.
namespace hostlark::testing {

enum class Packing { Stored, Deflated, Encrypted };

// Unix modes of the entries' kinds, as a Unix zip keeps them in the external attributes.
inline constexpr std::uint32_t MODE_REGULAR = 0100755;
inline constexpr std::uint32_t MODE_LINK = 0120777;
inline constexpr std::uint32_t MODE_FIFO = 0010644;

struct ZipItem {
    std::string name;
    std::string content;
    Packing packing = Packing::Deflated;
    std::uint32_t unix_mode = 0;  // 0: libzip's default attributes
};

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
    if (items.empty()) {
        // libzip writes no file for an empty archive; this is its end-of-directory record alone.
        write_file(path, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        return;
    }
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) throw std::runtime_error("zip_open failed");
    for (const auto& item : items) {
        zip_source_t* source = zip_source_buffer(zip, item.content.data(), item.content.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, item.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            throw std::runtime_error("zip_file_add failed");
        }
        const auto i = static_cast<zip_uint64_t>(index);
        const bool stored = item.packing == Packing::Stored;
        bool ok = zip_set_file_compression(zip, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
        if (item.packing == Packing::Encrypted)
            ok = ok && zip_file_set_encryption(zip, i, ZIP_EM_AES_256, "secret") == 0;
        if (item.unix_mode != 0)
            ok = ok && zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX,
                                                        item.unix_mode << 16) == 0;
        if (!ok) {
            zip_discard(zip);
            throw std::runtime_error("zip settings failed");
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("zip_close failed");
    }
}

// How an entry ended up in the archive, to show that a case tests what it says.
inline Packing packing_of(const std::filesystem::path& path, const std::string& name) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (zip == nullptr) throw std::runtime_error("zip_open failed");
    zip_stat_t st;
    zip_stat_init(&st);
    const int found = zip_stat(zip, name.c_str(), 0, &st);
    zip_discard(zip);
    if (found != 0) throw std::runtime_error("no entry " + name);
    if (st.encryption_method != ZIP_EM_NONE) return Packing::Encrypted;
    return st.comp_method == ZIP_CM_STORE ? Packing::Stored : Packing::Deflated;
}

}  // namespace hostlark::testing
