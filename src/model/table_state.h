#pragma once

#include <cstddef>
#include <optional>

namespace hostlark {

// Where the host table's selection is and which row it shows first; the drawing moves `offset`
// so that the selected row stays visible.
struct TableState {
    std::optional<std::size_t> selected;  // position in the rows, header rows counted
    std::size_t offset = 0;               // first visible row
    friend bool operator==(const TableState&, const TableState&) = default;
};

}  // namespace hostlark
