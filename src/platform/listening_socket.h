#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace hostlark::platform {

// A TCP socket bound to one local address and listening, closed when the object goes. A port
// that another socket listens on is refused (no port sharing), while one that only old
// connections of an earlier run still wait on is taken, so that a restart finds its port.
// Windows has no use for one: opening fails there.
class ListeningSocket {
  public:
    // `host` is an IPv4 or IPv6 address, or "localhost", the first of whose addresses that
    // binds is taken; port 0 takes a free port. A failure names the address and the system's
    // reason ("127.0.0.1:9273: Address already in use").
    static Result<ListeningSocket> open(const std::string& host, std::uint16_t port);

    ListeningSocket(ListeningSocket&& other) noexcept;
    ListeningSocket& operator=(ListeningSocket&& other) noexcept;
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    ~ListeningSocket();

    // The port it listens on, the one the system chose for port 0.
    std::uint16_t port() const { return port_; }
    // Hands the socket (a file descriptor on POSIX) to a new owner; this object no longer
    // closes it.
    std::intptr_t release();

  private:
    ListeningSocket(std::intptr_t handle, std::uint16_t port) : handle_(handle), port_(port) {}
    std::intptr_t handle_;
    std::uint16_t port_;
};

}  // namespace hostlark::platform
