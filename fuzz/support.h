#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace hostlark::fuzz {

// A broken property ends the run as a crash does, so that libFuzzer keeps the input and the
// replay driver fails its test.
[[noreturn]] inline void fail(std::string_view property, std::string_view detail = {}) {
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(property.size()),
                 property.data());
    if (!detail.empty())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void require(bool holds, std::string_view property, std::string_view detail = {}) {
    if (!holds) fail(property, detail);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string_view()
                     : std::string_view(reinterpret_cast<const char*>(data), size);
}

// FNV-1a: choices the input does not spell out (where to cut it, for one) still come out the
// same on every run of that input, so that a failure reproduces.
inline std::uint64_t hash(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// splitmix64.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

// `text` cut into pieces: mostly a few bytes, sometimes none, sometimes a long run, so that
// every kind of boundary turns up.
inline std::vector<std::string_view> random_pieces(std::string_view text, std::uint64_t seed) {
    Random random{seed};
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t kind = random.below(8);
        const std::size_t n = kind == 0  ? 0
                              : kind < 6 ? 1 + random.below(8)
                                         : 1 + random.below(200);
        const std::size_t take = std::min(n, text.size() - pos);
        pieces.push_back(text.substr(pos, take));
        pos += take;
    }
    return pieces;
}

inline std::vector<std::string_view> single_bytes(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < text.size(); ++i)
        pieces.push_back(text.substr(i, 1));
    return pieces;
}

// Values read off the front of the input, for targets that build structured state. Once
// the bytes run out every value is zero or empty, so that any input is a whole state.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    bool empty() const { return bytes_.empty(); }
    std::uint8_t u8() {
        if (bytes_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return b;
    }
    bool boolean() { return (u8() & 1) != 0; }
    std::uint16_t u16() {
        const std::uint8_t low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t{u8()} << (8 * i);
        return v;
    }
    double f64() {
        const std::uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A length byte, then that many bytes (fewer when the input ends first).
    std::string text() {
        // The length byte is taken before the bytes left are counted: as two arguments of one
        // call their order would be the compiler's, and GCC counts first.
        const std::size_t wanted = u8();
        const std::size_t n = std::min(wanted, bytes_.size());
        std::string out(bytes_.substr(0, n));
        bytes_.remove_prefix(n);
        return out;
    }

  private:
    std::string_view bytes_;
};

}  // namespace hostlark::fuzz
