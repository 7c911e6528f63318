#pragma once

#include <cstddef>
#include <string>

#include "term/event.h"

namespace hostlark {

// What a key does to a line being typed, as in a shell: characters go in at the cursor, and
// the keys of the line-editing table move and delete. False when the key is none of these, for
// the dialog to act on.
bool edit_line(std::string& text, std::size_t& cursor, const term::KeyEvent& key);

}  // namespace hostlark
