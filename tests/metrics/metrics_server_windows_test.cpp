#include "metrics/metrics_server.h"

#include <gtest/gtest.h>

namespace hostlark::metrics {
namespace {

// No HTTP server library for Windows: a configured endpoint says what to use instead.
TEST(MetricsServer, IsNotAvailableOnWindowsAndSaysToUseTheFile) {
    const auto server = MetricsServer::start(ListenAddress{"127.0.0.1", 0}, "m 1\n");
    ASSERT_FALSE(server);
    EXPECT_EQ(server.error().text, "metrics_listen is not available on Windows; use metrics_file");
}

}  // namespace
}  // namespace hostlark::metrics
