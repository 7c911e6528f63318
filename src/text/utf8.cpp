#include "text/utf8.h"

#include <utf8proc.h>

namespace hostlark {
namespace {

// The Unicode White_Space property: a short, fixed list.
bool is_white_space(utf8proc_int32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

utf8proc_int32_t decode(std::string_view text, std::size_t pos, std::size_t& len) {
    const DecodedChar c = decode_utf8(text, pos);
    len = c.length;
    return c.code_point;
}

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
    utf8proc_int32_t cp = -1;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                              static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
    if (n <= 0) return DecodedChar{};
    return DecodedChar{cp, static_cast<std::size_t>(n)};
}

int code_point_width(std::int32_t cp) {
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp > 0x10FFFF) return -1;
    if (cp < 0x7F) return 1;
    return utf8proc_charwidth(cp);
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 0;
        if (!is_white_space(decode(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 &&
               is_continuation(static_cast<unsigned char>(text[start])))
            --start;
        std::size_t len = 0;
        utf8proc_int32_t cp = decode(text, start, len);
        if (start + len != end || !is_white_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            continue;
        }
        std::size_t len = 0;
        if (decode(text, pos, len) < 0) return false;
        pos += len;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[pos]);
        if (c < 0x80) {
            out.push_back(bytes[pos++]);
            continue;
        }
        std::size_t len = 0;
        if (decode(bytes, pos, len) < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(pos, len));
        pos += len;
    }
    return out;
}

void pop_last_char(std::string& text) {
    if (text.empty()) return;
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           is_continuation(static_cast<unsigned char>(text[start])))
        --start;
    std::size_t len = 0;
    if (decode(text, start, len) >= 0 && start + len == text.size())
        text.erase(start);
    else
        text.pop_back();  // a stray byte goes on its own
}

}  // namespace hostlark
