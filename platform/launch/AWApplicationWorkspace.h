#pragma once
// Opening a URL and waiting for the answer, over the layer's application
// launcher. Never call it on the launcher's completion queue (a global queue)
// from a block that the answer would need.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

struct AWApplicationProxy {
    std::string bundleIdentifier;
};

class AWApplicationWorkspace {
public:
    // Whether the workspace is installed, as a lookup of its class by name would tell; the test face removes it.
    static bool isAvailable();
    // The installed applications that handle a user-activity type (an intent's name), in install order.
    std::vector<AWApplicationProxy> applicationsForUserActivityType(const std::string& type) const;
    static std::shared_ptr<AWApplicationWorkspace> defaultWorkspace();
    // True when an application took the URL; otherwise false and `error`.
    bool openURLWithOptions(const std::string& url, const KQDictionary& options, KQErrorRef* error = nullptr);
    // A URL the system itself vouches for (a follow-up action's): opened
    // without asking the user; the request carries "TrustedURL" YES.
    bool openTrustedURLWithOptions(const std::string& url, const KQDictionary& options, KQErrorRef* error = nullptr);
};

struct AWApplicationWorkspaceTesting {
    static void setApplicationsForUserActivityType(const std::string& type, std::vector<std::string> bundleIdentifiers);
    static void setAbsent(bool absent);
};
