#pragma once

// The framework's diagnostics events: a dictionary per event ("_cat" its
// category, "_op" what happened), logged as JSON and recorded for tests.

#include <vector>

#include "platform/core/KQValue.h"

void JVDashboardLogJSON(const KQDictionary& event);

class JVDashboardTesting {
public:
    static std::vector<KQDictionary> events();
    static void reset();
};
