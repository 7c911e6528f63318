#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "platform/file_naming.h"
#include "platform/posix/fd.h"

namespace hostlark::platform {
namespace {

using posix::read_all;
using posix::UniqueFd;
using posix::write_all;

// What the kernel allows in a chain of symbolic links on Linux.
constexpr int MAX_LINK_DEPTH = 40;

// Reads errno, so it must run before any cleanup call that could overwrite it.
Error os_error() {
    return posix::errno_error();
}

// Nanoseconds since 1970.
std::int64_t modified_ns(const struct stat& st) {
#ifdef __APPLE__
    const auto& m = st.st_mtimespec;
#else
    const auto& m = st.st_mtim;
#endif
    // Two seconds and five nanoseconds give 2,000,000,005.
    return static_cast<std::int64_t>(m.tv_sec) * 1'000'000'000 + m.tv_nsec;
}

// For failures found here rather than by a system call, where errno says nothing: EISDIR after a
// successful stat, ELOOP after counting links.
Error error_of(int code) {
    return Error(std::generic_category().message(code),
                 std::error_code(code, std::generic_category()));
}

// Anything but a regular file is refused before it is opened, so that opening a device has
// no effect of its own; the descriptor is checked again, as the path may have changed.
Result<UniqueFd> open_regular(const std::filesystem::path& path, struct stat& st) {
    // Captures `st` by reference, so it judges whichever of stat and fstat filled it last.
    auto refuse = [&]() -> Error {
        if (S_ISDIR(st.st_mode)) return error_of(EISDIR);
        return Error("not a regular file");
    };
    if (::stat(path.c_str(), &st) != 0) return fail(os_error());
    if (!S_ISREG(st.st_mode)) return fail(refuse());
    // Should the path have become a FIFO since the stat, O_NONBLOCK keeps the open from waiting
    // for a writer; O_NOCTTY keeps a terminal from becoming the controlling one.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return fail(os_error());
    if (::fstat(fd.get(), &st) != 0) return fail(os_error());
    if (!S_ISREG(st.st_mode)) return fail(refuse());
    return fd;
}

// A new, empty temporary file beside `target`, open for writing and readable by its owner
// alone (mkstemp's 0600). Every temporary is made here, so that every one a crash leaves
// behind has the name remove_stale_temporary_files looks for.
struct Temporary {
    std::string path;
    UniqueFd fd;
};
Result<Temporary> create_temporary(const std::filesystem::path& target) {
    // mkstemp writes the random characters over the X's in this very buffer, so `path` holds the
    // real name afterwards.
    std::string path = temporary_name(target, std::string(TEMP_RANDOM_CHARS, 'X')).string();
    UniqueFd fd(::mkstemp(path.data()));
    if (!fd) return fail(os_error());
    return Temporary{std::move(path), std::move(fd)};
}

// Renames the finished `from` over `to`, then flushes the directory, as the rename is only
// durable once the directory is on the disk too. The flush is best effort: a file system
// that cannot flush a directory has still done the rename.
Result<void> durable_rename(const std::string& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return fail(os_error());
    const std::filesystem::path dir = to.parent_path();
    // A bare file name has an empty parent, which stands for the working directory.
    UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) (void)::fsync(fd.get());
    return {};
}

}  // namespace

// Follows links by hand because the last one may point to a file that does not exist yet: with a
// -> b and no b, the result is b, ready to be created. A path that is no link comes back
// unchanged.
Result<std::filesystem::path> link_target(const std::filesystem::path& start) {
    std::filesystem::path path = start;
    // Reading a grown link again also uses up a round, so the loop ends even if the link keeps
    // changing.
    for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            return fail(os_error());
        }
        if (!S_ISLNK(st.st_mode)) return path;
        // The spare byte tells a whole target from a cut one: a 5-byte target gets 6 bytes, and
        // readlink returning all 6 means there may be more. Some file systems report size 0 for a
        // link, hence the 255.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return fail(os_error());
        // A link that grew between the two calls is read again.
        if (static_cast<std::size_t>(n) == target.size()) continue;
        target.resize(static_cast<std::size_t>(n));
        std::filesystem::path next(target);
        // A relative target counts from the link's own folder: /a/link pointing to b leads to
        // /a/b.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return fail(error_of(ELOOP));
}

Result<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    struct stat st {};
    auto fd = open_regular(path, st);
    if (!fd) return fail(fd.error());
    const Error too_large{"larger than " + size_text(max_bytes)};
    // Checked before the reserve below, so an oversized file costs no memory. A file of exactly
    // max_bytes is accepted.
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return fail(too_large);
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd->get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error());
        if (n == 0) return text;
        // The file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > max_bytes) return fail(too_large);
        text.append(buf, static_cast<std::size_t>(n));
    }
}

// Pieces already given to `sink` are not taken back when a later read fails, so the caller must
// discard what it built from them.
Result<void> read_file_pieces(const std::filesystem::path& path,
                              const std::function<void(std::string_view)>& sink,
                              std::size_t piece_size) {
    struct stat st {};
    auto fd = open_regular(path, st);
    if (!fd) return fail(fd.error());
    if (!read_all(fd->get(), sink, piece_size)) return fail(os_error());
    return {};
}

Result<std::string> read_file_end(const std::filesystem::path& path, FileEnd end,
                                  std::size_t max_bytes) {
    struct stat st {};
    auto fd = open_regular(path, st);
    if (!fd) return fail(fd.error());
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (end == FileEnd::End && size > max_bytes &&
        ::lseek(fd->get(), static_cast<off_t>(size - max_bytes), SEEK_SET) < 0)
        return fail(os_error());
    std::string text(max_bytes, '\0');
    std::size_t got = 0;
    while (got < max_bytes) {
        const ssize_t n = ::read(fd->get(), text.data() + got, max_bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error());
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   std::chrono::milliseconds) {
    auto real = link_target(target);
    if (!real) return fail(real.error());
    // A new file gets 0644; an existing one passes its permission bits on to its replacement,
    // which would otherwise keep the temporary's 0600.
    mode_t mode = 0644;
    if (struct stat st{}; ::stat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;

    auto temporary = create_temporary(*real);
    if (!temporary) return fail(temporary.error());
    auto& [tmp, fd] = *temporary;
    // Holds the first failure; the steps after it are skipped, except the close. The fsync comes
    // before the rename, so that a crash cannot leave the target's name on content that never
    // reached the disk.
    std::optional<Error> error;
    if (!write_all(fd.get(), content)) error = os_error();
    if (!error && ::fchmod(fd.get(), mode) != 0) error = os_error();
    if (!error && ::fsync(fd.get()) != 0) error = os_error();
    if (!fd.close() && !error) error = os_error();
    if (!error) {
        if (auto renamed = durable_rename(tmp, *real); !renamed) error = renamed.error();
    }
    // A failed rename leaves the temporary in place too, so every failure above ends with its
    // removal.
    if (error) {
        ::unlink(tmp.c_str());
        return fail(*error);
    }
    return {};
}

// lstat does not follow links, so a symbolic link gives false and both it and its target stay.
bool remove_regular_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

// Goes one level deep: a folder that holds another folder loses its other entries, but rmdir then
// fails and it stays. The age is the folder's own modification time, which moves when entries are
// added or removed, not when a file inside is rewritten.
void remove_folders_unchanged_since(const std::filesystem::path& parent, std::string_view prefix,
                                    std::chrono::system_clock::time_point before) {
    const std::int64_t before_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count();
    // With an error code the iterators do not throw; a failed step just ends the scan.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& folder = it->path();
        if (!folder.filename().string().starts_with(prefix)) continue;
        // Another user's folder is never touched, even where the system would allow it.
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (modified_ns(st) >= before_ns) continue;
        std::error_code inner;
        for (std::filesystem::directory_iterator entry(folder, inner), last;
             !inner && entry != last; entry.increment(inner)) {
            // lstat again, so a link to a folder is itself unlinked and nothing behind it is
            // touched.
            struct stat held {};
            if (::lstat(entry->path().c_str(), &held) == 0 && !S_ISDIR(held.st_mode))
                ::unlink(entry->path().c_str());
        }
        ::rmdir(folder.c_str());
    }
}

// Gives false, not an error, when the file already exists.
Result<bool> create_new_file(const std::filesystem::path& path, std::string_view content) {
    auto real = link_target(path);
    if (!real) return fail(real.error());
    // O_EXCL makes the check and the creation one step, so only one of two processes racing here
    // gets true. It also refuses a symbolic link, even a dangling one, which is why the link was
    // resolved first.
    UniqueFd fd(::open(real->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) {
        if (errno == EEXIST) return false;
        Error error = os_error();
        // Say which file could not be made when it is not the one named.
        if (*real != path) error.text = real->string() + ": " + error.text;
        return fail(error);
    }
    // Half a file would stand for a whole one from now on.
    if (!write_all(fd.get(), content) || !fd.close()) {
        Error error = os_error();
        ::unlink(real->c_str());
        return fail(error);
    }
    return true;
}

// The file must already exist, as O_CREAT is not given. No newline is added after `line`; the
// caller includes it.
Result<void> append_line(const std::filesystem::path& path, std::string_view line,
                         std::string_view first_if_empty, std::chrono::milliseconds) {
    // Reading is needed for the look at the last byte; O_APPEND puts each write at the current end
    // of the file.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return fail(os_error());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error());
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    const off_t size = st.st_size;
    std::string bytes;
    bytes.reserve(first_if_empty.size() + line.size() + 1);
    // If the file ends in "a" and the line is "b\n", "\nb\n" is written, so b does not join the
    // unfinished line.
    char last = '\n';
    if (size == 0)
        bytes.append(first_if_empty);
    else if (::pread(fd.get(), &last, 1, size - 1) == 1 && last != '\n')
        bytes.push_back('\n');
    bytes.append(line);
    if (!write_all(fd.get(), bytes)) {
        // Taken before ftruncate can change errno.
        Error error = os_error();
        // Should the cut fail too, the next append still starts on a line of its own.
        [[maybe_unused]] const int cut = ::ftruncate(fd.get(), size);
        return fail(error);
    }
    if (!fd.close()) return fail(os_error());
    return {};
}

// Truncates in place, so a failure leaves the file empty or partly written; write_file_atomically
// is the one that keeps the old content.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view content) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return fail(os_error());
    if (!write_all(fd.get(), content)) return fail(os_error());
    // EINVAL means the target, such as a pipe, cannot be flushed, which does not count as a
    // failure.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return fail(os_error());
    if (!fd.close()) return fail(os_error());
    return {};
}

// stat follows links, so the stamp is that of the file behind one.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size), modified_ns(st)};
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(os_error());
    return OutputFile(fd);
}

// The moved-from object is left with -1, so its destructor closes nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

// The file held so far is closed first, and an error from that close is dropped.
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

OutputFile::~OutputFile() {
    (void)close();
}

Result<void> OutputFile::write(std::string_view bytes) {
    if (handle_ < 0) return fail(std::generic_category().message(EBADF));
    if (!write_all(static_cast<int>(handle_), bytes)) return fail(os_error());
    return {};
}

// Closing again succeeds and does nothing. The handle is cleared before the close, so a failed
// close is not repeated on a number that may belong to another file by then. The destructor
// discards the result, so a caller who needs it must call this first.
Result<void> OutputFile::close() {
    if (handle_ < 0) return {};
    const int fd = static_cast<int>(std::exchange(handle_, -1));
    if (::close(fd) != 0) return fail(os_error());
    return {};
}

Result<std::filesystem::path> create_private_directory(const std::filesystem::path& parent,
                                                       std::string_view prefix) {
    // mkdtemp replaces the six X's in place and makes the folder with mode 0700.
    std::string name = (parent / prefix).string() + "XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return fail(os_error());
    return std::filesystem::path(name);
}

// Renaming a copy into place works even while `target` is running, which opening it for writing
// may not. A symbolic link at `target` is replaced itself, not followed.
Result<void> replace_with_executable_copy(const std::filesystem::path& source,
                                          const std::filesystem::path& target) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return fail(os_error());
    auto temporary = create_temporary(target);
    if (!temporary) return fail(temporary.error());
    auto& [tmp, out] = *temporary;
    // The argument is built before the body runs, so os_error() sees errno before the close and
    // unlink.
    auto give_up = [&](Error error) {
        out.close();
        ::unlink(tmp.c_str());
        return fail(std::move(error));
    };
    // The sink cannot stop read_all, so after a failed write the remaining pieces are read but
    // skipped.
    bool written = true;
    if (!read_all(in.get(), [&](std::string_view piece) {
            if (written) written = write_all(out.get(), piece);
        }))
        return give_up(os_error());
    if (!written) return give_up(os_error());
    // fchmod ignores the umask, so the mode is exactly 0755.
    if (::fchmod(out.get(), 0755) != 0) return give_up(os_error());
    if (::fsync(out.get()) != 0) return give_up(os_error());
    if (!out.close()) return give_up(os_error());
    if (auto renamed = durable_rename(tmp, target); !renamed) return give_up(renamed.error());
    return {};
}

}  // namespace hostlark::platform
