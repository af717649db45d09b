#include "platform/ipc/KQQIPCLastingInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ipc/KQQIPCInterface.h"

namespace {

struct Probe {
    virtual ~Probe() = default;
};

std::shared_ptr<KQQIPCInterface> probeInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<Probe>("Probe", {}));
    return iface;
}

// Worker threads may still ask for an interface while the process exits and
// its statics are destroyed.
TEST(KQQIPCLastingInterfaceTest, AThreadStillAskingDuringTheExitGetsTheInterface) {
    // A fresh process for the exit: the threads other tests started are not forked along.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            probeInterface();
            std::thread([] {
                for (;;)
                    if (probeInterface()->protocolName() != "Probe") std::abort();
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(probeInterface(), probeInterface());
}

}  // namespace
