/*
 * Drives the update code's HTTPS client, from version checks to file downloads, against a local
 * TLS server that answers by path and records the path and User-Agent of what it is asked. A test
 * sets an answer with route(), calls the client, then compares the result and often the recorded
 * requests, which tells a failure before any traffic from one after it. Failures are mostly
 * checked by their text, much of it libcurl's own. Where a transfer is stopped midway, a second
 * thread waits for a sign that it is under way before it sets the stop flag.
 */
#include "update/https_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/release_server.h"
#include "update/download.h"
#include "update/endpoint.h"
#include "update/release.h"
#include "update/release_check.h"
#include "update/release_data.h"

namespace hostlark {
namespace {

using nlohmann::json;
using Request = testing::ReleaseServer::Request;

constexpr std::uint64_t NO_LIMIT = UINT64_MAX;

struct HttpsTest : ::testing::Test {
    testing::ReleaseServer server;
    testing::TempDir dir;

    Endpoint endpoint() const { return {server.base(), server.ca_file()}; }
    // Builds a request that trusts the server's own CA and has no stop flag. Tests that end a
    // request early put a flag in its stop field before they send it.
    platform::HttpsRequest get(std::string path,
                               std::chrono::seconds timeout = std::chrono::seconds(10)) {
        return update_request(server.base() + path, "tester", timeout, server.ca_file(), nullptr);
    }
};

StopFlag stopped_already() {
    auto stop = platform::make_stop();
    stop->request();
    return stop;
}

// Release data of `size` bytes with `tag` and `depth` levels of arrays beside it.
std::string release_data(const std::string& tag, std::size_t size, int depth = 1) {
    // The object around this adds one level, so the text nests depth + 1 deep: a depth of
    // MAX_JSON_DEPTH - 1 reaches the limit exactly and MAX_JSON_DEPTH is one past it.
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    std::string text = json{{"tag_name", tag}}.dump();
    // Goes in before the closing brace. With the tag v0.2.0 and a depth of 1, the text grows from
    // 21 bytes to 37.
    text.insert(text.size() - 1, ",\"n\":" + nested + ",\"pad\":\"\"");
    // The text now ends in two quotes and a brace, so size - 2 is the place between the quotes. A
    // size of 100 adds 63 x to the 37 bytes above; a size below the bare text, such as 0, adds
    // nothing.
    if (text.size() < size) text.insert(text.size() - 2, size - text.size(), 'x');
    return text;
}

TEST_F(HttpsTest, LatestVersionIsTheTagOrNothing) {
    // The prefix takes 5 characters, so the tag is exactly MAX_TAG_LENGTH long with its v counted.
    // One more digit makes the tag that is refused.
    const std::string longest_tag = "v0.2." + std::string(MAX_TAG_LENGTH - 5, '1');
    ASSERT_EQ(release_data("v0.2.0", MAX_RELEASE_DATA).size(), MAX_RELEASE_DATA);
    struct Case {
        const char* name;
        json answer;
        std::optional<std::string> version;
    };
    // The 404 and 500 answers carry a usable tag, so they show that the status alone rules an
    // answer out.
    for (const auto& c : std::vector<Case>{
             {"tag with one v", {{"body", R"({"tag_name": "v0.2.0", "name": "x"})"}}, "0.2.0"},
             {"tag with two v", {{"body", R"({"tag_name": "vv1.0.0"})"}}, "1.0.0"},
             {"uppercase V kept", {{"body", R"({"tag_name": "V1.2.3"})"}}, "V1.2.3"},
             {"not found", {{"status", 404}, {"body", R"({"tag_name": "v9"})"}}, std::nullopt},
             {"server error", {{"status", 500}, {"body", R"({"tag_name": "v9"})"}}, std::nullopt},
             {"garbage", {{"body", "{\"tag_name\": \"v9\""}}, std::nullopt},
             {"tag not a string", {{"body", R"({"tag_name": 9})"}}, std::nullopt},
             {"no tag", {{"body", R"({"name": "v9"})"}}, std::nullopt},
             {"empty body", {{"body", ""}}, std::nullopt},
             // What the release data may cost is bounded.
             {"the largest release data",
              {{"body", release_data("v0.2.0", MAX_RELEASE_DATA, MAX_JSON_DEPTH - 1)}},
              "0.2.0"},
             {"release data past the limit",
              {{"body", release_data("v0.2.0", MAX_RELEASE_DATA + 1)}},
              std::nullopt},
             {"nested too deeply",
              {{"body", release_data("v0.2.0", 0, MAX_JSON_DEPTH)}},
              std::nullopt},
             {"the longest tag", {{"body", release_data(longest_tag, 0)}}, longest_tag.substr(1)},
             {"a tag too long", {{"body", release_data(longest_tag + "1", 0)}}, std::nullopt},
         }) {
        server.route(RELEASE_PATH, c.answer);
        EXPECT_EQ(fetch_latest_version(endpoint(), nullptr), c.version) << c.name;
    }
    // One request each, with the check's own User-Agent.
    EXPECT_EQ(server.requests(),
              std::vector<Request>(14, Request{RELEASE_PATH, "hostlark-update-check"}));
}

// No answer without verified https: these never reach the server as a request.
TEST_F(HttpsTest, OnlyVerifiedHttpsIsSpoken) {
    // The answer itself is a good one, so a missing version can only come from the connection.
    server.route(RELEASE_PATH, {{"body", R"({"tag_name": "v0.2.0"})"}});
    const std::string port = server.base().substr(server.base().rfind(':') + 1);
    struct Case {
        const char* name;
        Endpoint endpoint;
    };
    // Each case spoils one part of a working endpoint: the CA, the host name, the scheme or the
    // port.
    for (const auto& c : std::vector<Case>{
             {"certificate not vouched for", {server.base(), std::nullopt}},
             {"wrong host name in the certificate",
              {"https://localhost:" + port, server.ca_file()}},
             {"plain http", {"http://127.0.0.1:" + port, server.ca_file()}},
             {"nobody listening", {"https://127.0.0.1:1", server.ca_file()}},
         }) {
        EXPECT_EQ(fetch_latest_version(c.endpoint, nullptr), std::nullopt) << c.name;
    }
    EXPECT_TRUE(server.requests().empty());
    // The same server with its CA does answer.
    EXPECT_EQ(fetch_latest_version(endpoint(), nullptr), "0.2.0");
}

// A path /hop/N/ leads through N redirects to the asset, each lowering N by one. Five hops
// therefore cost six requests, the last for the asset itself.
TEST_F(HttpsTest, RedirectsFollowedUpToFiveInARow) {
    server.route("/asset.zip", {{"body", "archive bytes"}});
    auto five = download_file(server.base() + "/hop/5/asset.zip", dir / "five", server.ca_file(),
                              NO_LIMIT, nullptr);
    ASSERT_TRUE(five.has_value()) << five.error().text;
    EXPECT_EQ(testing::read_file(dir / "five"), "archive bytes");
    EXPECT_EQ(server.requests().size(), 6u);

    auto six = download_file(server.base() + "/hop/6/asset.zip", dir / "six", server.ca_file(),
                             NO_LIMIT, nullptr);
    ASSERT_FALSE(six.has_value());
    EXPECT_EQ(six.error().text, "Maximum (5) redirects followed");
    EXPECT_EQ(server.requests().size(), 6u + 6u);  // the sixth redirect is not taken
    // The request for /hop/1 is still sent, as the fifth redirect. Its answer would be the sixth,
    // so the asset is not asked for.
    EXPECT_EQ(server.requests().back().path, "/hop/1/asset.zip");
}

TEST_F(HttpsTest, DownloadFailuresCarryTheClientsWords) {
    const std::string port = server.base().substr(server.base().rfind(':') + 1);
    // This 404 has a body, so the empty output file checked below shows that an error page does
    // not end up in the download.
    server.route("/gone", {{"status", 404}, {"body", "not here"}});
    server.route("/broken", {{"status", 500}});
    server.route("/to-http", {{"redirect", "http://127.0.0.1:" + port + "/file"}});
    struct Case {
        const char* name;
        std::string url;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"404", server.base() + "/gone", "The requested URL returned error: 404"},
             {"500", server.base() + "/broken", "The requested URL returned error: 500"},
             {"redirect to plain http", server.base() + "/to-http",
              "Protocol \"http\" not supported or disabled in libcurl"},
             {"nobody listening", "https://127.0.0.1:1/file",
              "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server"},
         }) {
        auto result = download_file(c.url, dir / "out", server.ca_file(), NO_LIMIT, nullptr);
        ASSERT_FALSE(result.has_value()) << c.name;
        // The connect error holds a measured time, so both texts are cut where the expected one
        // has " after ". In the other cases find() gives npos and the whole texts are compared.
        EXPECT_EQ(result.error().text.substr(0, c.error.find(" after ")),
                  c.error.substr(0, c.error.find(" after ")))
            << c.name;
        EXPECT_EQ(testing::read_file(dir / "out"), "") << c.name;  // created, nothing kept
    }
}

TEST_F(HttpsTest, DownloadStreamsTheWholeBodyWithTheUpdatesUserAgent) {
    std::string big;
    // Counting upwards makes the content differ from place to place, so a piece lost, repeated or
    // out of order shows up, which a run of one letter could hide.
    for (int i = 0; big.size() < 3'000'000; ++i)
        big += std::to_string(i) + ",";
    testing::write_file(server.dir() / "big.bin", big);
    server.route("/big.bin", {{"file", "big.bin"}});
    // About a million bytes longer than the body: without truncation a tail of x would remain
    // after it.
    testing::write_file(dir / "out", std::string(4'000'000, 'x'));  // truncated first
    auto result =
        download_file(server.base() + "/big.bin", dir / "out", server.ca_file(), NO_LIMIT, nullptr);
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_TRUE(testing::read_file(dir / "out") == big);
    EXPECT_EQ(server.requests(), (std::vector<Request>{{"/big.bin", "hostlark-update"}}));
}

TEST_F(HttpsTest, DownloadIntoAnImpossiblePlaceSendsNothing) {
    server.route("/file", {{"body", "x"}});
    // The folder "no" does not exist, so the output file cannot be opened. The client has to find
    // that out before it connects, as the empty request list shows.
    auto result = download_file(server.base() + "/file", dir / "no" / "out", server.ca_file(),
                                NO_LIMIT, nullptr);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "No such file or directory");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpsTest, ReleaseRequestUsesTheUpdatesUserAgent) {
    // The extra braces around the name and URL pairs make assets an array with one object in it.
    // There is no body field, so the expected release has no checksum.
    server.route(RELEASE_PATH, {{"body", json{{"tag_name", "v0.2.0"},
                                              {"assets",
                                               {{{"name", "hostlark-linux-x86_64.zip"},
                                                 {"browser_download_url", "https://x/y.zip"}}}}}
                                             .dump()}});
    EXPECT_EQ(fetch_release("0.2.0", endpoint(), nullptr),
              (ReleaseInfo{"https://x/y.zip", std::nullopt}));
    // The same answer, but its tag is not the version asked for. The request is still made, which
    // is why three are counted at the end.
    EXPECT_EQ(fetch_release("0.1.9", endpoint(), nullptr), std::nullopt);
    server.route(RELEASE_PATH, {{"status", 500}});
    EXPECT_EQ(fetch_release("0.2.0", endpoint(), nullptr), std::nullopt);
    EXPECT_EQ(server.requests(), std::vector<Request>(3, Request{RELEASE_PATH, "hostlark-update"}));
}

TEST_F(HttpsTest, TheWholeExchangeHasATimeOut) {
    server.route("/slow", {{"hold", true}});
    auto result = https_get_text(get("/slow", std::chrono::seconds(1)), MAX_RELEASE_DATA);
    ASSERT_FALSE(result.has_value());
    // rfind from position 0 is a starts-with test; what follows the prefix holds measured values
    // and varies.
    EXPECT_EQ(result.error().text.rfind("Operation timed out after ", 0), 0u)
        << result.error().text;
}

// Quitting must not wait for the network: a set stop flag gives up a request that the
// server holds. Its time-out is an hour, so only the flag can end it.
TEST_F(HttpsTest, TheStopFlagGivesUpARequestInFlight) {
    server.route("/held", {{"hold", true}});
    auto request = get("/held", std::chrono::seconds(3600));
    request.stop = platform::make_stop();
    std::thread stopper([&] {
        // Waits until the server has the request, so that the flag meets one in flight and not one
        // yet to be sent.
        server.wait_for_requests(1);
        request.stop->request();
    });
    auto result = https_get_text(request, MAX_RELEASE_DATA);
    stopper.join();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "Operation was aborted by an application callback");
}

// A stop given while the body is under way ends a transfer that the server has stalled half
// way, with the stop's own failure, and nothing of the body arrives after it. The time-out is
// an hour, so only the stop can end it in time.
TEST_F(HttpsTest, TheStopEndsAStalledTransfer) {
    // The server stops after 50000 of the 200000 bytes, so the transfer cannot finish by itself.
    server.route("/stalled", {{"body", std::string(200000, 's')}, {"stall_after", 50000}});
    auto request = get("/stalled", std::chrono::seconds(3600));
    request.stop = platform::make_stop();
    std::mutex mutex;
    std::condition_variable arrived;
    std::size_t received = 0;
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        std::unique_lock lock(mutex);
        // The predicate also covers bytes that came before this thread began to wait, when their
        // notification has already passed.
        arrived.wait(lock, [&] { return received >= 50000; });
        // Released before the sleep, or the sink would block on the mutex if another piece came.
        lock.unlock();
        // Long enough for the transfer to be waiting on the stalled server.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        request.stop->request();
    });
    auto result =
        platform::https_request(request, [&](std::string_view piece) -> platform::Result<void> {
            std::lock_guard lock(mutex);
            received += piece.size();
            arrived.notify_all();
            return {};
        });
    stopper.join();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "Operation was aborted by an application callback");
    EXPECT_EQ(received, 50000u) << "the body went on past the stall";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60))
        << "the transfer waited for the server instead";
}

// A body past the limit fails at the first piece beyond it: nothing more is read or kept.
TEST_F(HttpsTest, TheTextBodyHasALimit) {
    const std::uint64_t limit = 100000;
    struct Case {
        const char* name;
        std::size_t body_size;
        bool read;
    };
    // The limit is inclusive: 100000 bytes pass and 100001 fail. The message names the limit and
    // not the size of the body, so both failures read alike.
    for (const auto& c : std::vector<Case>{
             {"at the limit", limit, true},
             {"one byte over", limit + 1, false},
             {"far over", 8 * 1024 * 1024, false},
         }) {
        server.route("/body", {{"body", std::string(c.body_size, 'z')}});
        auto result = https_get_text(get("/body"), limit);
        if (c.read) {
            ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().text;
            EXPECT_EQ(result->size(), c.body_size) << c.name;
        } else {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().text, "response is larger than 100000 bytes") << c.name;
        }
    }
}

TEST_F(HttpsTest, TheDownloadHasALimitAndTheStopFlag) {
    testing::write_file(dir / "asset.zip", std::string(300000, 'a'));
    // The server's directory, where {"file": ...} answers are read from.
    std::filesystem::copy_file(dir / "asset.zip", server.dir() / "asset.zip");
    server.route("/asset", {{"file", "asset.zip"}});
    const auto target = dir / "downloaded.zip";
    auto at_limit =
        download_file(server.base() + "/asset", target, server.ca_file(), 300000, nullptr);
    ASSERT_TRUE(at_limit.has_value()) << at_limit.error().text;
    EXPECT_EQ(testing::read_file(target), testing::read_file(dir / "asset.zip"));

    auto over = download_file(server.base() + "/asset", target, server.ca_file(), 299999, nullptr);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().text, "archive is larger than 299999 bytes");
    // How much was written before the failure depends on how the pieces fell, so the check is only
    // that the file did not outgrow the limit.
    EXPECT_LE(std::filesystem::file_size(target), 299999u);

    // The limit fits the file, so the flag is the only reason left to fail.
    auto stopped = download_file(server.base() + "/asset", target, server.ca_file(), 300000,
                                 stopped_already());
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().text, "Operation was aborted by an application callback");
}

TEST_F(HttpsTest, ASinkFailureEndsTheTransferWithItsError) {
    // A default libcurl build hands over at most 16 KiB at a time, so a body of this size would
    // bring more pieces if the transfer went on after the first.
    server.route("/file", {{"body", std::string(100000, 'z')}});
    int pieces = 0;
    auto result =
        platform::https_request(get("/file"), [&](std::string_view) -> platform::Result<void> {
            ++pieces;
            return platform::fail("disk full");
        });
    ASSERT_FALSE(result.has_value());
    // The sink's own text comes back, not libcurl's words for a failed write.
    EXPECT_EQ(result.error().text, "disk full");
    EXPECT_EQ(pieces, 1);
}

}  // namespace
}  // namespace hostlark
