#pragma once

// A test root with one paired, active watch, so the daemon's per-pairing
// paths resolve.

#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

class ZNTPairedTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
    }
    void TearDown() override {
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    // The watch's "Cardfile" directory as a system path.
    std::string cardfile() const { return registry->pairingDataStorePath(watch) + "/Cardfile"; }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch;
};
