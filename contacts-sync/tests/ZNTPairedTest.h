#pragma once

// A test root with one paired, active watch, so the daemon's per-pairing
// paths resolve.

#include <string>

#include "platform/testing/VXPairedWatchTest.h"

class ZNTPairedTest : public VXPairedWatchTest {
protected:
    // The watch's "Cardfile" directory as a system path.
    std::string cardfile() const { return storePath() + "/Cardfile"; }
};
