/*
 * Checks both directions between a listen address's text and its host and port. A table of texts
 * goes through parse_listen_address, which yields an empty optional for a refused text, and a few
 * values go through listen_address_text. Brackets exist only in the text: parsing drops them from
 * the host and printing puts them back. The text need not survive a round trip, since ":9273"
 * parses to the host 127.0.0.1.
 */
#include "model/listen_address.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace hostlark {
namespace {

TEST(ListenAddress, LiteralAddressesLocalhostOrLoopbackWithAPort) {
    struct Case {
        const char* text;
        // Empty means the text must be refused.
        std::optional<ListenAddress> expected;
    };
    // An accepted host keeps its spelling: 2001:db8:0:0:0:0:0:1 is not shortened to 2001:db8::1.
    // In 1:2:3:4:5:6:7::8 eight groups are already written, leaving none for the "::" to stand
    // for.
    const Case cases[] = {
        {"127.0.0.1:9273", ListenAddress{"127.0.0.1", 9273}},
        {":9273", ListenAddress{"127.0.0.1", 9273}},
        {"0.0.0.0:80", ListenAddress{"0.0.0.0", 80}},
        {"192.168.10.254:65535", ListenAddress{"192.168.10.254", 65535}},
        {"localhost:1", ListenAddress{"localhost", 1}},
        {"[::1]:9273", ListenAddress{"::1", 9273}},
        {"[::]:9273", ListenAddress{"::", 9273}},
        {"[fe80::1:2]:9273", ListenAddress{"fe80::1:2", 9273}},
        {"[2001:db8:0:0:0:0:0:1]:9273", ListenAddress{"2001:db8:0:0:0:0:0:1", 9273}},
        {"[::ffff:192.0.2.1]:9273", ListenAddress{"::ffff:192.0.2.1", 9273}},
        {"[1::]:9273", ListenAddress{"1::", 9273}},
        // No port, a port out of range or not a plain decimal.
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:+80", std::nullopt},
        {"127.0.0.1:080", std::nullopt},
        {"127.0.0.1: 80", std::nullopt},
        {"9273", std::nullopt},
        {"", std::nullopt},
        // Hosts that are no literal address, or malformed ones.
        {"example.com:9273", std::nullopt},
        {"LOCALHOST:9273", std::nullopt},
        {"256.0.0.1:9273", std::nullopt},
        {"1.2.3:9273", std::nullopt},
        {"1.2.3.4.5:9273", std::nullopt},
        {"01.2.3.4:9273", std::nullopt},
        {" 127.0.0.1:9273", std::nullopt},
        {"::1:9273", std::nullopt},
        {"[::1:9273", std::nullopt},
        {"[]:9273", std::nullopt},
        {"[1:::2]:9273", std::nullopt},
        {"[1::2::3]:9273", std::nullopt},
        {"[12345::1]:9273", std::nullopt},
        {"[1:2:3:4:5:6:7]:9273", std::nullopt},
        {"[1:2:3:4:5:6:7:8:9]:9273", std::nullopt},
        {"[1:2:3:4:5:6:7::8]:9273", std::nullopt},
        {"[fe80::1%eth0]:9273", std::nullopt},
        {"[::1.2.3.4:5]:9273", std::nullopt},
        {"[192.0.2.1]:9273", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = parse_listen_address(text);
        // ASSERT ends the test at the first mismatch, so *parsed below is never read when empty;
        // later cases then do not run.
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(*parsed, *expected) << text;
        }
    }
}

TEST(ListenAddress, TextPutsAnIpv6AddressInBrackets) {
    EXPECT_EQ(listen_address_text({"127.0.0.1", 9273}), "127.0.0.1:9273");
    // Without brackets this would read ::1:80, itself a valid IPv6 address.
    EXPECT_EQ(listen_address_text({"::1", 80}), "[::1]:80");
    EXPECT_EQ(listen_address_text({"localhost", 1}), "localhost:1");
}

}  // namespace
}  // namespace hostlark
