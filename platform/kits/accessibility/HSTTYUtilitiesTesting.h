#pragma once

// Test face of the TTY utilities (test targets only).

#include <cstdint>

struct HSTTYUtilitiesTesting {
    // Installs the framework folder with these answers.
    static void install(int64_t preferredTransportMethod, bool relaySupported);
};
