#pragma once

#include <cstddef>

namespace hostlark {

// Which row the host table shows first; the drawing moves it so that the selected host's row
// stays visible. The selection itself is the selected host (App::selected), from which its row
// is found afresh for every frame: a row position would point at another host after a sort,
// a filter or a probe outcome changed the view.
struct TableState {
    std::size_t offset = 0;  // first visible row, header rows counted
    friend bool operator==(const TableState&, const TableState&) = default;
};

}  // namespace hostlark
