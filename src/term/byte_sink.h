#pragma once

#include <charconv>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace hostlark::term {

// Where the frame writer's bytes go: only counted, or appended to a string. The encoder is
// written once over either, so a choice between ways of writing something is priced by
// writing each into a CountingSink, and the price is always what the same code appends. The
// two take the same calls and must agree on the size of each.

class CountingSink {
  public:
    // Bytes taken since the sink was made.
    std::size_t size() const { return size_; }

    void put(char) { ++size_; }
    void put(std::string_view bytes) { size_ += bytes.size(); }
    void put_repeated(std::size_t count, char) { size_ += count; }
    // In decimal, as escape sequences take their parameters.
    void put_number(unsigned value) {
        // Colour components, the most common numbers, have at most three digits.
        if (value < 1000) {
            size_ += value < 10 ? 1 : value < 100 ? 2 : 3;
            return;
        }
        for (; value > 0; value /= 10)
            ++size_;
    }

  private:
    std::size_t size_ = 0;
};

class AppendingSink {
  public:
    // `out` must outlive the sink and its copies.
    explicit AppendingSink(std::string& out) : out_(&out), start_(out.size()) {}

    // Bytes appended since the sink was made.
    std::size_t size() const { return out_->size() - start_; }

    void put(char c) { *out_ += c; }
    void put(std::string_view bytes) { out_->append(bytes); }
    void put_repeated(std::size_t count, char c) { out_->append(count, c); }
    void put_number(unsigned value) {
        char digits[std::numeric_limits<unsigned>::digits10 + 1];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        out_->append(digits, end);
    }

  private:
    std::string* out_;
    std::size_t start_;
};

}  // namespace hostlark::term
