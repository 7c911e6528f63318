#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_support.h"

namespace hostlark::testing {

// release_server.py in a private directory: HTTPS on 127.0.0.1 with a CA made for it, its
// answers set per path. Stopped and removed with the object.
class ReleaseServer {
  public:
    ReleaseServer();
    ~ReleaseServer();
    ReleaseServer(const ReleaseServer&) = delete;
    ReleaseServer& operator=(const ReleaseServer&) = delete;

    // "https://127.0.0.1:<port>"
    const std::string& base() const { return base_; }
    std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }
    const std::filesystem::path& dir() const { return dir_.path(); }

    // The answer for `path` (see release_server.py): {"body": ...}, {"status": ..},
    // {"file": name in dir()}, {"redirect": path} or {"hold": true}.
    void route(const std::string& path, nlohmann::json answer);
    // Lets every held request, and every later one, get its answer.
    void release_held();

    struct Request {
        std::string path;
        std::string user_agent;
        friend bool operator==(const Request&, const Request&) = default;
    };
    std::vector<Request> requests() const;
    // Waits until the server has seen `count` requests in all.
    void wait_for_requests(std::size_t count) const;

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::string base_;
    nlohmann::json routes_ = nlohmann::json::object();
};

}  // namespace hostlark::testing
