/*
 * Scratch files and process-wide environment changes for tests, both tied to object lifetime. The
 * time zone and PATH guards are built on ScopedEnv, which saves the old value before setting the
 * new one and puts it back when destroyed. Guards on the same variable must end in reverse order
 * of creation, since each restores the value it found.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace hostlark::testing {

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("hostlark-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        // False means the name already exists, so another is drawn rather than sharing a directory
        // that would later be deleted; other errors throw.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem_error out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> printed_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // For "a\nb\n" start ends at 4, the size; for "a\nb" it stays at 2 and the check fails, with
    // "b" left out. Empty text passes with no lines.
    EXPECT_EQ(start, text.size()) << "the text does not end with a line break";
    return lines;
}

void write_script(const std::filesystem::path& dir, std::string_view name, std::string_view body) {
    auto path = dir / name;
    write_file(path, "#!/bin/sh\n" + std::string(body));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

namespace {
void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable; the process environment changes too, so a child
    // started afterwards sees it.
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
#endif
}
}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // Copied before set_env, which may invalidate the pointer from getenv. A variable that was
    // unset leaves old_ empty, so the destructor removes it again.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    set_env(name_, value);
}

ScopedEnv::~ScopedEnv() {
    set_env(name_, old_);
}

ScopedTimeZone::ScopedTimeZone(const std::string& tz) : env_(std::in_place, "TZ", tz) {
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    // Restores TZ before tzset rereads it; left to member destruction, that would happen too late.
    env_.reset();
    ::tzset();
}

namespace {
std::string prefixed_path(const std::filesystem::path& dir) {
    const char* old = std::getenv("PATH");
    // With PATH unset no colon is added, as an empty entry would mean the current directory.
    return dir.string() + (old ? ":" + std::string(old) : "");
}
}  // namespace

PathPrefix::PathPrefix(const std::filesystem::path& dir) : env_("PATH", prefixed_path(dir)) {}

}  // namespace hostlark::testing
