/*
 * Reads a listen address from text into a host and a port, and writes one back as text. The port
 * is cut off at the last colon, then the host is judged by its form alone, without a lookup:
 * nothing, IPv6 in brackets, "localhost" or dotted IPv4. The helpers work on views into the
 * caller's text, and only an accepted host is copied into the result.
 */
#include "model/listen_address.h"

#include <cstddef>
#include <vector>

namespace hostlark {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A decimal of `most` digits at most whose value is within `limit`, without a leading zero
// (other than "0" itself), which some readers take for octal.
std::optional<unsigned> bounded_decimal(std::string_view text, std::size_t most, unsigned limit) {
    // The length is checked before the loop so that the value cannot overflow: five digits come to
    // 99999 at most.
    if (text.empty() || text.size() > most) return std::nullopt;
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

// Neighbouring separators give an empty part and an empty text gives one empty part, which the
// callers refuse. On the last part `end` is npos, and substr cuts the oversized length to what is
// left.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool is_ipv4(std::string_view text) {
    const auto parts = split(text, '.');
    if (parts.size() != 4) return false;
    for (std::string_view part : parts)
        if (!bounded_decimal(part, 3, 255)) return false;
    return true;
}

// Groups of one to four hex digits, eight of them or fewer around one "::", the last two of
// which may be written as an IPv4 address. Zone indexes ("%eth0") are not taken.
bool is_ipv6(std::string_view text) {
    const std::size_t gap = text.find("::");
    // Searching from one character on, not two, also refuses ":::", where the two pairs overlap.
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
        return false;
    std::size_t groups = 0;
    auto count_side = [&](std::string_view side, bool last_side) {
        if (side.empty()) return true;
        const auto parts = split(side, ':');
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string_view part = parts[i];
            if (last_side && i + 1 == parts.size() && part.find('.') != std::string_view::npos) {
                if (!is_ipv4(part)) return false;
                groups += 2;
                continue;
            }
            // An empty part here comes from a single colon at an edge, as in "1:" or ":1".
            if (part.empty() || part.size() > 4) return false;
            for (char c : part)
                if (!is_hex_digit(c)) return false;
            ++groups;
        }
        return true;
    };
    if (gap == std::string_view::npos) {
        if (!count_side(text, true)) return false;
        return groups == 8;
    }
    if (!count_side(text.substr(0, gap), false) || !count_side(text.substr(gap + 2), true))
        return false;
    // The "::" has to stand for at least one group, so eight written out beside it are too many.
    return groups <= 7;
}

}  // namespace

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
    // The last colon, because an IPv6 host has colons of its own. A bare "::1" is thus read as
    // host ":" and port 1, and refused for its host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto port = bounded_decimal(text.substr(colon + 1), 5, 65535);
    if (!port || *port == 0) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    ListenAddress address{std::string(DEFAULT_LISTEN_HOST), static_cast<std::uint16_t>(*port)};
    if (host.empty()) return address;
    if (host.front() == '[') {
        if (host.size() < 2 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
        if (!is_ipv6(host)) return std::nullopt;
    } else if (host != "localhost" && !is_ipv4(host)) {
        return std::nullopt;
    }
    address.host = std::string(host);
    return address;
}

std::string listen_address_text(const ListenAddress& address) {
    // Among the hosts the parser accepts only IPv6 ones hold a colon, so the brackets it took off
    // come back here.
    const bool ipv6 = address.host.find(':') != std::string::npos;
    std::string text = ipv6 ? "[" + address.host + "]" : address.host;
    return text + ":" + std::to_string(address.port);
}

}  // namespace hostlark
