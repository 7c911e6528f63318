// Reading the latency out of ping's output never fails, and finds what the documented pattern
// finds. The regular-expression engine serves as the reference on short outputs only: on long
// runs it recurses once per character and overflows the stack, which is why the probe scans.

#include <cmath>
#include <regex>
#include <string>

#include "monitor/probe.h"
#include "support.h"
#include "text/number.h"

using namespace hostlark;
using fuzz::require;

namespace {

constexpr std::size_t REFERENCE_LIMIT = 512;

double reference_latency(const std::string& out) {
    static const std::regex pattern{std::string(LATENCY_PATTERN)};
    std::smatch match;
    if (!std::regex_search(out, match, pattern)) return 0;
    return parse_f64(match[1].str()).value_or(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view out = fuzz::as_text(data, size);
    const double latency = read_latency(out);
    require(std::isfinite(latency) && latency >= 0, "a latency is a finite number of ms, or 0");
    if (out.size() <= REFERENCE_LIMIT) {
        const double expected = reference_latency(std::string(out));
        require(latency == expected, "the scan finds what the pattern matches",
                std::to_string(latency) + " instead of " + std::to_string(expected));
    }
    return 0;
}
