#include "metrics/metrics_server.h"

#include <microhttpd.h>

#include <mutex>
#include <new>
#include <utility>

#include "metrics/exposition.h"
#include "platform/listening_socket.h"
#include "platform/thread.h"

namespace hostlark::metrics {

struct MetricsServer::Running {
    std::uint16_t port = 0;
    std::mutex mutex;
    std::shared_ptr<const std::string> exposition;
    MHD_Daemon* daemon = nullptr;

    Running() = default;
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() {
        if (daemon != nullptr) MHD_stop_daemon(daemon);
    }

    std::shared_ptr<const std::string> current() {
        const std::lock_guard lock(mutex);
        return exposition;
    }
};

namespace {

// A few Prometheus servers and a curious browser; past this MHD refuses the connection.
constexpr unsigned CONNECTION_LIMIT = 64;
// A connection that says nothing for this long is closed; Prometheus opens a new one for its
// next scrape.
constexpr unsigned IDLE_TIMEOUT_S = 15;

// NUL-terminated, as MHD takes header values.
constexpr char EXPOSITION_TYPE[] = "text/plain; version=0.0.4; charset=utf-8";
static_assert(std::string_view(EXPOSITION_TYPE) == EXPOSITION_CONTENT_TYPE);

constexpr std::string_view NOT_FOUND = "not found: hostlark serves /metrics only\n";
constexpr std::string_view NOT_ALLOWED = "method not allowed: /metrics answers GET and HEAD\n";

MHD_Result queue_refusal(MHD_Connection* connection, unsigned status, std::string_view body) {
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_PERSISTENT);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

void release_exposition(void* held) {
    delete static_cast<std::shared_ptr<const std::string>*>(held);
}

MHD_Result answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t*, void**) {
    // MHD hands the path without its query, so "/metrics?x=1" is /metrics too.
    if (std::string_view(url) != "/metrics")
        return queue_refusal(connection, MHD_HTTP_NOT_FOUND, NOT_FOUND);
    const std::string_view verb(method);
    // MHD sends a HEAD request's headers alone, Content-Length included.
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
        return queue_refusal(connection, MHD_HTTP_METHOD_NOT_ALLOWED, NOT_ALLOWED);

    // The response keeps the text it was made from alive until MHD has sent it, whatever
    // publish() does meanwhile; the text itself is never copied.
    auto* held = new (std::nothrow)
        std::shared_ptr<const std::string>(static_cast<MetricsServer::Running*>(cls)->current());
    if (held == nullptr) return MHD_NO;
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        (*held)->size(), const_cast<char*>((*held)->data()), &release_exposition, held);
    if (response == nullptr) {
        delete held;
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, EXPOSITION_TYPE);
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued;
}

}  // namespace

platform::Result<MetricsServer> MetricsServer::start(const ListenAddress& address,
                                                     std::string exposition) {
    // A scraper that hangs up mid-answer must cost a failed send, not the process: MHD sends
    // with MSG_NOSIGNAL where the system has it and changes no signal disposition of ours.
    if (MHD_is_feature_supported(MHD_FEATURE_AUTOSUPPRESS_SIGPIPE) != MHD_YES)
        return platform::fail(
            "the HTTP server library cannot keep a scraper that hangs up "
            "from raising SIGPIPE");
    auto socket = platform::ListeningSocket::open(address.host, address.port);
    if (!socket) return platform::fail(std::move(socket.error()));

    auto running = std::make_unique<Running>();
    running->port = socket->port();
    running->exposition = std::make_shared<const std::string>(std::move(exposition));
    // MHD's thread inherits the signal mask of the thread that starts it: started from one of
    // the platform's threads, it never takes a signal that belongs to the UI thread. From the
    // call on MHD owns the socket, and closes it when it stops or fails to start.
    MHD_Daemon* daemon = nullptr;
    auto starter = platform::start_thread([&] {
        daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_USE_ITC, 0,
                                  nullptr, nullptr, &answer, running.get(),
                                  MHD_OPTION_LISTEN_SOCKET, static_cast<int>(socket->release()),
                                  MHD_OPTION_CONNECTION_LIMIT, CONNECTION_LIMIT,
                                  MHD_OPTION_CONNECTION_TIMEOUT, IDLE_TIMEOUT_S, MHD_OPTION_END);
    });
    if (!starter) return platform::fail("cannot start the metrics server's thread");
    starter->join();
    if (daemon == nullptr) return platform::fail("the HTTP server library did not start");
    running->daemon = daemon;
    return MetricsServer(std::move(running));
}

MetricsServer::MetricsServer(std::unique_ptr<Running> running) : running_(std::move(running)) {}
MetricsServer::MetricsServer(MetricsServer&& other) noexcept = default;
MetricsServer& MetricsServer::operator=(MetricsServer&& other) noexcept = default;
MetricsServer::~MetricsServer() = default;

void MetricsServer::publish(std::string exposition) {
    if (!running_) return;
    auto text = std::make_shared<const std::string>(std::move(exposition));
    // Declared after `text`, the lock is let go before the old text is freed.
    const std::lock_guard lock(running_->mutex);
    running_->exposition.swap(text);
}

std::uint16_t MetricsServer::port() const {
    return running_ ? running_->port : 0;
}

}  // namespace hostlark::metrics
