#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostlark {

// Where a server listens: an address as the system's resolver takes it (an IPv4 or IPv6
// address, without brackets, or "localhost") and a port; port 0 lets the system choose one.
struct ListenAddress {
    std::string host;
    std::uint16_t port = 0;
    friend bool operator==(const ListenAddress&, const ListenAddress&) = default;
};

// What nothing before the colon means: loopback, never every interface, which only an explicit
// "0.0.0.0" or "[::]" asks for.
inline constexpr std::string_view DEFAULT_LISTEN_HOST = "127.0.0.1";

// "host:port" as the configuration's "metrics_listen" takes it: a dotted IPv4 address, an IPv6
// address in brackets ("[::1]:9273"), "localhost", or nothing (":9273"), then a port from 1 to
// 65535. Host names other than localhost are refused: a listen address that moves with the
// DNS would open the port on whatever the name comes to mean.
std::optional<ListenAddress> parse_listen_address(std::string_view text);

// The address as a URL writes it, "127.0.0.1:9273" or "[::1]:9273".
std::string listen_address_text(const ListenAddress& address);

}  // namespace hostlark
