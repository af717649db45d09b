/*
 * Checks the payment-region query in its two situations. With the agent class absent, the stored
 * default answers and the callback never runs. With a fake agent registered, the call still
 * returns at once, and the agent's later reply reaches the callback and overwrites the same
 * default, so the next call returns the new value. The fake keeps its reply blocks in a static
 * list, which the second test clears before and after use.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "companion/setup/ZEBSetupFlowPreferences.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/tests/ZEBFakeAgentConnection.h"
#include "platform/core/KQClassTesting.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "platform/kits/passes/QAFCompanionAgentPaySettings.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZEBPaymentRegionTests : public KQTestEnvironment {};

TEST_F(ZEBPaymentRegionTests, WithoutTheAgentClassTheStoredValueAnswersAndNoBlockRuns) {
    // An earlier test's fake keeps the class's name for the rest of the process.
    KQClassTesting::ScopedClassName absent(QAFCompanionAgentConnectionClassName, nullptr);
    int calls = 0;
    EXPECT_TRUE(ZEBIsPaymentRegistrationSupportedInRegion([&](bool) { ++calls; })) << "absent: YES";
    KQUserDefaults::standardUserDefaults()->setObjectForKey(false, "ledgraRegistrationSupportedInRegion");
    EXPECT_FALSE(ZEBIsPaymentRegistrationSupportedInRegion([&](bool) { ++calls; }));
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ZEBCompanionAgentConnectionClass(), nullptr);
}

TEST_F(ZEBPaymentRegionTests, TheAgentsAnswerIsStoredAndHandedOnLater) {
    kq::detail::ClassRegistrar registrar(FakeAgentConnection::kqClass(), &makeFake);
    FakeAgentConnection::pending.clear();
    std::vector<bool> answers;
    EXPECT_TRUE(ZEBIsPaymentRegistrationSupportedInRegion([&](bool show) { answers.push_back(show); }));
    ASSERT_EQ(FakeAgentConnection::pending.size(), 1u);
    EXPECT_TRUE(answers.empty()) << "the immediate result does not wait";
    // Index 0 is the block queued by the call above. Running it with false plays the late reply,
    // so answers goes from empty to {false}.
    FakeAgentConnection::pending[0](false);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(KQUserDefaults::standardUserDefaults()->boolForKey("ledgraRegistrationSupportedInRegion"));
    EXPECT_FALSE(ZEBIsPaymentRegistrationSupportedInRegion()) << "the stored value, at once";
    FakeAgentConnection::pending.clear();
}

}  // namespace
