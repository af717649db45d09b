#pragma once

// A pass agent connection for tests: registered under the agent's class name,
// it keeps each payment-settings question for the test to answer.

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/kits/passes/QAFCompanionAgentPaySettings.h"

namespace {

class FakeAgentConnection : public KQObject, public QAFCompanionAgentPaySettingsProtocol {
public:
    static const KQClass* kqClass() {
        static const KQClass* cls =
            KQClass::registerClass("QAFCompanionAgentConnection", KQObject::kqClass(), typeid(FakeAgentConnection));
        return cls;
    }
    const KQClass* objectClass() const override { return kqClass(); }
    void shouldShowOrvanePaySettingsWithCompletion(std::function<void(bool)> completion) override {
        pending.push_back(std::move(completion));
    }
    static inline std::vector<std::function<void(bool)>> pending;
};

inline std::shared_ptr<KQObject> makeFake() { return std::make_shared<FakeAgentConnection>(); }

}  // namespace
