#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "model/records.h"

namespace hostlark {

// Readable failures for table cases.
inline void PrintTo(const HostConfig& h, std::ostream* os) {
    *os << "{" << ::testing::PrintToString(h.name) << ", " << h.interval_m << ", "
        << ::testing::PrintToString(h.group) << ", "
        << (h.alias ? ::testing::PrintToString(*h.alias) : std::string("no alias")) << "}";
}

inline void PrintTo(const Config& c, std::ostream* os) {
    *os << "hosts " << ::testing::PrintToString(c.hosts) << ", timeout_ms " << c.timeout_ms
        << ", graph_width " << c.graph_width;
}

inline HostConfig host(std::string name, std::uint64_t interval_m, std::string group,
                       std::optional<std::string> alias = std::nullopt) {
    return HostConfig{std::move(name), interval_m, std::move(group), std::move(alias)};
}

}  // namespace hostlark
