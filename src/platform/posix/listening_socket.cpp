#include "platform/listening_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/posix/fd.h"

namespace hostlark::platform {
namespace {

// Enough for the scrapes of a few Prometheus servers at once; more wait in the kernel's SYN
// queue and retry.
constexpr int BACKLOG = 16;

struct AddressListFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

std::string address_text(const std::string& host, std::uint16_t port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::uint16_t bound_port(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

}  // namespace

Result<ListeningSocket> ListeningSocket::open(const std::string& host, std::uint16_t port) {
    const std::string where = address_text(host, port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only "localhost" is looked up (in the hosts file); anything else must be an address
    // already, so that opening a port never waits on the DNS.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV | (host == "localhost" ? 0 : AI_NUMERICHOST);
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int code = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); code != 0)
        return fail(where + ": " + ::gai_strerror(code));
    const std::unique_ptr<addrinfo, AddressListFree> list(found);

    Error last("no address to listen on");
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        posix::UniqueFd fd(::socket(entry->ai_family,
                                    entry->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                    entry->ai_protocol));
        if (!fd) {
            last = posix::errno_error();
            continue;
        }
        // SO_REUSEADDR lets a restart bind while the last run's connections sit in TIME_WAIT;
        // unlike SO_REUSEPORT it still refuses a port that a live socket listens on.
        const int yes = 1;
        if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
            ::bind(fd.get(), entry->ai_addr, entry->ai_addrlen) != 0 ||
            ::listen(fd.get(), BACKLOG) != 0) {
            last = posix::errno_error();
            continue;
        }
        const std::uint16_t port_bound = bound_port(fd.get());
        if (port_bound == 0) {
            last = posix::errno_error();
            continue;
        }
        return ListeningSocket(fd.release(), port_bound);
    }
    last.text = where + ": " + last.text;
    return fail(std::move(last));
}

ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), port_(other.port_) {}

ListeningSocket& ListeningSocket::operator=(ListeningSocket&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
        port_ = other.port_;
    }
    return *this;
}

ListeningSocket::~ListeningSocket() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::intptr_t ListeningSocket::release() {
    return std::exchange(handle_, -1);
}

}  // namespace hostlark::platform
