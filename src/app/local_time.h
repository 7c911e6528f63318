/*
 * Turns clock readings into local-time text: the time_point overload converts to time_t and hands
 * on to the time_t one, which does the formatting.
 */
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace hostlark {

inline constexpr const char* TIMESTAMP_FORMAT = "%Y-%m-%d %H:%M:%S";

// `t` in local time, strftime-formatted.
std::string format_local(std::time_t t, const char* format);
inline std::string format_local(std::chrono::system_clock::time_point t, const char* format) {
    return format_local(std::chrono::system_clock::to_time_t(t), format);
}
inline std::string local_timestamp_now() {
    return format_local(std::chrono::system_clock::now(), TIMESTAMP_FORMAT);
}

}  // namespace hostlark
