/*
 * Lays out rows in two passes, since no line can be padded before the widest cell of each column
 * is known.
 */
#include "report/text_columns.h"

#include <algorithm>

#include "report/printable.h"

namespace hostlark::report {
namespace {

constexpr std::string_view GAP = "  ";

}  // namespace

std::string aligned_lines(std::span<const std::vector<std::string_view>> lines,
                          std::size_t first_figure) {
    // Without this, front() would be called on an empty span.
    if (lines.empty()) return {};
    std::vector<std::size_t> widths(lines.front().size());
    for (const auto& line : lines)
        for (std::size_t c = 0; c < widths.size(); ++c)
            widths[c] = std::max(widths[c], display_width(line[c]));

    std::string out;
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // Never negative, as the width is the maximum over these same cells. In a column 5
            // wide, "up" gets 3 spaces, after it on the left side, before it among the figures.
            const std::string pad(widths[c] - display_width(line[c]), ' ');
            if (c > 0) out += GAP;
            if (c >= first_figure) out += pad;
            out += line[c];
            if (c < first_figure) out += pad;
        }
        out += '\n';
    }
    return out;
}

}  // namespace hostlark::report
