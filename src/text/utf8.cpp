/*
 * Reads and writes UTF-8 one character at a time. decode_utf8 holds the rules for what is well
 * formed, and trimming, splitting, checking and repairing walk the text through it, moving on by
 * the length it reports. An invalid sequence comes back as -1 with length 1, so it does not count
 * as white space and a walk over bad input still moves forward.
 */
#include "text/utf8.h"

#include <algorithm>
#include <iterator>

#include "text/code_point_table.h"

namespace hostlark {
namespace {

// The Unicode White_Space property: a short, fixed list.
bool is_white_space(std::int32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::int32_t decode(std::string_view text, std::size_t pos, std::size_t& len) {
    const DecodedChar c = decode_utf8(text, pos);
    len = c.length;
    return c.code_point;
}

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

// `pos` must be below text.size(): the lead byte is read before a length is checked.
DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return DecodedChar{lead, 1};
    // The well-formed sequences of Unicode's table 3-7: the second byte's range depends on the
    // lead so that overlong forms, surrogates and code points past U+10FFFF are all refused.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    std::int32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return DecodedChar{};
    }
    // Comes before the later bytes are read, so a character cut off by the end of the text is
    // refused, not read past the end.
    if (text.size() - pos < length) return DecodedChar{};
    // E0 80 AF would spell "/" in three bytes and ED A0 80 the surrogate U+D800; both fall outside
    // the second byte's range.
    if (byte(1) < low || byte(1) > high) return DecodedChar{};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return DecodedChar{};
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    return DecodedChar{cp, length};
}

// Cuts the code point into groups of six bits, lowest last: U+20AC gives E2 82 AC.
void append_utf8(std::string& out, std::int32_t cp) {
    const auto put = [&out](int byte) { out += static_cast<char>(byte); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

int code_point_width(std::int32_t cp) {
    return code_point_properties(cp).width;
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
        // Goes back to four bytes before `end` at most, the longest a character can be.
        while (start > begin && end - start < 4 &&
               is_continuation(static_cast<unsigned char>(text[start])))
            --start;
        std::size_t len = 0;
        std::int32_t cp = decode(text, start, len);
        // The character must end exactly at `end`. In a space followed by a stray 0x80, the step
        // back lands on the space, whose length of 1 stops short of the end; trimming there would
        // drop the stray byte too.
        if (start + len != end || !is_white_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t piece_start = 0;
    bool in_piece = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 0;
        const bool white = is_white_space(decode(text, pos, len));
        // A piece closes at the first white character after it, so a run of blanks adds no empty
        // pieces. The views point into `text` and last only as long as its bytes.
        if (white && in_piece) pieces.push_back(text.substr(piece_start, pos - piece_start));
        if (!white && !in_piece) piece_start = pos;
        in_piece = !white;
        pos += len;
    }
    // A piece that reaches the end has no blank after it to close it.
    if (in_piece) pieces.push_back(text.substr(piece_start));
    return pieces;
}

std::size_t first_invalid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            continue;
        }
        std::size_t len = 0;
        if (decode(text, pos, len) < 0) return pos;
        pos += len;
    }
    return text.size();
}

bool is_valid_utf8(std::string_view text) {
    return first_invalid_utf8(text) == text.size();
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
        // decode reports one byte per failure, so E2 82 with its third byte missing becomes two
        // U+FFFD marks.
        if (decode(bytes, pos, len) < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(pos, len));
        pos += len;
    }
    return out;
}

}  // namespace hostlark
