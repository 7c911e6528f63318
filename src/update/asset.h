#pragma once

#include <string_view>

// What this build installs: its release asset and the executable looked for inside it. The
// machine is the one the build is for, so an update never brings a program for another one.

#if defined(__x86_64__) || defined(_M_X64)
#define HOSTLARK_MACHINE "x86_64"
#elif defined(__aarch64__) && defined(__APPLE__)
#define HOSTLARK_MACHINE "arm64"
#elif defined(__aarch64__)
#define HOSTLARK_MACHINE "aarch64"
#else
#define HOSTLARK_MACHINE "unknown"
#endif

namespace hostlark {

#if defined(_WIN32)
inline constexpr std::string_view ASSET_NAME = "hostlark-windows-x86_64.zip";
inline constexpr std::string_view EXECUTABLE_NAME = "hostlark.exe";
#elif defined(__APPLE__)
inline constexpr std::string_view ASSET_NAME = "hostlark-macos-" HOSTLARK_MACHINE ".zip";
inline constexpr std::string_view EXECUTABLE_NAME = "hostlark";
#else
inline constexpr std::string_view ASSET_NAME = "hostlark-linux-" HOSTLARK_MACHINE ".zip";
inline constexpr std::string_view EXECUTABLE_NAME = "hostlark";
#endif

}  // namespace hostlark

#undef HOSTLARK_MACHINE
