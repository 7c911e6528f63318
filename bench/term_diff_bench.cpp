/*
 * Times the two byte streams of the terminal: the output that turns one frame into the next, and
 * the decoding of key input. Both diff benchmarks take their frames from one builder, so a
 * one-character change and a full repaint are measured on the same 200x60 content. Each keeps one
 * writer state across its iterations, and reports output size beside the time.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>

#include "term/buffer.h"
#include "term/diff.h"
#include "term/input_decoder.h"

namespace {

using hostlark::term::Buffer;
using hostlark::term::Rect;
using hostlark::term::Rgb;
using hostlark::term::Style;

constexpr Rect SCREEN{0, 0, 200, 60};

// Something like the main screen: a coloured background, a header, and rows of a table
// with a few colours per row.
Buffer screen_with_clock(const std::string& clock) {
    Buffer b(SCREEN);
    b.set_style(SCREEN, Style{Rgb{230, 230, 230}, Rgb{20, 22, 30}, false});
    b.set_string(2, 1, "hostlark  hosts 120  up 117  down 3", Style{Rgb{120, 200, 255}, {}, true});
    b.set_string(180, 1, clock, Style{Rgb{255, 200, 80}, {}, true});
    for (std::uint16_t y = 4; y < 58; ++y) {
        std::string name = "host-" + std::to_string(y) + ".example.net";
        b.set_string(2, y, y % 9 == 0 ? "DOWN" : "UP",
                     Style{y % 9 == 0 ? Rgb{240, 60, 60} : Rgb{60, 220, 90}, {}, true});
        b.set_string(10, y, name, {});
        b.set_string(50, y, std::to_string(10 + y) + " ms", Style{Rgb{180, 180, 180}, {}, {}});
        b.set_string(70, y, "99.7%", {});
        // Written cell by cell, since the colour breaks along a diagonal: in row 4 column 100 is
        // red (104 = 8 * 13), in row 5 column 99.
        for (std::uint16_t x = 90; x < 190; ++x)
            b.set_string(x, y, "\xE2\x96\x88",
                         Style{(x + y) % 13 == 0 ? Rgb{240, 60, 60} : Rgb{60, 220, 90}, {}, {}});
    }
    return b;
}

// The clock ticks back and forth, written as the terminal writes it: by one writer that
// carries the pen and the cursor from frame to frame.
void BM_DiffClockTick(benchmark::State& state) {
    // The two frames differ in a single cell, the last digit at column 187 of row 1.
    Buffer previous = screen_with_clock("12:34:56");
    Buffer next = screen_with_clock("12:34:57");
    hostlark::term::WriterState writer;
    (void)hostlark::term::diff_frames(Buffer(), previous, true, writer);
    std::size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        std::string out = hostlark::term::diff_frames(previous, next, false, writer);
        bytes += out.size();
        ++frames;
        benchmark::DoNotOptimize(out);
        // The frame just sent is the base of the next diff; without the swap the writer's state
        // would belong to another frame than `previous`.
        std::swap(previous, next);
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(
        static_cast<double>(bytes) / static_cast<double>(std::max<std::size_t>(frames, 1)));
}
BENCHMARK(BM_DiffClockTick);

void BM_DiffFullFrame(benchmark::State& state) {
    Buffer previous;
    Buffer next = screen_with_clock("12:34:56");
    hostlark::term::WriterState writer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = hostlark::term::diff_frames(previous, next, true, writer);
        // Assigned, not summed: the counter gives the size of the last repaint.
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DiffFullFrame);

void BM_DecodeKeyBurst(benchmark::State& state) {
    std::string burst;
    // Each round is 20 bytes, so one feed takes 2000: plain letters, escape sequences of three
    // lengths, a two-byte UTF-8 character and a carriage return.
    for (int i = 0; i < 100; ++i)
        burst += "abc\x1b[A\x1b[1;5C\xC3\xA9\r\x1b[15~";
    for (auto _ : state) {
        hostlark::term::InputDecoder decoder;
        auto keys = decoder.feed(burst);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_DecodeKeyBurst);

}  // namespace
