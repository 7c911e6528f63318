#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/event.h"

namespace hostlark::term {

// Turns the bytes a terminal sends for key presses and mouse reports into events. A sequence that
// is cut between two reads stays buffered until the rest arrives, so any split decodes the same. A
// lone ESC cannot be told from the start of a sequence by its bytes: the caller waits a moment for
// more and, if nothing comes, calls flush(), which makes it the Esc key.
class InputDecoder {
  public:
    std::vector<Event> feed(std::string_view bytes);
    std::vector<Event> flush();

    // True while an unfinished sequence waits for more bytes.
    bool waiting() const { return !pending_.empty() || skip_ != Skip::None; }

    // Where the rest of a sequence too long to be a key is being skipped.
    enum class Skip { None, CsiParameters, CsiIntermediates, Ss3Digits };

  private:
    std::vector<Event> decode(bool final);

    std::string pending_;
    Skip skip_ = Skip::None;
};

}  // namespace hostlark::term
