#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostlark::testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);

// The lines of printed text, each ended by a line break; a text that does not end with one
// fails the test.
std::vector<std::string> printed_lines(const std::string& text);

// Writes an executable shell script `name` into `dir` with `body` after the #! line.
void write_script(const std::filesystem::path& dir, std::string_view name, std::string_view body);

// Sets an environment variable for the guard's lifetime, restoring the old value after.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Local time follows TZ for the guard's lifetime.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const std::string& tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<ScopedEnv> env_;
};

// Puts `dir` first on PATH for the guard's lifetime.
class PathPrefix {
  public:
    explicit PathPrefix(const std::filesystem::path& dir);

  private:
    ScopedEnv env_;
};

}  // namespace hostlark::testing
