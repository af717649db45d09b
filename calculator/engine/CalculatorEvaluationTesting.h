#pragma once

#include "platform/libs/sumbrix/Sumbrix.h"

#include <functional>
#include <string>

// Test control of the expression library binding.
struct CalculatorEvaluationTesting {
    // Answers the library entry for the binder; by default the library is
    // loaded from its path under the state root.
    using Resolver = std::function<SumbrixPerformExpressionFunction()>;

    // Back to the unbound state: the next evaluation runs the binder, which
    // asks `resolver` (the loader when empty). Not for use while evaluating.
    static void resetBinding(Resolver resolver = {});

    // Where the loader opens the library.
    static std::string libraryPath();
    // Unbinds, then links `libraryFile` (a build of the library) at libraryPath().
    static void installLibrary(const std::string& libraryFile);
};
