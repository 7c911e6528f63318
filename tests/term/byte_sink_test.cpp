#include "term/byte_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace hostlark::term {
namespace {

// The frame writer prices its choices with the counting sink and writes them with the
// appending one: the prices are right only while the two agree on every size.
TEST(ByteSinks, CountingAndAppendingAgreeOnEverySize) {
    for (const unsigned n : {0u, 7u, 9u, 10u, 99u, 100u, 255u, 999u, 1000u, 65535u, 65536u,
                             1000000000u, 4294967295u}) {
        CountingSink counted;
        std::string out = "\x1b[";
        AppendingSink appended(out);
        counted.put_number(n);
        appended.put_number(n);
        EXPECT_EQ(out, "\x1b[" + std::to_string(n));
        EXPECT_EQ(appended.size(), out.size() - 2) << n << ": counted from where the sink began";
        EXPECT_EQ(counted.size(), appended.size()) << n;
    }

    CountingSink counted;
    std::string out;
    AppendingSink appended(out);
    auto write = [](auto& sink) {
        sink.put('\r');
        sink.put("\x1b[K");
        sink.put("");
        sink.put("\xE4\xB8\xAD");
        sink.put_repeated(5, ' ');
        sink.put_repeated(0, ' ');
    };
    write(counted);
    write(appended);
    EXPECT_EQ(out, "\r\x1b[K\xE4\xB8\xAD     ");
    EXPECT_EQ(counted.size(), out.size());
    EXPECT_EQ(appended.size(), out.size());
}

}  // namespace
}  // namespace hostlark::term
