#pragma once

#include "platform/ui/UXApplication.h"

class UXApplicationTesting {
public:
    static void setShouldMakeUIForDefaultPNG(bool launchImageMode);
};
