// The text module decodes UTF-8 and measures widths without utf8proc at run time (its width
// table is generated from utf8proc at build time). These tests hold both to utf8proc itself.
#include <utf8proc.h>

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace hostlark {
namespace {

TEST(Utf8proc, WidthOfEveryCodePointAgrees) {
    int mismatches = 0;
    for (std::int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
        const int expected = control ? -1 : utf8proc_charwidth(cp);
        if (code_point_width(cp) != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << cp << ": " << code_point_width(cp)
                          << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(code_point_width(0x110000), -1);
    EXPECT_EQ(code_point_width(-1), -1);
}

// Every lead byte followed by every pair of bytes, plus a fourth byte from each interesting
// class, cut at every length: the decoder accepts and refuses exactly what utf8proc does.
TEST(Utf8proc, DecoderAgreesOnEverySequence) {
    const unsigned char fourth_bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                          0xA0, 0xBF, 0xC0, 0xE0, 0xF4, 0xFF};
    int mismatches = 0;
    std::string bytes(4, '\0');
    for (int lead = 0; lead < 256; ++lead) {
        for (int second = 0; second < 256; ++second) {
            for (int third = 0; third < 256; ++third) {
                for (unsigned char fourth : fourth_bytes) {
                    bytes[0] = static_cast<char>(lead);
                    bytes[1] = static_cast<char>(second);
                    bytes[2] = static_cast<char>(third);
                    bytes[3] = static_cast<char>(fourth);
                    for (std::size_t len = 1; len <= 4; ++len) {
                        utf8proc_int32_t cp = -1;
                        auto n = utf8proc_iterate(
                            reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                            static_cast<utf8proc_ssize_t>(len), &cp);
                        const DecodedChar expected =
                            n > 0 ? DecodedChar{cp, static_cast<std::size_t>(n)} : DecodedChar{};
                        const DecodedChar got = decode_utf8(std::string_view(bytes.data(), len), 0);
                        if ((got.code_point != expected.code_point ||
                             got.length != expected.length) &&
                            ++mismatches <= 10)
                            ADD_FAILURE() << std::hex << lead << " " << second << " " << third
                                          << " " << int(fourth) << " cut at " << len;
                    }
                    if (lead < 0xF0) break;  // the fourth byte matters only after F0 to F4
                }
                if (lead < 0xE0) break;  // the third byte matters only after E0 to F4
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace hostlark
