#include "update/update_run.h"

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/thread.h"
#include "update/asset.h"
#include "update/download.h"
#include "update/executable_format.h"
#include "update/extract.h"
#include "update/install.h"
#include "update/leftovers.h"
#include "update/release.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;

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

update::Failed failed(std::string context, const platform::Error& error) {
    return update::Failed{std::move(context) + ": " + error.text};
}

bool stopped(const StopFlag& stop) {
    return stop && stop->requested();
}

const update::Failed STOPPED{"update stopped"};

// The run's work directory: removed when the run fails, which is every way out until the
// run calls succeeded(); then only what the install no longer needs goes.
class WorkDirectory {
  public:
    explicit WorkDirectory(fs::path path) : path_(std::move(path)) {}
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;
    ~WorkDirectory() {
        std::error_code ignored;
        if (!succeeded_) {
            fs::remove_all(path_, ignored);
        } else if (install_needs_extracted_file()) {
            fs::remove(path_ / ASSET_NAME, ignored);
        } else {
            fs::remove_all(path_, ignored);
        }
    }
    const fs::path& path() const { return path_; }
    void succeeded() { succeeded_ = true; }

  private:
    fs::path path_;
    bool succeeded_ = false;
};

UpdateState update_steps(const UiSender& sender, const std::string& version,
                         const UpdateSetup& setup) {
    auto executable = setup.executable_path();
    if (!executable) return failed("cannot find executable", executable.error());
    if (!executable->has_parent_path()) return update::Failed{"cannot find executable directory"};
    // The file the next start runs must be there to be replaced: a new file beside a
    // vanished one would be reported as installed and never run.
    std::error_code size_error;
    const std::uint64_t program_size = fs::file_size(*executable, size_error);
    if (size_error) return failed("cannot find executable", platform::Error{size_error.message()});
    const UpdateLimits limits = setup.limits.value_or(limits_for_program(program_size));

    send_update_state(sender, update::Checking{});
    const auto release = fetch_release(version, setup.endpoint, setup.stop);
    if (stopped(setup.stop)) return STOPPED;
    if (!release) return update::Failed{"could not find release asset"};
    // Code that cannot be checked is not installed, so it is not fetched either.
    if (!release->checksum) return update::Failed{"checksum missing"};

    send_update_state(sender, update::Downloading{version});
    // A fresh directory of our own: a predictable name in a shared place could be prepared
    // by another user to swap the archive between its check and its extraction.
    auto created = platform::create_private_directory(
        platform::temp_directory(), std::string(WORK_FOLDER_PREFIX) + name_safe(version) + "-");
    if (!created) return failed("download failed", created.error());
    WorkDirectory work_dir(*created);
    // Named after the asset, not the address, whose last part may be empty or a query.
    const auto archive = work_dir.path() / ASSET_NAME;
    if (auto downloaded =
            download_file(release->download_url, archive, setup.endpoint.extra_ca_file,
                          limits.archive_bytes, setup.stop);
        !downloaded)
        return stopped(setup.stop) ? STOPPED : failed("download failed", downloaded.error());

    auto digest = platform::sha256_file_hex(archive);
    if (!digest) return failed("checksum error", digest.error());
    if (*digest != *release->checksum) return update::Failed{"checksum mismatch"};
    if (stopped(setup.stop)) return STOPPED;

    send_update_state(sender, update::Installing{version});
    auto extracted = extract_executable(archive, work_dir.path(), limits.executable_bytes);
    if (!extracted) return failed("extract failed", extracted.error());
    if (auto usable =
            check_native_executable(*extracted, std::string(EXECUTABLE_NAME) + " in the archive");
        !usable)
        return failed("extract failed", usable.error());
    if (stopped(setup.stop)) return STOPPED;
    if (auto installed = install_executable(*extracted, *executable, version); !installed)
        return update::Failed{installed.error().text};
    work_dir.succeeded();
    return update::Done{version};
}

}  // namespace

UpdateLimits limits_for_program(std::uint64_t program_size) {
    const std::uint64_t executable =
        std::max(MIN_EXECUTABLE_LIMIT, program_size > UINT64_MAX / EXECUTABLE_GROWTH
                                           ? UINT64_MAX / 2
                                           : program_size * EXECUTABLE_GROWTH);
    return {executable + ARCHIVE_EXTRA, executable};
}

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
