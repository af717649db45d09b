// A workspace client process for the integration tests: asks the app
// registry daemon once and prints what it got, one line each:
// "app <identifier>", "uuid <text>", "sequence <number>", or "unavailable".
//
//   appregistry_test_client [--hidden]

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/kits/appregistry/QIWApplicationWorkspace.h"

int main(int argc, char** argv) {
    bool hidden = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hidden") == 0) {
            hidden = true;
        } else {
            std::fprintf(i > 0 && std::strcmp(argv[i], "--help") == 0 ? stdout : stderr,
                         "usage: appregistry_test_client [--hidden]\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::shared_ptr<QIWWorkspaceInfo> info;
    auto workspace = QIWApplicationWorkspace::init();
    workspace->getWorkspaceInfoIncludingHiddenAppsCompletion(hidden, [&](std::shared_ptr<QIWWorkspaceInfo> got, KQErrorRef) {
        std::lock_guard lock(mutex);
        info = std::move(got);
        done = true;
        answered.notify_all();
    });
    std::unique_lock lock(mutex);
    answered.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
    if (!info) {
        std::printf("unavailable\n");
        return 1;
    }
    for (const auto& app : info->applications()) std::printf("app %s\n", app->applicationIdentifier().c_str());
    if (info->UUID()) std::printf("uuid %s\n", info->UUID()->UUIDString().c_str());
    if (info->sequenceNumber()) std::printf("sequence %u\n", *info->sequenceNumber());
    return 0;
}
