// Terminal input decodes to the same keys and mouse reports however its reads split it, and
// every key is one the program can act on.

#include <string>
#include <vector>

#include "support.h"
#include "term/input_decoder.h"
#include "text/utf8.h"

using namespace hostlark;
using fuzz::require;
using term::Event;
using term::KeyCode;
using term::KeyEvent;

namespace {

// The pieces as successive reads, then the wait for more running out.
std::vector<Event> decode(const std::vector<std::string_view>& pieces) {
    term::InputDecoder decoder;
    std::vector<Event> keys;
    for (std::string_view piece : pieces) {
        auto more = decoder.feed(piece);
        // Events are appended in the order of the reads, so the final list does not show where the
        // cuts were.
        keys.insert(keys.end(), more.begin(), more.end());
    }
    // Asked before any flush, because this must hold for the state the last read left behind.
    if (!decoder.waiting())
        require(decoder.flush().empty(), "a decoder that waits for nothing holds no key");
    // Settles input that stops where more could follow, so its events take part in the comparison
    // as well.
    auto rest = decoder.flush();
    keys.insert(keys.end(), rest.begin(), rest.end());
    require(!decoder.waiting(), "after the wait ran out nothing is pending");
    return keys;
}

// Ties the three parts of a key together: text belongs to Char alone and a nonzero f_number to F
// alone, so a key of any other code carries neither.
void check_key(const KeyEvent& k) {
    if (k.code == KeyCode::Char) {
        // Validity comes first because the loop below relies on the decoded lengths to walk the
        // text.
        require(!k.text.empty() && is_valid_utf8(k.text), "a character key holds valid UTF-8",
                k.text);
        for (std::size_t pos = 0; pos < k.text.size();) {
            const DecodedChar c = decode_utf8(k.text, pos);
            // A width of 0, as a combining mark has, passes; only a negative width is refused.
            require(code_point_width(c.code_point) >= 0, "a character key holds no control",
                    k.text);
            // Moves by bytes, not characters: a two-byte é takes pos from 0 to 2.
            pos += c.length;
        }
    } else {
        require(k.text.empty(), "only character keys carry text");
    }
    if (k.code == KeyCode::F)
        require(k.f_number >= 1 && k.f_number <= 24, "function keys are F1 to F24");
    else
        require(k.f_number == 0, "only function keys carry a number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::as_text(data, size);
    // Empty input is still one empty read here but no read at all in the byte by byte run, and
    // both must give the same events.
    const std::vector<Event> whole = decode({bytes});
    for (const Event& e : whole) {
        require(std::holds_alternative<KeyEvent>(e) || std::holds_alternative<term::MouseEvent>(e),
                "input holds keys and mouse reports only");
        if (const auto* k = std::get_if<KeyEvent>(&e)) check_key(*k);
    }
    // Cuts at every byte boundary, so each multi-byte character or escape sequence is split at all
    // its inner points.
    require(decode(fuzz::single_bytes(bytes)) == whole,
            "keys read byte by byte are the keys read at once");
    require(decode(fuzz::random_pieces(bytes, fuzz::hash(bytes))) == whole,
            "keys read in pieces are the keys read at once");
    return 0;
}
