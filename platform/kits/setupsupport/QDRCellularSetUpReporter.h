#pragma once

// The setup support framework's cellular set-up reporter: counts each
// set-up event number it is given (recorded for tests).

#include <cstdint>
#include <map>

class QDRCellularSetUpReporter {
public:
    static void incrementSetUpEvent(int64_t event);
};

namespace QDRCellularSetUpReporterTesting {
// How often each event number was counted.
std::map<int64_t, int> counts();
void reset();
}  // namespace QDRCellularSetUpReporterTesting
