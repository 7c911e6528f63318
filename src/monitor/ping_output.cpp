#include "monitor/ping_output.h"

#include <optional>

#include "text/number.h"

namespace hostlark {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A byte of some code page's letters. No lead or trail byte of a double-byte code page such
// as Shift-JIS is a digit, a blank, "=" or "<", so the shapes below never match inside one.
bool is_non_ascii(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

// The time that starts with the "=" or "<" at `at`, when one does.
std::optional<double> time_at(std::string_view line, std::size_t at) {
    std::size_t pos = at + 1;
    const std::size_t start = pos;
    while (pos < line.size() && (is_digit(line[pos]) || line[pos] == '.'))
        ++pos;
    const std::string_view number = line.substr(start, pos - start);
    if (number.empty()) return std::nullopt;
    bool unit = pos < line.size() && is_non_ascii(line[pos]);
    if (!unit) {
        while (pos < line.size() && is_blank(line[pos]))
            ++pos;
        unit = line.substr(pos, 2) == "ms" &&
               (pos + 2 == line.size() || !is_ascii_letter(line[pos + 2]));
    }
    if (!unit) return std::nullopt;
    // "1.2.3" or a lone "." is not a number, so not a time either.
    const auto value = parse_f64(number);
    if (!value) return std::nullopt;
    return line[at] == '<' ? *value / 2 : *value;
}

// "TTL=" and a digit, as its own word.
bool has_ttl(std::string_view line) {
    for (std::size_t at = line.find("TTL="); at != std::string_view::npos;
         at = line.find("TTL=", at + 1)) {
        const bool word_start = at == 0 || is_blank(line[at - 1]);
        if (word_start && at + 4 < line.size() && is_digit(line[at + 4])) return true;
    }
    return false;
}

// iputils' mark of a second answer to one request.
bool is_duplicate(std::string_view line) {
    return line.find("(DUP!)") != std::string_view::npos;
}

struct ReplyLine {
    std::optional<double> time;
};

std::optional<ReplyLine> read_line(std::string_view line) {
    if (is_duplicate(line)) return std::nullopt;
    std::optional<double> last_time;
    for (std::size_t at = line.find_first_of("=<"); at != std::string_view::npos;
         at = line.find_first_of("=<", at + 1)) {
        if (auto time = time_at(line, at)) last_time = time;
    }
    if (!last_time && !has_ttl(line)) return std::nullopt;
    return ReplyLine{last_time};
}

// "5 packets transmitted, ...": the count, at the start of the line.
std::optional<std::uint64_t> transmitted_in(std::string_view line) {
    constexpr std::string_view WORDS = " packets transmitted";
    std::size_t digits = 0;
    while (digits < line.size() && is_digit(line[digits]))
        ++digits;
    if (digits == 0 || line.substr(digits, WORDS.size()) != WORDS) return std::nullopt;
    return parse_u64(line.substr(0, digits));
}

// Calls `visit` with each line of `out`, its CR LF or LF taken off, until it returns false.
template <class Visit>
void for_each_line(std::string_view out, Visit visit) {
    while (!out.empty()) {
        const std::size_t end = out.find('\n');
        std::string_view line = out.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!visit(line)) return;
        if (end == std::string_view::npos) return;
        out.remove_prefix(end + 1);
    }
}

}  // namespace

PingReply read_ping_output(std::string_view out) {
    PingReply first;
    for_each_line(out, [&](std::string_view line) {
        if (auto reply = read_line(line)) {
            first = PingReply{true, reply->time.value_or(0)};
            return false;
        }
        return true;
    });
    return first;
}

PingReplies read_ping_replies(std::string_view out) {
    PingReplies read;
    for_each_line(out, [&](std::string_view line) {
        if (auto reply = read_line(line)) {
            read.replies.push_back(reply->time);
        } else if (auto count = transmitted_in(line)) {
            read.transmitted = count;
        }
        return true;
    });
    return read;
}

}  // namespace hostlark
