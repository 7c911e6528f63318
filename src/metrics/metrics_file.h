#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace hostlark::metrics {

// Replaces the file at `path` with the exposition, whole or not at all, as the textfile
// collectors of node_exporter and windows_exporter read it: they read only names ending in
// ".prom", which the temporary file beside it never has, and a collector never sees half a
// file. The same bytes on every system: UTF-8 without a byte-order mark, lines ended by a
// line feed alone, the last one too.
platform::Result<void> write_metrics_file(const std::filesystem::path& path,
                                          std::string_view exposition);

}  // namespace hostlark::metrics
