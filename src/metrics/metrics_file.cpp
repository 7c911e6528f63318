#include "metrics/metrics_file.h"

#include <string>

#include "platform/files.h"

namespace hostlark::metrics {

platform::Result<void> write_metrics_file(const std::filesystem::path& path,
                                          std::string_view exposition) {
    // windows_exporter's textfile collector documents that "the .prom file must end with an
    // empty line feed to work properly" (docs/collector.textfile.md), and the text format
    // itself ends every line with one. The bytes go to the file as they are, never through a
    // text-mode stream, so Windows gets LF line ends too, which both collectors parse.
    if (!exposition.empty() && exposition.back() != '\n') {
        std::string ended(exposition);
        ended.push_back('\n');
        return platform::write_file_atomically(path, ended);
    }
    return platform::write_file_atomically(path, exposition);
}

}  // namespace hostlark::metrics
