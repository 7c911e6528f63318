#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/listen_address.h"
#include "platform/result.h"

namespace hostlark::metrics {

// What starting the endpoint says on Windows, where there is no HTTP server library for it.
inline constexpr std::string_view NO_ENDPOINT_ON_WINDOWS =
    "metrics_listen is not available on Windows; use metrics_file";

// The HTTP endpoint: GET (and HEAD) /metrics answer with the exposition last published, any
// other method there with 405, any other path with 404. It runs on threads of its own and
// never sees the App: the UI thread renders the text and publishes it. There is no
// authentication and no TLS; whoever reaches the port reads every host's name and group.
class MetricsServer {
  public:
    // Listens on `address` (port 0 takes a free port) and serves `exposition` until the first
    // publish(). Fails, as a value, for an address that cannot be listened on, a port in use,
    // a server that cannot start, and always on Windows.
    static platform::Result<MetricsServer> start(const ListenAddress& address,
                                                 std::string exposition);

    MetricsServer(MetricsServer&& other) noexcept;
    MetricsServer& operator=(MetricsServer&& other) noexcept;
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;
    // Stops serving: the port is closed, open connections are dropped, the threads joined.
    ~MetricsServer();

    // What scrapes get from now on; a scrape under way finishes with the text it began with.
    // Safe from any thread, and cheap: the text is moved in, never copied.
    void publish(std::string exposition);
    // The port it listens on, the one the system chose for port 0.
    std::uint16_t port() const;

    struct Running;

  private:
    explicit MetricsServer(std::unique_ptr<Running> running);
    std::unique_ptr<Running> running_;
};

}  // namespace hostlark::metrics
