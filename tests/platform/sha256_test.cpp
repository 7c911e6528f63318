/*
 * Checks Sha256 against known digests, with messages fed whole, in pieces and from a file. The
 * same vectors serve digest_in_pieces, which drives the object directly, and sha256_file_hex. A
 * digest goes through start, then any number of add calls, then finish_hex, and each step returns
 * a Result that can carry an error.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace hostlark::platform {
namespace {

// The digest is kept as lower-case hex, since it is compared as text.
struct Vector {
    const char* name;
    std::string message;
    std::string digest;
};

// The FIPS 180-2 examples and the empty message.
std::vector<Vector> vectors() {
    return {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"one million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

// Returns the first error met, or the finished digest. An empty message skips the loop, so
// finish_hex then runs with no add before it.
platform::Result<std::string> digest_in_pieces(std::string_view message, std::size_t first_piece) {
    auto digest = Sha256::start();
    if (!digest) return platform::fail(digest.error());
    // Pieces that grow by one byte each, so that they straddle the 64-byte blocks everywhere.
    for (std::size_t piece = first_piece; !message.empty(); ++piece) {
        // The last piece is cut to what is left: 56 bytes from a first piece of 1 go as 1 to 10,
        // which makes 55, and then a single byte.
        const std::size_t count = std::min(piece, message.size());
        if (auto added = digest->add(message.substr(0, count)); !added)
            return platform::fail(added.error());
        message.remove_prefix(count);
    }
    return digest->finish_hex();
}

TEST(Sha256, KnownDigestsWholeAndInUnevenPieces) {
    for (const auto& v : vectors()) {
        // One more than the size feeds the message in a single add; 63 stops one byte short of a
        // block, so the next piece, of 64, crosses the boundary.
        for (const std::size_t first_piece :
             {v.message.size() + 1, std::size_t{1}, std::size_t{63}}) {
            SCOPED_TRACE(std::string(v.name) + ", first piece " + std::to_string(first_piece));
            auto digest = digest_in_pieces(v.message, first_piece);
            ASSERT_TRUE(digest.has_value()) << digest.error().text;
            EXPECT_EQ(*digest, v.digest);
        }
    }
}

TEST(Sha256, EmptyPiecesChangeNothing) {
    auto digest = Sha256::start();
    ASSERT_TRUE(digest.has_value()) << digest.error().text;
    // The pieces join to "abc", so the digest expected below is the one of that vector.
    for (std::string_view piece : {"", "a", "", "b", "", "c", ""})
        ASSERT_TRUE(digest->add(piece).has_value());
    auto hex = digest->finish_hex();
    ASSERT_TRUE(hex.has_value()) << hex.error().text;
    EXPECT_EQ(*hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, AFileDigestReadsInBlocks) {
    testing::TempDir dir;
    for (const auto& v : vectors()) {
        SCOPED_TRACE(v.name);
        // Each round reuses the name, so the write has to replace the former content for the
        // digest to match.
        testing::write_file(dir / "f", v.message);
        auto digest = sha256_file_hex(dir / "f");
        ASSERT_TRUE(digest.has_value()) << digest.error().text;
        EXPECT_EQ(*digest, v.digest);
    }
}

}  // namespace
}  // namespace hostlark::platform
