#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace hostlark {

// Seconds of a wall-clock date and time counted as if it were UTC ("civil seconds").
long long civil_seconds(int year, unsigned month, unsigned day, int hour, int minute, int second);

// A log timestamp, exactly "YYYY-MM-DD HH:MM:SS" naming a real calendar date and time of day,
// in civil seconds.
std::optional<long long> parse_log_timestamp(std::string_view text);

namespace local_rule {
// One offset around the hour: every time in it is civil - offset.
struct Uniform {
    long long offset;
};
// Near a change of offset: each time is checked against every offset seen nearby.
struct Mixed {
    std::vector<long long> offsets;
};
}  // namespace local_rule

// Converts civil seconds to instants without a mktime per row: the offsets a day on either
// side of a civil hour bound the instants that can show it, so one look per hour settles
// all of its rows unless the offset changes nearby.
class LocalTimeResolver {
  public:
    // The one instant that shows `civil` on the local clock; nothing for a gap or an overlap.
    std::optional<long long> instant(long long civil);
    // Every instant that shows `civil`, earliest first: two where the clock was set back over
    // it, none where it jumped over it.
    std::vector<long long> instants(long long civil);
    // Where the clock jumped over `civil`: the instant it names on the offset the clock had
    // before the jump, which is what a clock that missed the change would have meant.
    long long instant_before_jump(long long civil);
    // The instant of a time just read off the clock at about `near`: of two, the nearer one.
    long long instant_near(long long civil, long long near);

  private:
    using HourRule = std::variant<local_rule::Uniform, local_rule::Mixed>;
    const HourRule& rule_of(long long civil);
    long long grid_offset(long long step);
    HourRule hour_rule(long long hour);

    std::unordered_map<long long, long long> grid_;
    std::unordered_map<long long, HourRule> rules_;
};

}  // namespace hostlark
