#pragma once
// Opening a URL and waiting for the answer, over the layer's application
// launcher. Never call it on the launcher's completion queue (a global queue)
// from a block that the answer would need.
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

class AWApplicationWorkspace {
public:
    static std::shared_ptr<AWApplicationWorkspace> defaultWorkspace();
    // True when an application took the URL; otherwise false and `error`.
    bool openURLWithOptions(const std::string& url, const KQDictionary& options, KQErrorRef* error = nullptr);
    // A URL the system itself vouches for (a follow-up action's): opened
    // without asking the user; the request carries "TrustedURL" YES.
    bool openTrustedURLWithOptions(const std::string& url, const KQDictionary& options, KQErrorRef* error = nullptr);
};
