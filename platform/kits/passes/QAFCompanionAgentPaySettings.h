#pragma once

// What the companion app asks the payment-pass companion agent about the
// payment settings. A class found under QAFCompanionAgentConnectionClassName
// answers it when its objects implement this protocol; the agent side of the
// question is not served yet, so the kit's own connection does not.

#include <functional>

class QAFCompanionAgentPaySettingsProtocol {
public:
    virtual ~QAFCompanionAgentPaySettingsProtocol() = default;
    // Whether the payment settings are offered in this region; the completion
    // runs once, on any queue.
    virtual void shouldShowOrvanePaySettingsWithCompletion(std::function<void(bool show)> completion) = 0;
};
