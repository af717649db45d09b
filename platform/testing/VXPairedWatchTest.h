#pragma once

// A test root with a listening registry and one paired, active watch, so
// per-pairing paths resolve.

#include <memory>
#include <string>

#include "platform/core/KQUUID.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

class VXPairedWatchTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
    }
    void TearDown() override {
        // The fake registry goes first, so its connections end while the environment still runs.
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    // The watch's pairing data store as a system path.
    std::string storePath() const { return registry->pairingDataStorePath(watch); }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch;
};
