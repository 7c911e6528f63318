// Buffer::set_string filling one 200-column row of each kind of text the screen shows: host names
// and figures in ASCII, box drawing and sparkline blocks, CJK names, and emoji sequences.
#include <benchmark/benchmark.h>

#include <string>

#include "term/buffer.h"

namespace {

using hostlark::term::Buffer;
using hostlark::term::Rect;
using hostlark::term::Style;

std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes)
        out += piece;
    return out;
}

void write_rows(benchmark::State& state, const std::string& text) {
    Buffer b(Rect{0, 0, 200, 1});
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.set_string(0, 0, text, Style{}));
        benchmark::ClobberMemory();
    }
}

void BM_SetStringAscii(benchmark::State& state) {
    write_rows(state, repeated("host-17.example.net  UP  12 ms  99.7%  ", 200));
}
void BM_SetStringBlocks(benchmark::State& state) {
    // Sparkline blocks and a rule, as the history columns draw them.
    write_rows(state,
               repeated("\xE2\x96\x81\xE2\x96\x83\xE2\x96\x85\xE2\x96\x88\xE2\x94\x80 ", 600));
}
void BM_SetStringLatinAccents(benchmark::State& state) {
    write_rows(state, repeated("m\xC3\xBCnchen-r\xC3\xA9seau ", 250));
}
void BM_SetStringCjk(benchmark::State& state) {
    write_rows(state,
               repeated("\xE6\x9D\xB1\xE4\xBA\xAC-\xE3\x82\xB5\xE3\x83\xBC\xE3\x83\x90 ", 400));
}
void BM_SetStringEmojiSequences(benchmark::State& state) {
    // 👩‍💻, 🇩🇪, 👍🏽 and e + combining acute.
    write_rows(state, repeated("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB "
                               "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA "
                               "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD e\xCC\x81 ",
                               800));
}

BENCHMARK(BM_SetStringAscii);
BENCHMARK(BM_SetStringBlocks);
BENCHMARK(BM_SetStringLatinAccents);
BENCHMARK(BM_SetStringCjk);
BENCHMARK(BM_SetStringEmojiSequences);

}  // namespace
