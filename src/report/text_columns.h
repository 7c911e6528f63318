#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hostlark::report {

// A table for a person: one line per entry of `lines`, each a row of cells, the first the
// header; each column as wide as its widest cell in terminal columns and two spaces from the
// next. The columns before `first_figure` read from the left and are padded to their width,
// the last one too; the others are right-aligned, so that figures line up. Every line ends
// with a line break. Each row has as many cells as the header.
std::string aligned_lines(std::span<const std::vector<std::string_view>> lines,
                          std::size_t first_figure);

// The header and the rows as aligned_lines lays them out; a row of another size than the
// header does not compile.
template <std::size_t COLUMNS>
std::string aligned_columns(const std::array<std::string_view, COLUMNS>& header,
                            const std::vector<std::array<std::string, COLUMNS>>& rows,
                            std::size_t first_figure) {
    std::vector<std::vector<std::string_view>> lines;
    lines.reserve(rows.size() + 1);
    lines.emplace_back(header.begin(), header.end());
    for (const auto& row : rows)
        lines.emplace_back(row.begin(), row.end());
    return aligned_lines(lines, first_figure);
}

}  // namespace hostlark::report
