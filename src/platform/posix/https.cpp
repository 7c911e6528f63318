#include <curl/curl.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/https.h"

// libcurl initialises itself thread-safely on first use since 7.84, so no thread needs to run
// curl_global_init before the others.

namespace hostlark::platform {
namespace {

// The longest a wait for the network lasts by itself. libcurl shortens it to its own next
// deadline (the time-out among them), and a stop wakes it at once: nothing is looked at again
// on a timer.
constexpr int LONGEST_WAIT_MS = 60 * 60 * 1000;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The easy handle is taken off the multi handle again however the transfer ends.
class Attached {
  public:
    Attached(CURLM* multi, CURL* easy)
        : multi_(multi), easy_(easy), ok_(curl_multi_add_handle(multi, easy) == CURLM_OK) {}
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    ~Attached() {
        if (ok_) curl_multi_remove_handle(multi_, easy_);
    }
    bool ok() const { return ok_; }

  private:
    CURLM* multi_;
    CURL* easy_;
    bool ok_;
};

struct Transfer {
    const HttpsSink& sink;
    const StopFlag& stop;
    std::optional<Error> sink_error;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (auto taken = transfer->sink(std::string_view(data, n)); !taken) {
        transfer->sink_error = taken.error();
        return 0;  // anything but n makes libcurl abort with a write error
    }
    return n;
}

template <class Value>
bool set(CURL* easy, CURLoption option, Value value) {
    return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

}  // namespace

Result<void> https_request(const HttpsRequest& request, const HttpsSink& sink) {
    // Declared before the handles, which may still write to them while they are cleaned up.
    Transfer transfer{sink, request.stop, std::nullopt};
    char message[CURL_ERROR_SIZE] = {};
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!easy || !multi) return fail(curl_easy_strerror(CURLE_FAILED_INIT));

    CURL* h = easy.get();
    // Every setting is checked: a libcurl that cannot keep the request to verified https must
    // not send it at all.
    bool configured =
        set(h, CURLOPT_ERRORBUFFER, message) && set(h, CURLOPT_URL, request.url.c_str()) &&
        set(h, CURLOPT_PROTOCOLS_STR, "https") && set(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") &&
        set(h, CURLOPT_SSL_VERIFYPEER, 1L) && set(h, CURLOPT_SSL_VERIFYHOST, 2L) &&
        set(h, CURLOPT_FOLLOWLOCATION, 1L) &&
        set(h, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects)) &&
        set(h, CURLOPT_FAILONERROR, 1L) &&
        set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count())) &&
        set(h, CURLOPT_USERAGENT, request.user_agent.c_str()) && set(h, CURLOPT_NOSIGNAL, 1L) &&
        set(h, CURLOPT_WRITEFUNCTION, take_body) && set(h, CURLOPT_WRITEDATA, &transfer);
    // The extra CA is added to the system's roots, which stay in force through the CA path.
    if (configured && request.extra_ca_file)
        configured = set(h, CURLOPT_CAINFO, request.extra_ca_file->c_str());
    if (!configured) return fail(message[0] ? message : "the HTTPS client refused a setting");

    Attached attached(multi.get(), h);
    if (!attached.ok()) return fail(curl_easy_strerror(CURLE_FAILED_INIT));
    // The stop wakes the wait below from the thread that gives it; the watch ends before the
    // multi handle is cleaned up (it is declared after it).
    std::optional<Stop::Watch> wake_on_stop;
    if (request.stop)
        wake_on_stop.emplace(request.stop->watch([m = multi.get()] { curl_multi_wakeup(m); }));
    for (int running = 1;;) {
        if (stop_requested(request.stop))
            return fail(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));
        if (CURLMcode mc = curl_multi_perform(multi.get(), &running); mc != CURLM_OK)
            return fail(curl_multi_strerror(mc));
        if (running == 0) break;
        if (CURLMcode mc = curl_multi_poll(multi.get(), nullptr, 0, LONGEST_WAIT_MS, nullptr);
            mc != CURLM_OK)
            return fail(curl_multi_strerror(mc));
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* done = curl_multi_info_read(multi.get(), &queued)) {
        if (done->msg == CURLMSG_DONE) result = done->data.result;
    }
    if (transfer.sink_error) return fail(*transfer.sink_error);
    if (result != CURLE_OK) return fail(message[0] ? message : curl_easy_strerror(result));
    return {};
}

}  // namespace hostlark::platform
