#pragma once

// Process assertions: keep an application running (in the background) for
// a reason, until invalidated. The acquisition handler runs once, on the
// main queue unless another is given, with whether the assertion was
// granted (an installed application is granted; the test face may refuse
// the next one). The invalidation handler runs once, on the main queue,
// when a granted assertion ends (by its holder or by the system). The test
// face lists the assertions held and ends them as the system would.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class KQProcessAssertion : public KQObject {
    KQ_CLASS(KQProcessAssertion, KQObject)

public:
    using AcquisitionHandler = std::function<void(bool acquired)>;
    static std::shared_ptr<KQProcessAssertion> initWithBundleIdentifierFlagsReasonName(std::string bundleIdentifier,
                                                                                      uint32_t flags, uint32_t reason,
                                                                                      std::string name);
    ~KQProcessAssertion() override;

    void setAcquisitionHandler(AcquisitionHandler handler);
    void setAcquisitionHandlerOnQueue(AcquisitionHandler handler, KQQueueRef queue);
    void setInvalidationHandler(std::function<void()> handler);
    void invalidate();
    bool isValid() const { return valid_.load(); }
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    uint32_t flags() const { return flags_; }
    uint32_t reason() const { return reason_; }
    const std::string& name() const { return name_; }

protected:
    KQProcessAssertion() = default;

private:
    std::string bundleIdentifier_;
    uint32_t flags_ = 0;
    uint32_t reason_ = 0;
    std::string name_;
    std::atomic<bool> valid_ = false;
    std::function<void()> invalidationHandler_;
};

struct KQProcessAssertionRecord {
    std::string bundleIdentifier;
    uint32_t flags;
    uint32_t reason;
    std::string name;
};

namespace KQProcessAssertionTesting {
// Granted and not yet invalidated, in the order taken.
std::vector<KQProcessAssertionRecord> heldAssertions();
void refuseNextAssertion();
// The system ends every held assertion of the application.
void invalidateAssertionsOfApplication(const std::string& bundleIdentifier);
}  // namespace KQProcessAssertionTesting
