#pragma once

// The pass agent's client connection, as the registry calls it. The class
// itself ships with the pass agent's kit and is found at run time by its
// name in the class registry; until that kit exists only test fakes
// register under the name. Header only.

#include <functional>
#include <memory>

#include "platform/core/KQError.h"

inline constexpr const char QAFCompanionAgentConnectionClassName[] = "QAFCompanionAgentConnection";

class QAFCompanionAgentConnectionProtocol {
public:
    virtual ~QAFCompanionAgentConnectionProtocol() = default;
    // The agent forgets the cards of the watch being unpaired; the completion runs once.
    virtual void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef error)> completion) = 0;
};

// The payment secure element. The phone has none, so nothing hands one out;
// only its observer side is used.
class KQSecureElement;

class KQSecureElementObserver {
public:
    virtual ~KQSecureElementObserver() = default;
    // `progress` from 0 to 1.
    virtual void secureElementDeletionOfAppletsDidUpdateToProgress(const std::shared_ptr<KQSecureElement>& element,
                                                                   double progress) = 0;
    virtual void secureElementDeletionOfAppletsDidFinishWithSuccess(const std::shared_ptr<KQSecureElement>& element,
                                                                    bool success) = 0;
};

class KQSecureElement {
public:
    virtual ~KQSecureElement() = default;
    virtual void unregisterObserver(const KQSecureElementObserver* observer) = 0;
};
