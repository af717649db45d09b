#pragma once

// Test face of the background task scheduler: the device conditions jobs
// wait for, and jobs handed to a service as the scheduler would.

#include <string>

#include "platform/core/KQValue.h"

struct KQBackgroundConditions {
    bool network = true;
    bool screenBlanked = true;
    bool pluggedIn = true;
    double batteryLevel = 100;
};

class KQBackgroundTaskTesting {
public:
    // Conditions now; jobs waiting on them are looked at again.
    static void setConditions(const KQBackgroundConditions& conditions);
    // Hands `job` (any value) to the service's handler now, as if it fell due.
    static void deliverJob(const std::string& serviceIdentifier, const std::string& name, const KQValue& job);
    // The service's table as it stands on disk (name -> job).
    static KQDictionary persistedJobs(const std::string& serviceIdentifier);
    // Forgets every service of this process (files stay).
    static void reset();
};
