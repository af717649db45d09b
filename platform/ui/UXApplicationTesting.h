#pragma once

#include <string>
#include <vector>

#include "platform/ui/UXApplication.h"

class UXApplicationTesting {
public:
    static void setShouldMakeUIForDefaultPNG(bool launchImageMode);
    // The URLs handed to openURLOptionsCompletionHandler, in order.
    static std::vector<std::string> openedURLs();
    // The answers the next opens give their completions, in order (afterwards
    // the usual answer); empty clears the script.
    static void scriptOpenURLResults(std::vector<bool> results);
    // "started <name>", "finished <name>", "failed <name>: <failure>", in order.
    static std::vector<std::string> harnessCalls();
    // Names of the background tasks not yet ended, in order.
    static std::vector<std::string> backgroundTasks();
    // Runs the expiry handler of every open task (they stay open until ended).
    static void expireBackgroundTasks();
    // While set, asking for a background task answers UXBackgroundTaskInvalid.
    static void setRefusesBackgroundTasks(bool refuses);
};
