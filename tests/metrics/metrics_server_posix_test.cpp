/*
 * Starts real metrics servers on loopback and scrapes them over HTTP with libcurl, checking
 * status, headers and body. Most tests start a server with a first text on a port the system
 * picks, build the URL from the port it reports and send requests through a client that collects
 * each answer in a reply. Others cover addresses that cannot be bound, reuse of a port after a
 * stop, and publishing from a second thread during scrapes.
 */
#include "metrics/metrics_server.h"

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "metrics/exposition.h"

namespace hostlark::metrics {
namespace {

// Filled by the two curl callbacks during a request; the status stays 0 when no response came.
struct Reply {
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

// Deleter that ties the curl handle, and the connection it keeps open, to the lifetime of the
// client.
struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// A client on one connection, kept open between requests as Prometheus keeps it.
class Client {
  public:
    Client() : curl_(curl_easy_init()) {}

    // `method` as sent; HEAD asks for no body, as curl otherwise waits for one.
    Reply request(const std::string& method, const std::string& url) {
        Reply reply;
        CURL* curl = curl_.get();
        // Drops the options of the request before, or a GET after a HEAD would still ask for no
        // body. The open connection survives a reset.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // Straight to loopback, whatever proxy the environment names.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        // A server that never answers fails the test after 20 seconds instead of hanging it.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
        if (method == "HEAD")
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else if (method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Client::on_body);
        // The handle keeps this pointer to a local after the return; the reset at the start of the
        // next request clears it before it could be used.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Client::on_header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
        const CURLcode done = curl_easy_perform(curl);
        EXPECT_EQ(done, CURLE_OK) << method << " " << url << ": " << curl_easy_strerror(done);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        return reply;
    }

  private:
    // A body can arrive in several pieces, so each is appended. Returning anything but the full
    // size would make curl abort the transfer.
    static size_t on_body(char* data, size_t size, size_t count, void* reply) {
        static_cast<Reply*>(reply)->body.append(data, size * count);
        return size * count;
    }
    // Called once for each header line, the status line and the closing blank line included; those
    // have no colon and are passed over. "Content-Length: 16\r\n" is stored as "content-length"
    // with "16".
    static size_t on_header(char* data, size_t size, size_t count, void* reply) {
        const std::string line(data, size * count);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // For an empty value nothing but the line end is left: the search gives npos, which
            // plus one wraps to 0, and the whole string is erased.
            value.erase(value.find_last_not_of("\r\n") + 1);
            static_cast<Reply*>(reply)->headers[name] = value;
        }
        return size * count;
    }

    std::unique_ptr<CURL, CurlFree> curl_;
};

std::string url(const MetricsServer& server, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path;
}

// Port 0 lets the system choose a free port, so tests do not collide with each other or with a
// running service.
MetricsServer start_on_loopback(std::string text) {
    auto server = MetricsServer::start(ListenAddress{"127.0.0.1", 0}, std::move(text));
    EXPECT_TRUE(server) << server.error().text;
    return std::move(*server);
}

TEST(MetricsServer, ServesThePublishedTextOnGetAndHead) {
    MetricsServer server = start_on_loopback("first 1\n");
    ASSERT_NE(server.port(), 0);
    Client client;

    Reply got = client.request("GET", url(server, "/metrics"));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "first 1\n");
    EXPECT_EQ(got.headers["content-type"], EXPOSITION_CONTENT_TYPE);

    server.publish("second 2\nmore 3\n");
    // A query string does not change which path is served, and the text is the one published last.
    got = client.request("GET", url(server, "/metrics?anything=1"));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "second 2\nmore 3\n");

    Reply head = client.request("HEAD", url(server, "/metrics"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.headers["content-type"], EXPOSITION_CONTENT_TYPE);
    // HEAD announces the length a GET would have: 9 bytes for the first line and 7 for the second.
    EXPECT_EQ(head.headers["content-length"], "16");
}

TEST(MetricsServer, OtherPathsAreNotFoundAndOtherMethodsNotAllowed) {
    MetricsServer server = start_on_loopback("m 1\n");
    Client client;
    struct Case {
        const char* method;
        const char* path;
        long status;
    };
    // The path is judged before the method: POST to an unknown path is 404, and only /metrics
    // itself answers 405. A trailing slash or a longer name is another path.
    const Case cases[] = {
        {"GET", "/", 404},          {"GET", "/metrics/", 404},     {"GET", "/metricsx", 404},
        {"POST", "/other", 404},    {"HEAD", "/favicon.ico", 404}, {"POST", "/metrics", 405},
        {"PUT", "/metrics", 405},   {"DELETE", "/metrics", 405},   {"OPTIONS", "/metrics", 405},
        {"PATCH", "/metrics", 405},
    };
    for (const auto& [method, path, status] : cases) {
        Reply reply = client.request(method, url(server, path));
        EXPECT_EQ(reply.status, status) << method << " " << path;
        EXPECT_EQ(reply.body.find("m 1"), std::string::npos) << method << " " << path;
        if (status == 405) {
            EXPECT_EQ(reply.headers["allow"], "GET, HEAD") << method;
        }
    }
}

TEST(MetricsServer, APortInUseOrAnAddressNotHereIsAFailureValue) {
    MetricsServer server = start_on_loopback("m 1\n");
    const auto second = MetricsServer::start(ListenAddress{"127.0.0.1", server.port()}, "");
    ASSERT_FALSE(second);
    // Error codes compare by category as well as value, so the failure has to carry the generic
    // category.
    EXPECT_EQ(second.error().code, std::error_code(EADDRINUSE, std::generic_category()));
    EXPECT_NE(second.error().text.find("127.0.0.1:" + std::to_string(server.port())),
              std::string::npos)
        << second.error().text;

    // 192.0.2.1 is a documentation address no interface has; nothing is sent anywhere.
    for (const char* host : {"192.0.2.1", "999.0.0.1", "::1::"}) {
        const auto refused = MetricsServer::start(ListenAddress{host, 0}, "");
        ASSERT_FALSE(refused) << host;
        EXPECT_NE(refused.error().text.find(host), std::string::npos) << refused.error().text;
    }
    // The first server still serves.
    EXPECT_EQ(Client().request("GET", url(server, "/metrics")).body, "m 1\n");
}

// Stopping closes the port at once, an idle kept-alive connection notwithstanding: a new
// server gets the same port straight away.
TEST(MetricsServer, StoppingFreesThePort) {
    // Port and client live outside the block: the server is destroyed at its end while the client
    // still holds its connection.
    std::uint16_t port = 0;
    Client client;
    {
        MetricsServer server = start_on_loopback("m 1\n");
        port = server.port();
        EXPECT_EQ(client.request("GET", url(server, "/metrics")).status, 200);
    }
    auto again = MetricsServer::start(ListenAddress{"127.0.0.1", port}, "m 2\n");
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(client.request("GET", url(*again, "/metrics")).body, "m 2\n");
}

TEST(MetricsServer, ListensOnIpv6Loopback) {
    auto server = MetricsServer::start(ListenAddress{"::1", 0}, "six 6\n");
    // Only a machine without IPv6 loopback skips; a failure for another reason reaches the
    // assertion below.
    if (!server && (server.error().code.value() == EADDRNOTAVAIL ||
                    server.error().code.value() == EAFNOSUPPORT))
        GTEST_SKIP() << "no IPv6 loopback here: " << server.error().text;
    ASSERT_TRUE(server) << server.error().text;
    const Reply got =
        Client().request("GET", "http://[::1]:" + std::to_string(server->port()) + "/metrics");
    EXPECT_EQ(got.body, "six 6\n");
}

// Scrapes while another thread publishes: every body is one whole published text.
TEST(MetricsServer, AScrapeGetsOneWholeTextWhilePublishesGoOn) {
    // The round number stands at both ends of 64 KiB of filler whose letter changes with the
    // round, so a mix of two texts cannot equal either. Round 27 is filled with 'b'.
    auto text_of = [](int round) {
        return "round " + std::to_string(round) + "\n" + std::string(64 * 1024, 'a' + round % 26) +
               "\nend " + std::to_string(round) + "\n";
    };
    MetricsServer server = start_on_loopback(text_of(0));
    std::atomic<bool> done = false;
    std::thread publisher([&] {
        // Starts at 1, as the server already holds round 0; the upper limit ends the thread even
        // if the flag is never set.
        for (int round = 1; !done.load() && round < 100000; ++round)
            server.publish(text_of(round));
    });
    Client client;
    for (int i = 0; i < 30; ++i) {
        const Reply got = client.request("GET", url(server, "/metrics"));
        const std::size_t space = got.body.find(' ');
        const std::size_t line_end = got.body.find('\n');
        ASSERT_NE(line_end, std::string::npos);
        // The first line tells which round was served: in "round 12" the digits start after the
        // space at 5 and stop at the line end at 8. The whole expected text is rebuilt from that
        // number.
        const int round = std::stoi(got.body.substr(space + 1, line_end - space - 1));
        ASSERT_EQ(got.body, text_of(round));
    }
    // Set before the join, which would otherwise wait for the remaining rounds. The join comes
    // before the server and the flag, both used by the thread, go out of scope.
    done = true;
    publisher.join();
}

}  // namespace
}  // namespace hostlark::metrics
