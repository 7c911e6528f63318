/*
 * Runs a Python HTTPS server as a child process and talks to it through files in a temporary
 * directory. The child provides the port and a request log; this side writes the answers and the
 * release signal. The constructor returns once the port file exists, so the base address is
 * complete before a test can use it.
 */
#include "support/release_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace hostlark::testing {

ReleaseServer::ReleaseServer() {
    const std::string script = std::string(HOSTLARK_TESTS_DIR) + "/support/release_server.py";
    const std::string root = dir_.path().string();
    // The array borrows from script and root, which must outlive the spawn call; the null pointer
    // ends it.
    std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                            const_cast<char*>(root.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start release_server.py");
    const auto port_file = dir_ / "port";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(port_file)) {
        int status = 0;
        // WNOHANG gives 0 while the child runs, so an early exit is noticed without blocking the
        // wait for the port.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("release_server.py ended before it listened");
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("release_server.py did not listen in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    base_ = "https://127.0.0.1:" + read_file(port_file);
}

ReleaseServer::~ReleaseServer() {
    // This body runs before dir_ is destroyed, so the child is gone before its directory is
    // removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void ReleaseServer::route(const std::string& path, nlohmann::json answer) {
    // Earlier routes stay in the table and are written again; a repeated path replaces its answer.
    routes_[path] = std::move(answer);
    // Replaced whole, so that the server never reads half a file.
    write_file(dir_ / "routes.json.tmp", routes_.dump());
    std::filesystem::rename(dir_ / "routes.json.tmp", dir_ / "routes.json");
}

void ReleaseServer::release_held() {
    write_file(dir_ / "release", "");
}

std::vector<ReleaseServer::Request> ReleaseServer::requests() const {
    std::vector<Request> out;
    // No log yet counts as no requests, not as an error.
    if (!std::filesystem::exists(dir_ / "requests.log")) return out;
    std::string_view log_text;
    const std::string text = read_file(dir_ / "requests.log");
    log_text = text;
    // A line still being written has no line feed yet; it is left for the next look.
    for (std::size_t end; (end = log_text.find('\n')) != std::string_view::npos;) {
        auto entry = nlohmann::json::parse(log_text.substr(0, end));
        // The extra one drops the line feed, so the next search starts at a new line.
        log_text.remove_prefix(end + 1);
        out.push_back(
            {entry.at("path").get<std::string>(), entry.at("user_agent").get<std::string>()});
    }
    return out;
}

void ReleaseServer::wait_for_requests(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The count runs from the server's start, so requests logged before this call satisfy it too.
    while (requests().size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the server never saw the request");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace hostlark::testing
