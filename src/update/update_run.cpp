#include "update/update_run.h"

#include "platform/files.h"
#include "platform/thread.h"
#include "update/download.h"
#include "update/extract.h"
#include "update/install.h"
#include "update/leftovers.h"
#include "update/release.h"
#include "update/sha256.h"

namespace hostlark {
namespace {

// The version is part of a directory name; only characters that are safe there are kept.
std::string name_safe(std::string_view version) {
    std::string name;
    for (char c : version) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == '+';
        name.push_back(safe ? c : '_');
    }
    return name;
}

std::string archive_file_name(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

update::Failed failed(std::string context, const Error& error) {
    return update::Failed{std::move(context) + ": " + error.text};
}

UpdateState update_steps(const UiSender& sender, const std::string& version,
                         const UpdateSetup& setup) {
    auto executable = setup.executable_path();
    if (!executable) return failed("cannot find executable", executable.error());
    if (!executable->has_parent_path()) return update::Failed{"cannot find executable directory"};

    send_update_state(sender, update::Checking{});
    const auto release = fetch_release(version, setup.endpoint);
    if (!release) return update::Failed{"could not find release asset"};
    // Code that cannot be checked is not installed, so it is not fetched either.
    if (!release->checksum) return update::Failed{"checksum missing"};

    send_update_state(sender, update::Downloading{version});
    // A fresh directory of our own: a predictable name in a shared place could be prepared
    // by another user to swap the archive between its check and its extraction.
    auto work_dir = create_private_directory(
        platform::temp_directory(), std::string(WORK_FOLDER_PREFIX) + name_safe(version) + "-");
    if (!work_dir) return failed("download failed", work_dir.error());
    const auto archive = *work_dir / archive_file_name(release->download_url);
    if (auto downloaded =
            download_file(release->download_url, archive, setup.endpoint.extra_ca_file);
        !downloaded)
        return failed("download failed", downloaded.error());

    auto digest = sha256_file_hex(archive);
    if (!digest) return failed("checksum error", digest.error());
    if (*digest != *release->checksum) return update::Failed{"checksum mismatch"};

    send_update_state(sender, update::Installing{version});
    auto extracted = extract_executable(archive, *work_dir);
    if (!extracted) return failed("extract failed", extracted.error());
    if (auto installed = install_executable(*extracted, *executable, version); !installed)
        return update::Failed{installed.error().text};
    return update::Done{version};
}

}  // namespace

void send_update_state(const UiSender& sender, UpdateState state) {
    (void)sender.send(msg::Update{std::move(state)});
}

void run_update(UiSender sender, std::string version, UpdateSetup setup) {
    UpdateState last = update_steps(sender, version, setup);
    setup.running->store(false);
    send_update_state(sender, std::move(last));
}

bool start_update_thread(UiSender sender, std::string version, const UpdateSetup& setup) {
    if (setup.running->exchange(true)) return false;
    auto thread = platform::start_thread(
        [sender, version = std::move(version), setup] { run_update(sender, version, setup); });
    if (!thread) {
        setup.running->store(false);
        send_update_state(sender, update::Failed{"failed to spawn thread"});
        return false;
    }
    // Nobody waits for it: it ends by itself after its last message, or with the process.
    thread->detach();
    return true;
}

}  // namespace hostlark
