/*
 * Words the notices for host changes and decides which changes are told together. Batcher::add
 * turns a test change into a notice at once and holds the others; take_due later sorts the held
 * ones by group and state and builds each notice through grouped_notice or single_notice. Both
 * keep the changes inside the notice next to its title and body. The caller passes in the time,
 * and next_due tells it when to call take_due.
 */
#include "alerts/notice.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

namespace hostlark::alerts {
namespace {

std::string shown_name(const HostChange& change) {
    return change.display_name.empty() ? change.host : change.display_name;
}

// The clock time alone when the state began on the day it was seen, so that the body stays
// short; the whole timestamp when it began on another day.
std::string since_text(const HostChange& change) {
    // The length of "%Y-%m-%d"; one separator follows it. "2024-05-01 13:04:05" seen on the same
    // date becomes "13:04:05". Without a `time` to compare with, the whole timestamp is kept.
    constexpr std::size_t DATE = 10;
    if (change.since.size() > DATE + 1 && change.time.size() > DATE &&
        change.since.compare(0, DATE, change.time, 0, DATE) == 0)
        return change.since.substr(DATE + 1);
    return change.since;
}

// Joins whatever is known, as in "since 13:04:05, was UP, 12.3 ms, 50% loss"; a part that is
// missing leaves no gap or stray comma.
std::string single_body(const HostChange& change) {
    std::vector<std::string> parts;
    if (!change.since.empty()) parts.push_back("since " + since_text(change));
    if (!change.previous_state.empty()) parts.push_back("was " + change.previous_state);
    if (change.latency_ms) {
        if (auto ms = plain_decimal(*change.latency_ms, 1); !ms.empty())
            parts.push_back(ms + " ms");
    }
    if (change.loss_pct) {
        if (auto pct = plain_decimal(*change.loss_pct, 1); !pct.empty())
            parts.push_back(pct + "% loss");
    }
    std::string body;
    for (const std::string& part : parts)
        body += (body.empty() ? "" : ", ") + part;
    return body;
}

// The names joined by ", " up to MOST_LISTED_BYTES (at least one of them), then how many more.
std::string listed_names(const std::vector<HostChange>& changes) {
    std::string body;
    std::size_t listed = 0;
    for (const HostChange& change : changes) {
        const std::string name = shown_name(change);
        // The 2 is for the ", " before each name but the first. At 195 bytes a 4-byte name would
        // make 201, so the list stops there. The " and N more" tail is not counted against the
        // limit.
        const std::size_t added = (listed ? 2 : 0) + name.size();
        if (listed > 0 && body.size() + added > MOST_LISTED_BYTES) break;
        body += (listed ? ", " : "") + name;
        ++listed;
    }
    if (listed < changes.size())
        body += " and " + std::to_string(changes.size() - listed) + " more";
    return body;
}

}  // namespace

std::string plain_decimal(double value, int most_decimals) {
    if (!std::isfinite(value)) return "";
    char text[64];
    // Fixed notation can need more than the 64 bytes: 1e70 has 71 digits. to_chars then reports an
    // error and the result is empty, as for a value that is not finite.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                         std::max(0, most_decimals));
    if (ec != std::errc()) return "";
    std::string_view out(text, static_cast<std::size_t>(end - text));
    // Zeros are stripped only behind a decimal point: "120.000" becomes "120", but "120" written
    // with no decimals must keep its zero. With one decimal, -0.04 goes from "-0.0" to "-0" and
    // then to "0" below.
    if (out.find('.') != std::string_view::npos) {
        while (out.ends_with('0'))
            out.remove_suffix(1);
        if (out.ends_with('.')) out.remove_suffix(1);
    }
    // Rounding can leave a negative zero, which no reader wants to see.
    if (out == "-0") out = "0";
    return std::string(out);
}

std::string state_in_sentence(const std::string& state) {
    std::string lower = state;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        // Only ASCII letters change, whatever the locale; other bytes pass through.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

Notice single_notice(HostChange change) {
    Notice notice;
    if (change.state == TEST_STATE) {
        notice.title = "hostlark test alert";
        notice.body = "sent at " + change.time + " to check that alerts reach you";
    } else {
        notice.title = shown_name(change) + " is " + change.state;
        notice.body = single_body(change);
    }
    // Moved last, as the title and body above are read from `change`.
    notice.changes.push_back(std::move(change));
    return notice;
}

Notice grouped_notice(std::vector<HostChange> changes) {
    if (changes.size() == 1) return single_notice(std::move(changes.front()));
    Notice notice;
    // A reference into `changes`, so the title and body have to be finished before the vector is
    // moved into the notice.
    const HostChange& first = changes.front();
    notice.title = std::to_string(changes.size()) + " hosts " + state_in_sentence(first.state);
    // Hosts outside any group share none worth naming.
    if (!first.group.empty()) notice.title += " in group " + first.group;
    notice.body = listed_names(changes);
    notice.changes = std::move(changes);
    return notice;
}

Notice test_notice(const std::string& time) {
    HostChange change;
    // `host` stays empty, as no monitored host is meant; TEST_STATE makes single_notice use the
    // test wording.
    change.display_name = "hostlark";
    change.state = TEST_STATE;
    change.since = time;
    change.time = time;
    return single_notice(std::move(change));
}

void Batcher::add(HostChange change, std::chrono::steady_clock::time_point now) {
    if (change.state == TEST_STATE) {
        if (immediate_.empty()) immediate_since_ = now;
        immediate_.push_back(single_notice(std::move(change)));
        return;
    }
    // Only the first held change sets the end of the window. With a window of 2 s, changes at 0 s
    // and 1.5 s are both due at 2 s, so a steady trickle cannot put the notices off.
    if (held_.empty()) window_end_ = now + window_;
    held_.push_back(std::move(change));
}

std::vector<Notice> Batcher::take_due(std::chrono::steady_clock::time_point now) {
    std::vector<Notice> due = std::move(immediate_);
    immediate_.clear();
    if (held_.empty() || now < window_end_) return due;

    using Key = std::pair<std::string, std::string>;
    // The sets hold copies, because the loop below walks held_ for the order and moves changes out
    // of it. For A down, B up, C down, D down in one group, it gives one notice for A, C and D,
    // then one for B.
    std::map<Key, std::vector<HostChange>> sets;
    for (const HostChange& change : held_)
        sets[{change.group, change.state}].push_back(change);
    // In the order the changes came: a set is told where its first change stood.
    for (HostChange& change : held_) {
        const auto set = sets.find({change.group, change.state});
        // The set was told at its first change and erased, so its later members end here.
        if (set == sets.end()) continue;
        if (set->second.size() >= GROUP_AT) {
            due.push_back(grouped_notice(std::move(set->second)));
            sets.erase(set);
        } else {
            // The set keeps its own copies, so its size is the same when its next member is looked
            // up.
            due.push_back(single_notice(std::move(change)));
        }
    }
    held_.clear();
    return due;
}

std::optional<std::chrono::steady_clock::time_point> Batcher::next_due() const {
    // Test notices come first because they are already due, while held changes may still be
    // waiting for their window.
    if (!immediate_.empty()) return immediate_since_;
    if (!held_.empty()) return window_end_;
    return std::nullopt;
}

}  // namespace hostlark::alerts
