// The WinHTTP client against local addresses (see https_servers.py). No certificate of a test
// CA is trusted here, so what is checked is what holds without one: an unverified server is
// refused, only https is spoken, and every failure, the time-out and a stop end the request
// with a text that says which.
#include "platform/https.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "update/https_client.h"

namespace hostlark::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string address(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class HttpsRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (address("HOSTLARK_TEST_TLS_URL").empty())
            GTEST_SKIP() << "run through tests/windows/https_servers.py";
    }
};

struct Outcome {
    platform::Result<void> result;
    std::string body;
};

Outcome fetch(const std::string& url, std::chrono::milliseconds timeout = 20s,
              StopFlag stop = nullptr) {
    Outcome outcome;
    HttpsRequest request{url, "hostlark-test", timeout, 5, std::nullopt, std::move(stop)};
    outcome.result = https_request(request, [&](std::string_view piece) -> Result<void> {
        outcome.body.append(piece);
        return Result<void>{};
    });
    return outcome;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The server's certificate comes from a CA nobody trusts: the TLS handshake fails, so no
// request ever reaches the server and no byte reaches the sink.
TEST_F(HttpsRequestTest, AnUntrustedCertificateIsRefused) {
    auto outcome = fetch(address("HOSTLARK_TEST_TLS_URL") + "/ok");
    ASSERT_FALSE(outcome.result);
    // wine's TLS layer reports the refusal as a failed handshake, Windows as an untrusted CA.
    EXPECT_TRUE(contains(outcome.result.error().text, "secure connection failed") ||
                contains(outcome.result.error().text, "certificate"))
        << outcome.result.error().text;
    EXPECT_EQ(outcome.body, "");
    const fs::path log = fs::path(address("HOSTLARK_TEST_SERVER_DIR")) / "requests.log";
    EXPECT_FALSE(fs::exists(log)) << hostlark::testing::read_file(log);
}

// Anything but https is turned down before a connection is made: the plain-http address of a
// listening server says so rather than failing at its TLS.
TEST_F(HttpsRequestTest, OnlyHttpsAddressesAreFetched) {
    const std::string tls = address("HOSTLARK_TEST_TLS_URL");
    struct Case {
        std::string url;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"http" + tls.substr(5) + "/ok", "only https addresses are fetched"},
             {"http://127.0.0.1:1/", "only https addresses are fetched"},
             {"not an address", "not a valid address"},
             {"", "not a valid address"},
         }) {
        auto outcome = fetch(c.url);
        ASSERT_FALSE(outcome.result) << c.url;
        EXPECT_TRUE(contains(outcome.result.error().text, c.error))
            << c.url << ": " << outcome.result.error().text;
    }
    EXPECT_FALSE(fs::exists(fs::path(address("HOSTLARK_TEST_SERVER_DIR")) / "requests.log"));
}

TEST_F(HttpsRequestTest, NothingListeningIsAFailure) {
    auto outcome = fetch(address("HOSTLARK_TEST_CLOSED_URL") + "/");
    ASSERT_FALSE(outcome.result);
    EXPECT_TRUE(contains(outcome.result.error().text, "could not connect"))
        << outcome.result.error().text;
}

// A server that takes the connection and never answers is given the time-out for the whole
// exchange, and then the request fails saying so (wine's WinHTTP would wait in the TLS
// handshake for ever: the caller no longer waits with it).
TEST_F(HttpsRequestTest, ASilentServerRunsIntoTheTimeOut) {
    auto outcome = fetch(address("HOSTLARK_TEST_SILENT_URL") + "/", 1500ms);
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error().text, "timed out after 1500 ms");
}

// The stop flag ends a request that waits on the network long before its time-out would.
TEST_F(HttpsRequestTest, TheStopFlagEndsAWaitingRequest) {
    auto stop = make_stop();
    std::thread stopper([stop] {
        std::this_thread::sleep_for(300ms);
        stop->request();
    });
    const auto started = std::chrono::steady_clock::now();
    auto outcome = fetch(address("HOSTLARK_TEST_SILENT_URL") + "/", 240s, stop);
    const auto took = std::chrono::steady_clock::now() - started;
    stopper.join();
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error().text, "the request was stopped");
    EXPECT_LT(took, 120s) << "waited for the time-out instead";
}

// Set before the start, the stop flag ends the request before anything is sent.
TEST_F(HttpsRequestTest, AStopFlagSetBeforeTheStart) {
    auto given = make_stop();
    given->request();
    auto early = fetch(address("HOSTLARK_TEST_TLS_URL") + "/ok", 20s, given);
    ASSERT_FALSE(early.result);
    EXPECT_EQ(early.result.error().text, "the request was stopped");
}

// The update module's request over it: the stop flag and the CA file of the test-endpoint
// build, which the Windows client turns down plainly.
TEST_F(HttpsRequestTest, TheUpdatesRequestOnWindows) {
    auto given = make_stop();
    given->request();
    HttpsRequest request = update_request(address("HOSTLARK_TEST_SILENT_URL") + "/",
                                          "hostlark-update", 120s, std::nullopt, given);
    auto stopped = https_get_text(request, 1024 * 1024);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().text, "the request was stopped");

    request.stop = nullptr;
    request.url = address("HOSTLARK_TEST_TLS_URL") + "/ok";
    request.extra_ca_file = "C:\\ca.pem";
    auto with_ca = https_get_text(request, 1024 * 1024);
    ASSERT_FALSE(with_ca);
    EXPECT_EQ(with_ca.error().text,
              "an extra CA file is not supported by the Windows HTTPS client");
}

}  // namespace
}  // namespace hostlark::platform
