/*
 * Checks that connectivity messages, responses and session states survive keyed archiving, and
 * that received numeric codes turn into errors of the connectivity domain. Objects go through
 * roundTrip, which archives and unarchives them, and the copy is compared with its source. Absent
 * optional fields are checked as well as filled ones.
 */
#include "platform/kits/connectivity/JVConnectivity.h"

#include <gtest/gtest.h>

#include "platform/archive/KQKeyedArchiver.h"

namespace {

// Gives null when archiving fails, so callers assert the result before reading it. EXPECT is used
// here because a fatal ASSERT can only stand in a function that returns void.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object) {
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(object));
    EXPECT_TRUE(data);
    return data ? KQKeyedUnarchiver::unarchivedObjectOfClass(T::kqClass(), *data).template objectAs<T>() : nullptr;
}

}  // namespace

TEST(JVConnectivity, MessagesAndSessionStatesCrossAsTheyWere) {
    auto request = JVMessageRequest::init();
    request->identifier = "5B5E7C36-8C1B-4A1E-9E55-0C6B1E0F5A11";
    request->pairingID = "P1";
    request->data = KQData{1, 2, 3};
    request->isDictionaryMessage = true;
    request->expectsResponse = true;
    auto request2 = roundTrip(request);
    ASSERT_TRUE(request2);
    EXPECT_EQ(request2->identifier, request->identifier);
    EXPECT_EQ(request2->pairingID, request->pairingID);
    EXPECT_EQ(request2->data, request->data);
    EXPECT_TRUE(request2->isDictionaryMessage);
    EXPECT_TRUE(request2->expectsResponse);
    // The data holds the bytes 1, 2 and 3, so a raw byte 1 in the text would mean the content was
    // printed.
    EXPECT_EQ(request->description().find("\x01"), std::string::npos);  // sizes only, never content

    auto response = JVMessageResponse::init();
    response->identifier = "R";
    auto plain = roundTrip(response);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->error);
    EXPECT_FALSE(plain->pairingID);
    response->error = jvErrorFromReceivedCode(7014);
    auto failed = roundTrip(response);
    // Both are asserted together because the next line dereferences the error.
    ASSERT_TRUE(failed && failed->error);
    EXPECT_TRUE(failed->error->is(JVErrorDomain, 7014));

    // The last argument, the installation ID, is left out on purpose: it must come back absent,
    // not as an empty string.
    auto state = JVSessionState::
        initWithReachablePairedAppInstalledComplicationEnabledRemainingComplicationUserInfoTransfersActivePairingIDPairedDevicesPairingIDsAppInstallationID(
            true, true, false, true, 50, std::string("P1"), {"P1", "P2"}, std::nullopt);
    auto state2 = roundTrip(state);
    ASSERT_TRUE(state2);
    EXPECT_TRUE(state2->isEqual(*state));
    EXPECT_FALSE(state2->appInstallationID);
}

TEST(JVConnectivity, ReceivedCodesBecomeErrorsOfTheDomain) {
    // Zero stands for success, so no error is made from it.
    EXPECT_FALSE(jvErrorFromReceivedCode(0));
    for (int64_t code : {7001, 7009, 7013, 7014, 7015, 7017, 7099}) {
        auto error = jvErrorFromReceivedCode(code);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), JVErrorDomain);
        EXPECT_EQ(error->code(), code);
        EXPECT_FALSE(error->localizedDescription().empty());
    }
}
