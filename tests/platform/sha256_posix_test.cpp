/*
 * Checks sha256_file_hex on real files, comparing it with known digests and with a Sha256 object
 * that is fed the same bytes directly. Paths that cannot be read must give the system's own error
 * text.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace hostlark::platform {
namespace {

using testing::TempDir;

TEST(Sha256File, KnownDigestsAcrossBlockBoundaries) {
    struct Case {
        const char* name;
        std::string content;
        std::string digest;
    };
    for (const auto& c : std::vector<Case>{
             {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
             {"one million a", std::string(1000000, 'a'),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
         }) {
        TempDir dir;
        testing::write_file(dir / "f", c.content);
        auto digest = sha256_file_hex(dir / "f");
        ASSERT_TRUE(digest.has_value()) << c.name << ": " << digest.error().text;
        EXPECT_EQ(*digest, c.digest) << c.name;
    }
}

// Pieces fed in any split give the digest of the whole.
TEST(Sha256File, ExactBlockMultiplesMatchOneShot) {
    TempDir dir;
    std::string content;
    // The length is an exact multiple of SHA256_BLOCK_READ, so no short block marks the end of the
    // data.
    for (std::size_t i = 0; i < 3 * SHA256_BLOCK_READ; ++i)
        content.push_back(static_cast<char>(i * 7 + 3));
    testing::write_file(dir / "f", content);
    // The reference digest takes all the content in a single add.
    auto whole = Sha256::start();
    ASSERT_TRUE(whole.has_value());
    ASSERT_TRUE(whole->add(content).has_value());
    auto expected = whole->finish_hex();
    ASSERT_TRUE(expected.has_value());
    auto digest = sha256_file_hex(dir / "f");
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, *expected);
    // npos means that no character falls outside the set, so upper-case hex would fail here.
    EXPECT_EQ(digest->find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(Sha256File, AnUnreadableFileIsAnError) {
    TempDir dir;
    auto missing = sha256_file_hex(dir / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text, "No such file or directory");
    // On Linux a directory can be opened for reading and it is the read that fails, unlike the
    // missing file above.
    auto directory = sha256_file_hex(dir.path());
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().text, "Is a directory");
}

}  // namespace
}  // namespace hostlark::platform
