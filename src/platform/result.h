#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <utility>

namespace hostlark::platform {

// A failure as a value: the text the user would read after "Error: " or a context prefix, and
// the system's own code when the system said why (errno on POSIX, GetLastError on Windows), so
// that a caller can tell "not found" from "denied" without reading the text.
struct Error {
    Error(std::string text, std::error_code code = {}) : text(std::move(text)), code(code) {}

    std::string text;
    std::error_code code;
};

template <class T>
using Result = std::expected<T, Error>;

// What a function returning any Result gives back on failure.
inline std::unexpected<Error> fail(Error error) {
    return std::unexpected<Error>(std::move(error));
}
inline std::unexpected<Error> fail(std::string text, std::error_code code = {}) {
    return fail(Error(std::move(text), code));
}

}  // namespace hostlark::platform
