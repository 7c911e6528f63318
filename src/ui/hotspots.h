#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "term/buffer.h"
#include "term/event.h"
#include "ui/draw.h"
#include "ui/theme.h"

namespace hostlark::ui {

// The last hotspot holding the cell: later ones were drawn over earlier ones.
const Hotspot* hotspot_at(const std::vector<Hotspot>& hotspots, std::uint16_t column,
                          std::uint16_t row);

// The key a hint names: "Enter", "Esc", "Space", "Tab", "PgUp", "PgDn", "Home", "End", an
// arrow, "F1" to "F12" or one character; of alternatives ("Esc/h") the first. Nothing for a
// name that is no one key ("↑↓").
std::optional<term::KeyEvent> key_named(std::string_view name);

// The hints drawn in `area` ("[Enter] save", "[q] quit"), each a click on its key, from the '['
// to the end of its label. Only brackets in the hints' colours count, so that a host name or a
// typed text that holds brackets is no hint.
void add_hint_hotspots(const term::Buffer& buf, term::Rect area, const Theme& theme,
                       std::vector<Hotspot>& out);

}  // namespace hostlark::ui
