#include "platform/https.h"

#include "platform/windows/win32.h"

// After windows.h, on which it builds.
#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// WinHTTP in its asynchronous mode: every call returns at once and its completion comes to a
// status callback on a thread of WinHTTP's. The callback only notes what completed; the
// calling thread owns every handle, makes every call, hands the body to the sink and waits
// for each completion, the deadline or the stop, whichever comes first. Giving up is closing
// the handle from that same thread, which cancels what is pending, so no thread ever uses a
// handle that another may close. What the callback touches lives as long as the request
// handle does (until its HANDLE_CLOSING), so a completion that arrives after the caller has
// returned (wine's TLS layer may go on waiting for a server that never answers) finds it still
// there.

namespace hostlark::platform {
namespace {

using Clock = std::chrono::steady_clock;
using windows::to_utf16;
using windows::to_utf8;

constexpr DWORD READ_SIZE = 65536;

class Internet {
  public:
    Internet() = default;
    explicit Internet(HINTERNET handle) : handle_(handle) {}
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    ~Internet() { reset(); }
    void reset(HINTERNET handle = nullptr) {
        if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
        handle_ = handle;
    }
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    HINTERNET handle_ = nullptr;
};

// What one asynchronous call ended with.
struct Completion {
    HINTERNET handle = nullptr;
    DWORD status = 0;  // WINHTTP_CALLBACK_STATUS_...
    DWORD length = 0;  // the bytes a read got
    DWORD error = 0;   // for REQUEST_ERROR
};

// Shared by the calling thread and WinHTTP's callback.
struct Exchange {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Completion> completion;
    std::vector<char> buffer = std::vector<char>(READ_SIZE);
};

void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                        DWORD length) {
    auto* owner = reinterpret_cast<std::shared_ptr<Exchange>*>(context);
    if (owner == nullptr) return;
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
        delete owner;  // the last call for this handle
        return;
    }
    Completion done{handle, status, 0, 0};
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            done.length = length;
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            done.error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
            break;
        default:
            return;  // progress notes, not completions
    }
    Exchange& exchange = **owner;
    {
        std::lock_guard lock(exchange.mutex);
        exchange.completion = done;
    }
    exchange.changed.notify_all();
}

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

// One hop's request handle, set up so that its completions reach `exchange`.
Result<void> watch_request(HINTERNET request, const std::shared_ptr<Exchange>& exchange) {
    auto owner = std::make_unique<std::shared_ptr<Exchange>>(exchange);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(owner.get());
    if (!::WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context))
        return fail("the HTTPS client refused a setting");
    if (::WinHttpSetStatusCallback(
            request, on_status,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK)
        return fail("the HTTPS client refused a setting");
    // From here on HANDLE_CLOSING frees it.
    (void)owner.release();
    return {};
}

// The calling thread's side of one exchange: waits for each call's completion.
class Waiter {
  public:
    Waiter(const HttpsRequest& request, std::shared_ptr<Exchange> exchange)
        : request_(request),
          deadline_(Clock::now() + request.timeout),
          exchange_(std::move(exchange)) {
        if (request_.stop)
            watch_.emplace(request_.stop->watch([exchange = exchange_] {
                { std::lock_guard lock(exchange->mutex); }
                exchange->changed.notify_all();
            }));
    }

    Clock::time_point deadline() const { return deadline_; }

    // The reason to give up before the next call, if any.
    std::optional<Error> ending() const {
        if (stop_requested(request_.stop)) return stopped();
        if (Clock::now() >= deadline_) return timed_out();
        return std::nullopt;
    }

    // The completion of the call just made on `handle`.
    Result<Completion> wait(HINTERNET handle) {
        std::unique_lock lock(exchange_->mutex);
        for (;;) {
            const bool woken = exchange_->changed.wait_until(lock, deadline_, [&] {
                return exchange_->completion.has_value() || stop_requested(request_.stop);
            });
            if (stop_requested(request_.stop)) return fail(stopped());
            if (!woken) return fail(timed_out());
            Completion done = *std::exchange(exchange_->completion, std::nullopt);
            if (done.handle != handle) continue;  // a late word from a hop already closed
            if (done.status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR)
                return fail(failure(done.error));
            return done;
        }
    }

    // Why a call failed: the stop or the deadline when one has come, else WinHTTP's reason.
    Error failure(DWORD code) const {
        if (auto ended = ending()) return *ended;
        if (code == ERROR_WINHTTP_TIMEOUT) return timed_out();
        return Error(describe_winhttp(code) + " (WinHTTP error " + std::to_string(code) + ")",
                     std::error_code(static_cast<int>(code), std::system_category()));
    }

  private:
    static Error stopped() { return Error("the request was stopped"); }
    Error timed_out() const { return Error("timed out after " + seconds_text(request_.timeout)); }

    const HttpsRequest& request_;
    const Clock::time_point deadline_;
    std::shared_ptr<Exchange> exchange_;
    std::optional<Stop::Watch> watch_;
};

}  // namespace

Result<void> https_request(const HttpsRequest& request, const HttpsSink& sink) {
    // WinHTTP verifies against the system's certificate store only; trusting one more CA file
    // would mean importing it into a store or checking the chain by hand, for nothing the
    // program itself needs: only the test-endpoint build names such a file. So a request
    // that names one fails plainly instead of quietly ignoring it.
    if (request.extra_ca_file)
        return fail("an extra CA file is not supported by the Windows HTTPS client");
    auto exchange = std::make_shared<Exchange>();
    Waiter waiter(request, exchange);
    if (auto ended = waiter.ending()) return fail(*ended);

    Internet session(::WinHttpOpen(to_utf16(request.user_agent).c_str(), proxy_access_type(),
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                   WINHTTP_FLAG_ASYNC));
    if (!session) return fail("cannot start WinHTTP: " + describe_winhttp(::GetLastError()));
    // Redirects are followed here, where each new address is checked to be https and counted.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
        return fail("the HTTPS client refused a setting");

    std::wstring url = to_utf16(request.url);
    // Declared before the hop, which is closed first.
    Internet connection;
    Internet hop;
    for (int redirects = 0;; ++redirects) {
        auto address = https_address(url);
        if (!address) return fail(address.error());
        hop.reset();
        connection.reset(::WinHttpConnect(session.get(), address->host.c_str(), address->port, 0));
        if (!connection) return fail(waiter.failure(::GetLastError()));
        // WINHTTP_FLAG_SECURE with no security flag lowered: the certificate, its name and
        // its dates are all checked.
        hop.reset(::WinHttpOpenRequest(connection.get(), L"GET", address->path.c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       WINHTTP_FLAG_SECURE));
        if (!hop) return fail(waiter.failure(::GetLastError()));
        if (auto watched = watch_request(hop.get(), exchange); !watched) return watched;
        DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
        if (!::WinHttpSetOption(hop.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects,
                                sizeof no_redirects) ||
            !limit_phases(hop.get(), waiter.deadline()))
            return fail(waiter.failure(::GetLastError()));

        if (!::WinHttpSendRequest(hop.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                  WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            return fail(waiter.failure(::GetLastError()));
        if (auto sent = waiter.wait(hop.get()); !sent) return fail(sent.error());
        if (!::WinHttpReceiveResponse(hop.get(), nullptr))
            return fail(waiter.failure(::GetLastError()));
        if (auto headers = waiter.wait(hop.get()); !headers) return fail(headers.error());

        DWORD status = 0;
        DWORD size = sizeof status;
        if (!::WinHttpQueryHeaders(hop.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                   WINHTTP_NO_HEADER_INDEX))
            return fail(waiter.failure(::GetLastError()));
        if (is_redirect(status)) {
            const auto location = location_of(hop.get());
            if (!location)
                return fail("a redirect without a Location (HTTP " + std::to_string(status) + ")");
            if (redirects >= request.max_redirects)
                return fail("more than " + std::to_string(request.max_redirects) + " redirects");
            url = resolve_location(url, *location);
            continue;
        }
        if (status >= 400)
            return fail("the server answered with HTTP status " + std::to_string(status));

        for (;;) {
            if (auto ended = waiter.ending()) return fail(*ended);
            if (!limit_phases(hop.get(), waiter.deadline()) ||
                !::WinHttpReadData(hop.get(), exchange->buffer.data(), READ_SIZE, nullptr))
                return fail(waiter.failure(::GetLastError()));
            auto read = waiter.wait(hop.get());
            if (!read) return fail(read.error());
            if (read->length == 0) return {};
            // Only this thread starts a read, and none is pending now: the buffer is ours.
            if (auto taken = sink(std::string_view(exchange->buffer.data(), read->length)); !taken)
                return taken;
        }
    }
}

}  // namespace hostlark::platform
