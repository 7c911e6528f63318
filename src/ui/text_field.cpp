/*
 * Turns a typed text into styled spans for one row. With a cursor, the text is split into grapheme
 * clusters, the cursor's byte offset is matched to one of them, and clusters are dropped from the
 * left until the cursor's cell fits. The remainder is cut into the part before the cursor, the
 * cell under it and the part after, which is not trimmed to the width here.
 */
#include "ui/text_field.h"

#include <string>

#include "text/grapheme.h"
#include "text/line_edit.h"

namespace hostlark::ui {
namespace {

// `start` and `length` count bytes of the text, `width` counts columns: slicing uses the former,
// scrolling the latter.
struct Cluster {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint16_t width = 1;
};

// A control character or a broken byte is drawn as one replacement cell.
std::vector<Cluster> clusters_of(std::string_view text) {
    std::vector<Cluster> out;
    for (std::size_t pos = 0; pos < text.size();) {
        const Grapheme g = next_grapheme(text, pos);
        out.push_back(
            Cluster{pos, g.length, static_cast<std::uint16_t>(g.width < 0 ? 1 : g.width)});
        pos += g.length;
    }
    return out;
}

}  // namespace

std::vector<Span> text_field(std::string_view text, std::optional<std::size_t> cursor,
                             std::uint16_t width, term::Style style, std::string_view hint,
                             const Theme& theme) {
    const term::Style cursor_style = colours(theme.popup_bg, theme.text_bright);
    const term::Style hint_style = fg(theme.text_dim);
    if (text.empty()) {
        if (!cursor) return {Span{std::string(hint), hint_style}};
        // Without a hint the cursor still needs a cell, so a blank takes its place.
        const std::size_t first = hint.empty() ? 0 : next_grapheme_boundary(hint, 0);
        return {
            Span{first == 0 ? std::string(" ") : std::string(hint.substr(0, first)), cursor_style},
            Span{std::string(hint.substr(first)), hint_style}};
    }
    if (!cursor) return {Span{std::string(text), style}};

    const std::vector<Cluster> clusters = clusters_of(text);
    const std::size_t at = cursor_in(text, *cursor);
    std::size_t under = 0;  // the cluster under the cursor; clusters.size() at the end
    while (under < clusters.size() && clusters[under].start < at)
        ++under;
    const std::uint16_t cursor_width = under < clusters.size() ? clusters[under].width : 1;

    std::uint32_t before = 0;  // columns from the first shown cluster to the cursor
    for (std::size_t i = 0; i < under; ++i)
        before += clusters[i].width;
    // The cursor's cell counts even at the end of the text, so a text exactly as wide as the field
    // scrolls there.
    std::uint32_t all = before + cursor_width;
    for (std::size_t i = under + 1; i < clusters.size(); ++i)
        all += clusters[i].width;

    // Scrolled only when the whole does not fit and the cursor would be past the edge; then
    // the first column goes to the "…".
    std::size_t first = 0;
    bool cut = false;
    if (all > width && before + cursor_width > width) {
        cut = true;
        // With "abcdefgh", the cursor at the end and a width of 5, room is 4: five clusters go,
        // leaving "…fgh" and the cursor's blank, 5 columns.
        const std::uint32_t room = width > 0 ? width - 1u : 0u;
        while (first < under && before + cursor_width > room)
            before -= clusters[first++].width;
    }

    std::vector<Span> spans;
    if (cut) spans.push_back(Span{"…", hint_style});
    // When every cluster was dropped, the part before the cursor starts at the text's end and
    // comes out empty.
    const std::size_t shown_from = first < clusters.size() ? clusters[first].start : text.size();
    spans.push_back(Span{std::string(text.substr(shown_from, at - shown_from)), style});
    if (under < clusters.size()) {
        spans.push_back(Span{
            std::string(text.substr(clusters[under].start, clusters[under].length)), cursor_style});
        spans.push_back(
            Span{std::string(text.substr(clusters[under].start + clusters[under].length)), style});
    } else {
        spans.push_back(Span{" ", cursor_style});
    }
    return spans;
}

}  // namespace hostlark::ui
