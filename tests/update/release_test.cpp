/*
 * Tests how release data is turned into a download URL and a checksum, without any network. The
 * notes in the body are searched line by line for the asset's checksum, the JSON must stay within
 * a nesting limit, and the release must carry the expected version and the named asset. A missing
 * checksum does not refuse the release, while a wrong tag, a missing asset or an unusable URL
 * does. The parsing cases mostly start from one good release and spoil a single part of it.
 */
#include "update/release.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "update/asset.h"
#include "update/release_data.h"

namespace hostlark {
namespace {

// The functions under test take the asset name as an argument, so this fixed name serves on any
// system.
constexpr const char* ASSET = "hostlark-linux-x86_64.zip";
const std::string DIGEST = std::string(64, 'a');

TEST(FindAssetChecksum, OnlyAChecksumLineForTheAssetCounts) {
    // A second well-formed digest, so that the result shows which line it was taken from.
    const std::string other = std::string(64, 'b');
    const std::string asset = ASSET;
    struct Case {
        const char* name;
        std::string notes;
        std::optional<std::string> checksum;
    };
    // A checksum line is 64 hex digits, then one space, two spaces or a space and a star, then the
    // exact asset name; blanks around it and a trailing carriage return are ignored. So 63 or 65
    // digits, a third space or .sig after the name make it an ordinary line, and the search goes
    // on to the next.
    for (const auto& c : std::vector<Case>{
             {"text mode, two spaces", DIGEST + "  " + asset + "\n", DIGEST},
             {"binary mode, space and star", DIGEST + " *" + asset + "\n", DIGEST},
             {"one space, among other lines", "Fixes.\n\n" + DIGEST + " " + asset + "\nThanks\n",
              DIGEST},
             {"CRLF line ends", "Notes\r\n" + DIGEST + "  " + asset + "\r\nmore\r\n", DIGEST},
             {"last line without a line feed", "x\n" + DIGEST + "  " + asset, DIGEST},
             {"indented, as in a code block", "    " + DIGEST + "  " + asset + "  \n", DIGEST},
             {"mixed-case digest is taken as written", "ABCDEF" + DIGEST.substr(6) + "  " + asset,
              "ABCDEF" + DIGEST.substr(6)},
             {"the first of two checksum lines",
              DIGEST + "  " + asset + "\n" + other + "  " + asset, DIGEST},
             // Lines that mention the asset but are not its checksum line are passed over.
             {"a prose line first", "Download " + asset + " below\n" + DIGEST + "  " + asset + "\n",
              DIGEST},
             {"the signature's line first",
              other + "  " + asset + ".sig\n" + DIGEST + "  " + asset + "\n", DIGEST},
             {"a longer name first", other + "  old-" + asset + "\n" + DIGEST + "  " + asset,
              DIGEST},
             {"a line with the name alone first", asset + "\n" + DIGEST + " " + asset, DIGEST},
             // Nothing else is a checksum line.
             {"no line names the asset", DIGEST + "  other.zip\n", std::nullopt},
             {"only a prose line", "Download " + asset + " here\n", std::nullopt},
             {"name is case-sensitive", DIGEST + "  HOSTLARK-LINUX-X86_64.ZIP\n", std::nullopt},
             {"name in a folder", DIGEST + "  dist/" + asset + "\n", std::nullopt},
             {"words after the name", DIGEST + "  " + asset + " (linux)\n", std::nullopt},
             {"63 digits", DIGEST.substr(1) + "  " + asset + "\n", std::nullopt},
             {"65 digits", DIGEST + "a  " + asset + "\n", std::nullopt},
             {"a digit that is not hex", "g" + DIGEST.substr(1) + "  " + asset, std::nullopt},
             {"three spaces", DIGEST + "   " + asset + "\n", std::nullopt},
             {"a tab", DIGEST + "\t" + asset + "\n", std::nullopt},
             {"Unicode space", DIGEST + "\xE3\x80\x80" + asset, std::nullopt},  // U+3000
             {"a word before the digest", "sha256: " + DIGEST + "  " + asset, std::nullopt},
             {"empty notes", "", std::nullopt},
         }) {
        EXPECT_EQ(find_asset_checksum(ASSET, c.notes), c.checksum) << c.name;
    }
}

// A release that parses when its tag fits the expected version. The order of the assets matters:
// cases below reach the Windows entry as assets[0] and the wanted one as assets[1].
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
    // Changes its own copy of a release and gives back the text, which is what the parser takes.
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
                       // The list becomes 7, the Windows asset, the wanted asset and a namesake
                       // with another URL. The number must be passed over, and the first match
                       // must win over the later one.
                       j["assets"].insert(j["assets"].begin(), 7);
                       j["assets"].push_back(
                           {{"name", ASSET}, {"browser_download_url", "https://later"}});
                   }),
              found},
             {"url not a string",
              with(release("0.2.0"), [](auto& j) { j["assets"][1]["browser_download_url"] = 1; }),
              std::nullopt},
             {"nested deeper than the limit",
              with(release("0.2.0"),
                   [](auto& j) {
                       // An empty array is one level and the loop adds MAX_JSON_DEPTH - 1, so this
                       // value alone reaches the limit. The root object, the assets array and the
                       // asset object put three more levels around it. It hangs on the Windows
                       // entry, which shows that the limit covers parts of the text that are not
                       // used.
                       nlohmann::json deep = nlohmann::json::array();
                       for (int i = 1; i < MAX_JSON_DEPTH; ++i)
                           deep = nlohmann::json::array({deep});
                       j["assets"][0]["uploader"] = deep;
                   }),
              std::nullopt},
             {"nested up to the limit",
              with(release("0.2.0"),
                   [](auto& j) {
                       nlohmann::json deep = nlohmann::json::array();
                       // Three fewer rounds leave room for those three outer levels. With a limit
                       // of 10 the loop would run 6 times, giving 7 levels here and exactly 10 in
                       // the whole text.
                       for (int i = 1; i < MAX_JSON_DEPTH - 3; ++i)
                           deep = nlohmann::json::array({deep});
                       j["assets"][0]["uploader"] = deep;
                   }),
              found},
             {"not JSON", "<html>rate limited</html>", std::nullopt},
             {"not an object", "[1,2]", std::nullopt},
         }) {
        EXPECT_EQ(parse_release(c.json, "0.2.0", ASSET), c.info) << c.name;
    }
}

TEST(JsonDepthWithin, CountsBracketsOutsideStrings) {
    struct Case {
        const char* name;
        std::string json;
        bool within_two;
    };
    // Square brackets and braces count alike. In the case of unbalanced closers the count stays at
    // 0 through the four closers and then climbs to 3; had it sunk to -4 it would only reach -1
    // and pass. Text without brackets passes, because only depth is judged here and not whether
    // the text is JSON.
    for (const auto& c : std::vector<Case>{
             {"flat", R"({"a": 1, "b": [1, 2]})", true},
             {"three levels", R"({"a": [{"b": 1}]})", false},
             {"two levels, then again", R"([[1], [2], {"x": 3}])", true},
             {"brackets in a string", R"({"a": "[[[{{{"})", true},
             {"an escaped quote in a string", R"({"a": "\"[[[", "b": 1})", true},
             {"an escaped backslash ends before the quote", R"({"a": "\\", "b": [[1]]})", false},
             {"unbalanced closers do not go below zero", R"(]]]]{[[1]]})", false},
             {"not JSON at all", "<html>", true},
         }) {
        EXPECT_EQ(json_depth_within(c.json, 2), c.within_two) << c.name;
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
