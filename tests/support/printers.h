/*
 * Turns config records and update states into text for test failures and comparisons, and builds a
 * host record in one call. GoogleTest finds the PrintTo overloads by argument-dependent lookup, so
 * their namespace matters.
 */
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
        << ", graph_width " << c.graph_width << ", check_updates " << c.check_updates;
}

// An update state as the dialog's words would name it, for comparing sequences of states.
inline std::string describe(const UpdateState& state) {
    // There is no catch-all overload, so a new alternative in UpdateState stops this from
    // compiling until it is named here.
    struct Namer {
        std::string operator()(const update::Idle&) const { return "Idle"; }
        std::string operator()(const update::Checking&) const { return "Checking"; }
        // Version "1.2.0" gives "Downloading 1.2.0"; no other field of the state can tell two
        // downloads apart.
        std::string operator()(const update::Downloading& s) const {
            return "Downloading " + s.version;
        }
        std::string operator()(const update::Installing& s) const {
            return "Installing " + s.version;
        }
        std::string operator()(const update::Failed& s) const { return "Failed: " + s.message; }
        std::string operator()(const update::Done& s) const { return "Done " + s.version; }
    };
    return std::visit(Namer{}, state);
}

inline HostConfig host(std::string name, std::uint64_t interval_m, std::string group,
                       std::optional<std::string> alias = std::nullopt) {
    // The values go in by position: name and group are both strings, so swapping them would still
    // compile.
    return HostConfig{std::move(name), interval_m, std::move(group), std::move(alias)};
}

}  // namespace hostlark
