#pragma once

// An application delegate that runs the performance-test harness's requests:
// the application's default test entry hands each one to its delegate when
// the delegate adopts this.

#include <string>

#include "platform/core/KQValue.h"

class UXApplication;

class UXApplicationTestingDelegate {
public:
    virtual ~UXApplicationTestingDelegate() = default;
    // Whether the test started.
    virtual bool applicationRunTestOptions(UXApplication& application, const std::string& name, const KQDictionary& options) = 0;
};
