#pragma once

#include <string>
#include <vector>

#include "platform/ui/UXApplication.h"

class UXApplicationTesting {
public:
    static void setShouldMakeUIForDefaultPNG(bool launchImageMode);
    // The URLs handed to openURLOptionsCompletionHandler, in order.
    static std::vector<std::string> openedURLs();
    // "started <name>", "finished <name>", in order.
    static std::vector<std::string> harnessCalls();
};
