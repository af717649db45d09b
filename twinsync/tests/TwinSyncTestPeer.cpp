// The twin sync daemon's peers in its integration tests.
//
//   twinsync_test_peer registry <pairing UUID> [<property>=<number>...]
//     Serves the registry service (VXTestRegistry) with one paired, active
//     watch; prints "registry ready" once listening.
//   twinsync_test_peer client
//     A sync client serving "com.test.twinsync.client". Every begin appends
//     "begin <pid>" to "<root>/var/testclient/begins.log" and posts
//     "com.test.twinsync.began". While "<root>/var/testclient/hold" exists
//     the begin is held (the file is removed); otherwise it reports progress
//     0.5 and answers success.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

std::shared_ptr<VXTestRegistry> gRegistry;
std::shared_ptr<KQQIPCListener> gListener;
std::vector<std::function<void(bool, KQErrorRef)>> gHeld;

class Activity : public XTYActivity {
public:
    explicit Activity(std::weak_ptr<KQQIPCConnection> connection) : connection_(std::move(connection)) {}
    void beginSyncWithOptionsCompletion(std::shared_ptr<XTYSyncOptions>,
                                        std::function<void(bool, KQErrorRef)> completion) override {
        const std::string folder = KQRoot::resolve("/var/testclient");
        auto fm = KQFileManager::defaultManager();
        fm->createDirectoryAtPath(folder, true, {}, nullptr);
        if (FILE* f = std::fopen((folder + "/begins.log").c_str(), "a")) {
            std::fprintf(f, "begin %d\n", int(::getpid()));
            std::fclose(f);
        }
        // The hold goes before the post: the test may kill this process as
        // soon as it hears of the begin, and its successor must not hold too.
        const bool hold = fm->fileExistsAtPath(folder + "/hold");
        if (hold) fm->removeItemAtPath(folder + "/hold");
        KQKelpra::post("com.test.twinsync.began");
        if (hold) {
            gHeld.push_back(std::move(completion));
            return;
        }
        if (auto c = connection_.lock())
            if (auto progress = c->remoteObjectProxy<XTYActivityProgress>()) progress->activityDidUpdateProgress(0.5f);
        completion(true, nullptr);
    }
    void abortSyncWithCompletion(std::function<void(bool, KQErrorRef)> completion) override { completion(true, nullptr); }

private:
    std::weak_ptr<KQQIPCConnection> connection_;
};

class Listener : public KQQIPCListenerDelegate {
public:
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        connection->setExportedInterface(XTYActivityQIPCInterface());
        connection->setRemoteObjectInterface(XTYActivityProgressQIPCInterface());
        connection->setExportedObject(std::shared_ptr<XTYActivity>(std::make_shared<Activity>(connection)));
        connection->resume();
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "registry" && argc > 2) {
        auto pairingID = KQUUID::initWithUUIDString(argv[2]);
        if (!pairingID) return 2;
        return KQDaemonRuntime::main(1, argv, "twinsync-test-registry", "A registry stand-in for the tests.", [pairingID, argc, argv] {
            gRegistry = VXTestRegistry::init();
            VXTestRegistryDevice watch;
            watch.pairingID = *pairingID;
            gRegistry->addDevice(watch);
            // Further arguments "<property>=<number>" set properties of the watch.
            for (int i = 3; i < argc; ++i) {
                std::string setting = argv[i];
                auto equals = setting.find('=');
                if (equals != std::string::npos)
                    gRegistry->setProperty(*pairingID, setting.substr(0, equals), KQValue(std::stod(setting.substr(equals + 1))));
            }
            gRegistry->startListening();
            std::printf("registry ready\n");
            std::fflush(stdout);
        });
    }
    if (mode == "client") {
        return KQDaemonRuntime::main(1, argv, "twinsync-test-client", "A paired-sync client for the tests.", [] {
            static auto delegate = std::make_shared<Listener>();
            gListener = KQQIPCListener::initWithServiceName("com.test.twinsync.client");
            gListener->setDelegate(delegate);
            gListener->resume();
        });
    }
    std::fprintf(stderr, "usage: twinsync_test_peer registry <pairing UUID> | client\n");
    return 2;
}
