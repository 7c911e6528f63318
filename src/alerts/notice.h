#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hostlark::alerts {

// One confirmed change of one host, as the judging on the UI thread found it.
struct HostChange {
    std::string host;
    std::string display_name;  // the alias, or the host's name when it has none
    std::string group;
    // "DOWN", "UP", "DEGRADED", "FLAPPING", "STABLE" (flapping ended) or "TEST".
    std::string state;
    std::string previous_state;
    std::optional<double> latency_ms = std::nullopt;
    std::optional<double> loss_pct = std::nullopt;
    std::string since;  // local "%Y-%m-%d %H:%M:%S" when the state began
    std::string time;   // local "%Y-%m-%d %H:%M:%S" when it was confirmed
};

inline constexpr const char* TEST_STATE = "TEST";

// What one delivery says: one host's change, or several hosts of one group that changed to
// the same state together.
struct Notice {
    std::vector<HostChange> changes;  // at least one
    std::string title;
    std::string body;
};

// How long changes are held so that a switch or a link that takes many hosts with it gives one
// notice rather than a storm of them.
inline constexpr std::chrono::milliseconds GROUP_WINDOW{2000};
// Hosts of one group and state within a window that make one notice together.
inline constexpr std::size_t GROUP_AT = 3;
// A grouped notice's body lists names up to about this many bytes, then counts the rest.
inline constexpr std::size_t MOST_LISTED_BYTES = 200;

Notice single_notice(HostChange change);
// `changes` share their group and state; at least one.
Notice grouped_notice(std::vector<HostChange> changes);
// The test notice a user asks for to see that the channels reach them.
Notice test_notice(const std::string& time);

// A number as people and scripts read it: no exponent, at most `most_decimals` decimals and no
// trailing zeros ("12.3", "120"); empty when it is no finite number.
std::string plain_decimal(double value, int most_decimals = 3);

// "down" for "DOWN": how a state reads inside a sentence.
std::string state_in_sentence(const std::string& state);

// Holds changes for a window that opens with the first one held, then hands them out as
// notices: per group and state, GROUP_AT or more become one notice, fewer one notice each, in
// the order the changes came. A test notice is never held. Times are passed in, so that the
// grouping is the same whatever the clock does.
class Batcher {
  public:
    explicit Batcher(std::chrono::steady_clock::duration window = GROUP_WINDOW) : window_(window) {}

    void add(HostChange change, std::chrono::steady_clock::time_point now);
    // The notices due at `now`: test notices at once, held changes once their window has
    // passed. A change added after its window's end but before this is called still joins it.
    std::vector<Notice> take_due(std::chrono::steady_clock::time_point now);
    // When take_due will next hand something out; nothing when nothing is held.
    std::optional<std::chrono::steady_clock::time_point> next_due() const;
    bool empty() const { return held_.empty() && immediate_.empty(); }

  private:
    std::chrono::steady_clock::duration window_;
    std::vector<HostChange> held_;
    std::chrono::steady_clock::time_point window_end_ = {};
    std::vector<Notice> immediate_;
    std::chrono::steady_clock::time_point immediate_since_ = {};
};

}  // namespace hostlark::alerts
