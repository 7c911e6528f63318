#pragma once

#include <string>

#include "term/buffer.h"

namespace hostlark::term {

// The bytes that turn a screen showing `previous` into one showing `next`: only changed cells
// are written, wrapped in synchronized-output marks and ended with an SGR reset. An unchanged
// frame gives the empty string. With `full` (first frame, new size, unknown screen), or when
// the two areas differ, the screen is cleared and `next` written whole. Cell coordinates are
// screen coordinates from 0.
std::string diff_frames(const Buffer& previous, const Buffer& next, bool full);

}  // namespace hostlark::term
