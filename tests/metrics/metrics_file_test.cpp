#include "metrics/metrics_file.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace hostlark::metrics {
namespace {

namespace fs = std::filesystem;
using hostlark::testing::read_file;
using hostlark::testing::TempDir;
using hostlark::testing::write_file;

// The bytes as given, on every system: LF line ends and no byte-order mark, and a last line
// feed where the text lacks one, which windows_exporter's collector needs.
TEST(MetricsFile, ReplacesTheFileWithTheTextEndedByALineFeed) {
    TempDir dir;
    const fs::path file = dir / "hostlark.prom";
    const std::pair<std::string, std::string> cases[] = {
        {"a 1\nb 2\n", "a 1\nb 2\n"},
        {"a 1\nb 2", "a 1\nb 2\n"},
        {"x{host=\"caf\xC3\xA9\"} 1\n", "x{host=\"caf\xC3\xA9\"} 1\n"},
        {"", ""},
    };
    write_file(file, "an older file that is longer than any of the cases\r\n");
    for (const auto& [text, written] : cases) {
        ASSERT_TRUE(write_metrics_file(file, text)) << text;
        EXPECT_EQ(read_file(file), written) << text;
    }
    // Nothing beside it: the temporary file was renamed into place.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(MetricsFile, AFolderThatIsNotThereIsAFailureValue) {
    TempDir dir;
    const auto written = write_metrics_file(dir / "missing" / "hostlark.prom", "a 1\n");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().text.empty());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace hostlark::metrics
