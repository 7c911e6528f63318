#pragma once

#include <string>

#include "term/buffer.h"
#include "term/encoder.h"

namespace hostlark::term {

// The bytes that turn a terminal in `state` showing `previous` into one showing `next`, and
// `state` into what the terminal is then known to hold. Only changed cells are written; an
// unchanged frame gives the empty string. With `full` (first frame, new size, unknown
// screen), or when the two areas differ, the screen is cleared and `next` written whole. Cell
// coordinates are screen coordinates from 0. The pen is left as the last cell needed it (the
// program resets it when it gives the terminal back), and frames large enough to be seen
// drawing are wrapped in synchronized-output marks. Colours are sent as `colours` makes them.
std::string diff_frames(const Buffer& previous, const Buffer& next, bool full, WriterState& state,
                        const ColourMap& colours = TRUE_COLOUR);

}  // namespace hostlark::term
