#include "metrics/metrics_server.h"

#include <utility>

namespace hostlark::metrics {

// Debian builds neither libmicrohttpd nor cpp-httplib for Windows: the metrics file is the way
// there, and a configured endpoint says so instead of serving.
struct MetricsServer::Running {};

platform::Result<MetricsServer> MetricsServer::start(const ListenAddress&, std::string) {
    return platform::fail(std::string(NO_ENDPOINT_ON_WINDOWS));
}

MetricsServer::MetricsServer(std::unique_ptr<Running> running) : running_(std::move(running)) {}
MetricsServer::MetricsServer(MetricsServer&& other) noexcept = default;
MetricsServer& MetricsServer::operator=(MetricsServer&& other) noexcept = default;
MetricsServer::~MetricsServer() = default;

void MetricsServer::publish(std::string) {}

std::uint16_t MetricsServer::port() const {
    return 0;
}

}  // namespace hostlark::metrics
