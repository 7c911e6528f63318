/*
 * Keeps one setup inside a callable, so that its caller supplies just the sender and the version.
 */
#include "app/update_starter.h"

namespace hostlark {

std::function<void(UiSender, std::string)> update_starter(UpdateSetup setup) {
    return [setup = std::move(setup)](UiSender to_ui, std::string version) {
        start_update_thread(std::move(to_ui), std::move(version), setup);
    };
}

}  // namespace hostlark
