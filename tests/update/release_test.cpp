#include "update/release.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "update/asset.h"

namespace hostlark {
namespace {

constexpr const char* ASSET = "hostlark-linux-x86_64.zip";
const std::string DIGEST = std::string(64, 'a');

TEST(FindAssetChecksum, FirstWordOfTheFirstLineNamingTheAsset) {
    struct Case {
        const char* name;
        std::string notes;
        std::optional<std::string> checksum;
    };
    for (const auto& c : std::vector<Case>{
             {"digest line", DIGEST + "  " + ASSET + "\n", DIGEST},
             {"among other lines", "Fixes.\n\n" + DIGEST + " " + ASSET + "\nThanks\n", DIGEST},
             {"CRLF line ends", "Notes\r\n" + DIGEST + "  " + ASSET + "\r\nmore\r\n", DIGEST},
             {"CRLF on the matching last line", DIGEST + " *" + ASSET + "\r", DIGEST},
             {"last line without a line feed", "x\n" + DIGEST + "\t" + ASSET, DIGEST},
             {"no line names the asset", DIGEST + "  other.zip\n", std::nullopt},
             {"only a line with the name alone", std::string(ASSET) + "\n", std::nullopt},
             {"a one-word line is passed over", std::string(ASSET) + "\n" + DIGEST + " " + ASSET,
              DIGEST},
             {"first word not hex",
              std::string("Download ") + ASSET + " here\n" + DIGEST + " " + ASSET, "Download"},
             {"name is case-sensitive", DIGEST + " HOSTLARK-LINUX-X86_64.ZIP\n", std::nullopt},
             {"Unicode space separates",
              DIGEST + "\xE3\x80\x80" + ASSET,  // U+3000
              DIGEST},
             {"leading blanks are not a word", "   " + DIGEST + "  " + ASSET, DIGEST},
             {"empty notes", "", std::nullopt},
         }) {
        EXPECT_EQ(find_asset_checksum(ASSET, c.notes), c.checksum) << c.name;
    }
}

nlohmann::json release(std::string tag) {
    return {{"tag_name", std::move(tag)},
            {"body", DIGEST + "  " + ASSET + "\n"},
            {"assets",
             {{{"name", "hostlark-windows-x86_64.zip"}, {"browser_download_url", "https://w/x"}},
              {{"name", ASSET}, {"browser_download_url", "https://h/dl/" + std::string(ASSET)}}}}};
}

TEST(ParseRelease, TakesTheNamedAssetOfTheExpectedVersion) {
    struct Case {
        const char* name;
        std::string json;
        std::optional<ReleaseInfo> info;
    };
    const ReleaseInfo found{"https://h/dl/" + std::string(ASSET), DIGEST};
    auto with = [](nlohmann::json j, auto change) {
        change(j);
        return j.dump();
    };
    for (const auto& c : std::vector<Case>{
             {"as published", release("v0.2.0").dump(), found},
             {"all leading v removed", release("vv0.2.0").dump(), found},
             {"tag moved on", release("v0.2.1").dump(), std::nullopt},
             {"uppercase V stays", release("V0.2.0").dump(), std::nullopt},
             {"tag not a string", with(release(""), [](auto& j) { j["tag_name"] = 2; }),
              std::nullopt},
             {"no body: no checksum", with(release("0.2.0"), [](auto& j) { j.erase("body"); }),
              ReleaseInfo{found.download_url, std::nullopt}},
             {"body not a string", with(release("0.2.0"), [](auto& j) { j["body"] = nullptr; }),
              ReleaseInfo{found.download_url, std::nullopt}},
             {"assets not an array",
              with(release("0.2.0"), [](auto& j) { j["assets"] = nlohmann::json::object(); }),
              std::nullopt},
             {"asset missing", with(release("0.2.0"), [](auto& j) { j["assets"].erase(1); }),
              std::nullopt},
             {"first matching object wins",
              with(release("0.2.0"),
                   [](auto& j) {
                       j["assets"].insert(j["assets"].begin(), 7);
                       j["assets"].push_back(
                           {{"name", ASSET}, {"browser_download_url", "https://later"}});
                   }),
              found},
             {"url not a string",
              with(release("0.2.0"), [](auto& j) { j["assets"][1]["browser_download_url"] = 1; }),
              std::nullopt},
             {"not JSON", "<html>rate limited</html>", std::nullopt},
             {"not an object", "[1,2]", std::nullopt},
         }) {
        EXPECT_EQ(parse_release(c.json, "0.2.0", ASSET), c.info) << c.name;
    }
}

// The names the releases are published under, as the build for each system looks for them.
TEST(Asset, NamesThisPlatformsArchiveAndExecutable) {
#if defined(_WIN32)
    EXPECT_EQ(ASSET_NAME, "hostlark-windows-x86_64.zip");
    EXPECT_EQ(EXECUTABLE_NAME, "hostlark.exe");
#elif defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(ASSET_NAME, ASSET);
    EXPECT_EQ(EXECUTABLE_NAME, "hostlark");
#else
    GTEST_SKIP() << "no published release for this system to compare with";
#endif
}

}  // namespace
}  // namespace hostlark
