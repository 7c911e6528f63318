#include "platform/https.h"

#include "platform/windows/win32.h"

// After windows.h, on which it builds.
#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace hostlark::platform {
namespace {

using Clock = std::chrono::steady_clock;
using windows::to_utf16;
using windows::to_utf8;

// The stop flag is looked at least this often while a call waits for the network.
constexpr auto POLL = std::chrono::milliseconds(50);
constexpr DWORD READ_SIZE = 65536;

class Internet {
  public:
    explicit Internet(HINTERNET handle) : handle_(handle) {}
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    ~Internet() {
        if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
    }
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    HINTERNET handle_;
};

enum class Ending { none, timed_out, stopped };

// Owns the request handle of the hop in progress and closes it from a thread of its own once
// the deadline has passed or the stop flag is set: closing the handle is how WinHTTP lets a
// blocking call be given up, so the exchange ends then and not when a phase's own time-out
// runs out.
class Watchdog {
  public:
    Watchdog(Clock::time_point deadline, std::function<bool()> stopped)
        : deadline_(deadline), stopped_(std::move(stopped)) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        close_request();
    }

    bool start() {
        try {
            thread_ = std::thread([this] { watch(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // Takes over the request handle of a new hop (closing the last one); nothing when the
    // exchange has already ended.
    HINTERNET adopt(HINTERNET request) {
        std::lock_guard lock(mutex_);
        close_locked();
        if (check_locked() != Ending::none) {
            ::WinHttpCloseHandle(request);
            return nullptr;
        }
        request_ = request;
        return request;
    }

    void close_request() {
        std::lock_guard lock(mutex_);
        close_locked();
    }

    Ending ending() {
        std::lock_guard lock(mutex_);
        return check_locked();
    }

  private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (stopped_ && stopped_()) {
                ending_ = Ending::stopped;
            } else if (Clock::now() >= deadline_) {
                ending_ = Ending::timed_out;
            }
            if (ending_ != Ending::none) {
                close_locked();
                return;
            }
            wake_.wait_until(lock, std::min(Clock::now() + POLL, deadline_));
        }
    }

    // Looked at here too, not only by the thread, which may not have run yet.
    Ending check_locked() {
        if (ending_ == Ending::none && stopped_ && stopped_()) ending_ = Ending::stopped;
        if (ending_ == Ending::none && Clock::now() >= deadline_) ending_ = Ending::timed_out;
        return ending_;
    }

    void close_locked() {
        if (request_ != nullptr) ::WinHttpCloseHandle(request_);
        request_ = nullptr;
    }

    const Clock::time_point deadline_;
    const std::function<bool()> stopped_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    Ending ending_ = Ending::none;
    HINTERNET request_ = nullptr;
    std::thread thread_;
};

std::string describe_winhttp(DWORD code) {
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
            return "timed out";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return "could not resolve the server's name";
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return "could not connect to the server";
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return "the connection to the server was lost";
        case ERROR_WINHTTP_SECURE_FAILURE:
            return "secure connection failed: the server's certificate was not accepted";
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
            return "secure connection failed: the TLS handshake did not succeed";
        case ERROR_WINHTTP_SECURE_INVALID_CA:
            return "the server's certificate is not signed by a trusted authority";
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
            return "the server's certificate is for another name";
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
            return "the server's certificate has expired";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return "the server's response is not HTTP";
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
        case ERROR_WINHTTP_INVALID_URL:
            return "not a valid address";
        default:
            break;
    }
    wchar_t buffer[512];
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                         ::GetModuleHandleW(L"winhttp.dll"), code, 0, buffer,
                         static_cast<DWORD>(std::size(buffer)), nullptr);
    std::string text = to_utf8(std::wstring_view(buffer, length));
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) return code < 12000 ? windows::describe_error(code) : "WinHTTP error";
    return text;
}

std::string seconds_text(std::chrono::milliseconds timeout) {
    if (timeout.count() % 1000 == 0) return std::to_string(timeout.count() / 1000) + " s";
    return std::to_string(timeout.count()) + " ms";
}

// Why a WinHTTP call failed: the watchdog's reason when it ended the exchange, else WinHTTP's.
Error failure(Watchdog& watchdog, const HttpsRequest& request, DWORD code) {
    switch (watchdog.ending()) {
        case Ending::stopped:
            return Error("the request was stopped");
        case Ending::timed_out:
            return Error("timed out after " + seconds_text(request.timeout));
        case Ending::none:
            break;
    }
    if (code == ERROR_WINHTTP_TIMEOUT)
        return Error("timed out after " + seconds_text(request.timeout));
    return Error(describe_winhttp(code) + " (WinHTTP error " + std::to_string(code) + ")");
}

// A Location relative to the address that answered with it.
std::wstring resolve_location(const std::wstring& base, const std::wstring& location) {
    const std::size_t colon = location.find(L':');
    const std::size_t delimiter = location.find_first_of(L"/?#");
    if (colon != std::wstring::npos && colon > 0 && colon < delimiter) return location;
    const std::size_t scheme_end = base.find(L"://");
    if (location.rfind(L"//", 0) == 0) return base.substr(0, scheme_end + 1) + location;
    const std::size_t host_start = scheme_end == std::wstring::npos ? 0 : scheme_end + 3;
    const std::size_t path_start = std::min(base.find_first_of(L"/?#", host_start), base.size());
    if (!location.empty() && location.front() == L'/') return base.substr(0, path_start) + location;
    const std::wstring path =
        base.substr(0, std::min(base.find_first_of(L"?#", host_start), base.size()));
    const std::size_t last_slash = path.rfind(L'/');
    if (last_slash == std::wstring::npos || last_slash < path_start) return path + L"/" + location;
    return path.substr(0, last_slash + 1) + location;
}

struct Address {
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // with the query
};

Result<Address> https_address(const std::wstring& url) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return fail("not a valid address: " + to_utf8(url));
    if (parts.nScheme != INTERNET_SCHEME_HTTPS)
        return fail("only https addresses are fetched, not " + to_utf8(url));
    Address address;
    address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address.port = parts.nPort;
    if (parts.lpszUrlPath != nullptr) address.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo != nullptr)
        address.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (address.path.empty()) address.path = L"/";
    if (address.host.empty()) return fail("not a valid address: " + to_utf8(url));
    return address;
}

// Each phase may take what is left of the whole exchange, and no more.
bool limit_phases(HINTERNET request, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int ms = static_cast<int>(std::clamp<long long>(left, 1, INT_MAX));
    return ::WinHttpSetTimeouts(request, ms, ms, ms, ms) != FALSE;
}

std::optional<std::wstring> location_of(HINTERNET request) {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                          WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    std::wstring location(size / sizeof(wchar_t), L'\0');
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                               location.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    location.resize(size / sizeof(wchar_t));
    return location;
}

// The proxy: the machine-wide WinHTTP setting when one is set (an administrator's `netsh
// winhttp set proxy`; wine takes it from http_proxy), else the user's own settings, by hand,
// by a PAC script or found by WPAD, as a browser finds them. WinHTTP's default type alone
// would take only the machine-wide setting, which is empty on most systems, and so fail
// behind a corporate proxy. The automatic type needs Windows 8.1; the console's escape
// sequences already need Windows 10.
DWORD proxy_access_type() {
    WINHTTP_PROXY_INFO machine{};
    if (!::WinHttpGetDefaultProxyConfiguration(&machine))
        return WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY;
    if (machine.lpszProxy != nullptr) ::GlobalFree(machine.lpszProxy);
    if (machine.lpszProxyBypass != nullptr) ::GlobalFree(machine.lpszProxyBypass);
    return machine.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY
               ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY
               : WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY;
}

bool is_redirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The exchange itself, with every blocking WinHTTP call in the calling thread.
Result<void> exchange(const HttpsRequest& request, const std::function<bool()>& stopped,
                      const HttpsSink& sink) {
    const auto deadline = Clock::now() + request.timeout;
    Internet session(::WinHttpOpen(to_utf16(request.user_agent).c_str(), proxy_access_type(),
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return fail("cannot start WinHTTP: " + describe_winhttp(::GetLastError()));
    // Redirects are followed here, where each new address is checked to be https and counted.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
        return fail("the HTTPS client refused a setting");

    Watchdog watchdog(deadline, stopped);
    if (!watchdog.start()) return fail("cannot start the request's time-out thread");

    std::wstring url = to_utf16(request.url);
    for (int redirects = 0;; ++redirects) {
        auto address = https_address(url);
        if (!address) return fail(address.error());
        Internet connection(
            ::WinHttpConnect(session.get(), address->host.c_str(), address->port, 0));
        if (!connection) return fail(failure(watchdog, request, ::GetLastError()));
        // WINHTTP_FLAG_SECURE with no security flag lowered: the certificate, its name and
        // its dates are all checked.
        HINTERNET hop = watchdog.adopt(::WinHttpOpenRequest(
            connection.get(), L"GET", address->path.c_str(), nullptr, WINHTTP_NO_REFERER,
            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
        if (hop == nullptr) return fail(failure(watchdog, request, ::GetLastError()));
        DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
        if (!::WinHttpSetOption(hop, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects,
                                sizeof no_redirects) ||
            !limit_phases(hop, deadline))
            return fail(failure(watchdog, request, ::GetLastError()));
        if (!::WinHttpSendRequest(hop, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                                  0, 0) ||
            !::WinHttpReceiveResponse(hop, nullptr))
            return fail(failure(watchdog, request, ::GetLastError()));

        DWORD status = 0;
        DWORD size = sizeof status;
        if (!::WinHttpQueryHeaders(hop, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                   WINHTTP_NO_HEADER_INDEX))
            return fail(failure(watchdog, request, ::GetLastError()));
        if (is_redirect(status)) {
            const auto location = location_of(hop);
            if (!location)
                return fail("a redirect without a Location (HTTP " + std::to_string(status) + ")");
            if (redirects >= request.max_redirects)
                return fail("more than " + std::to_string(request.max_redirects) + " redirects");
            url = resolve_location(url, *location);
            watchdog.close_request();
            continue;
        }
        if (status >= 400)
            return fail("the server answered with HTTP status " + std::to_string(status));

        std::vector<char> buffer(READ_SIZE);
        for (;;) {
            if (watchdog.ending() != Ending::none || !limit_phases(hop, deadline))
                return fail(failure(watchdog, request, ERROR_WINHTTP_OPERATION_CANCELLED));
            DWORD got = 0;
            if (!::WinHttpReadData(hop, buffer.data(), READ_SIZE, &got))
                return fail(failure(watchdog, request, ::GetLastError()));
            if (got == 0) return {};
            if (auto taken = sink(std::string_view(buffer.data(), got)); !taken) return taken;
        }
    }
}

// What the caller and the thread that runs the exchange share. Once the caller has given up,
// the thread never again calls the caller's sink or stop flag.
struct Handover {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    Result<void> result = Result<void>{};
};

}  // namespace

// The exchange runs on a thread of its own, and the caller waits for it no longer than the
// time-out or until the stop flag is set. Closing the handle (the watchdog) is how Windows
// cancels a waiting call, but some WinHTTP versions (wine's among them) go on waiting in a TLS
// handshake that the server never answers; such a thread is left to end by itself, or with
// the process, and the caller returns on time all the same.
Result<void> https_request(const HttpsRequest& request, const HttpsSink& sink) {
    // WinHTTP verifies against the system's certificate store only; trusting one more CA file
    // would mean importing it into a store or checking the chain by hand, for nothing the
    // program itself needs: only the test-endpoint build names such a file. So a request
    // that names one fails plainly instead of quietly ignoring it.
    if (request.extra_ca_file)
        return fail("an extra CA file is not supported by the Windows HTTPS client");
    const auto deadline = Clock::now() + request.timeout;
    auto handover = std::make_shared<Handover>();
    auto given_up = [handover] {
        std::lock_guard lock(handover->mutex);
        return handover->abandoned;
    };
    HttpsRequest inner = request;
    inner.stop = nullptr;
    // The sink is called with the lock held, so that no piece reaches it after the caller
    // has returned.
    auto inner_sink = [handover, &sink](std::string_view piece) -> Result<void> {
        std::lock_guard lock(handover->mutex);
        if (handover->abandoned) return fail("the request was stopped");
        return sink(piece);
    };
    try {
        std::thread([handover, inner = std::move(inner), given_up, inner_sink]() mutable {
            Result<void> result = exchange(inner, given_up, inner_sink);
            std::lock_guard lock(handover->mutex);
            handover->result = std::move(result);
            handover->done = true;
            handover->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return fail("cannot start the request's thread");
    }

    for (;;) {
        // The caller's stop flag is asked without the lock, which the sink holds while it works.
        const bool stop = stop_requested(request.stop);
        std::unique_lock lock(handover->mutex);
        if (handover->done) return std::move(handover->result);
        if (stop || Clock::now() >= deadline) {
            handover->abandoned = true;
            if (stop) return fail("the request was stopped");
            return fail("timed out after " + seconds_text(request.timeout));
        }
        handover->finished.wait_until(lock, std::min(deadline, Clock::now() + POLL));
        if (handover->done) return std::move(handover->result);
    }
}

}  // namespace hostlark::platform
