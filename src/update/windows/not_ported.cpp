// The Windows side of the self-update is not finished: WinHTTP for https_get and the
// PowerShell updater script for install_executable are still to come (WinHTTP behind the
// platform layer, whose headers alone may include it). Until then every request fails, so the
// release check never announces a release and `u` answers "no update available"; the rest of
// the program is unaffected. The archive reader and the digest are in zip_archive.cpp and
// sha256_bcrypt.cpp.

#include "update/https_client.h"
#include "update/install.h"

namespace hostlark {
namespace {

Error not_ported() {
    return Error{"not available in the Windows build yet"};
}

}  // namespace

Result<void> https_get(const HttpsGet&, const BodySink&) {
    return not_ported();
}

Result<void> install_executable(const std::filesystem::path&, const std::filesystem::path&) {
    return Error{"updater script failed: " + not_ported().text};
}

}  // namespace hostlark
