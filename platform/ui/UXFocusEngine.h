#pragma once

// What screens ask of the focus engine: an update of where focus is
// (counted per environment, test face). Main thread only.

#include <cstdint>

class UXResponder;

void UXSetNeedsFocusUpdate(const UXResponder& environment);

struct UXFocusEngineTesting {
    static int64_t focusUpdateRequests(const UXResponder& environment);
    static void reset();
};
