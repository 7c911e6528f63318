#include "platform/listening_socket.h"

#include <utility>

namespace hostlark::platform {

// The one user of a listening socket, the metrics endpoint, has no HTTP server library on
// Windows; a socket nobody can serve would only hold the port.
Result<ListeningSocket> ListeningSocket::open(const std::string&, std::uint16_t) {
    return fail("listening sockets are not available on Windows");
}

ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), port_(other.port_) {}

ListeningSocket& ListeningSocket::operator=(ListeningSocket&& other) noexcept {
    handle_ = std::exchange(other.handle_, -1);
    port_ = other.port_;
    return *this;
}

ListeningSocket::~ListeningSocket() = default;

std::intptr_t ListeningSocket::release() {
    return std::exchange(handle_, -1);
}

}  // namespace hostlark::platform
