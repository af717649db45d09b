// The launch questions the health app asks the platform: whether the
// first-run flow shows, telephony and a paired watch's emergency-SOS mode;
// and the organ-donation pages the first-run flow opens.

#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/healthinterface/XJMedicalIDViewController.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Sets preferences, device capabilities and watch state and reads the platform's answers straight
// back, without running the introduction flow. The fixture adds nothing to the base environment,
// so the tests begin with no completion key and no telephony. The organ-donation test works on the
// pages and their connection manager directly.
class QVLaunchBehaviorTest : public KQTestEnvironment {};

TEST_F(QVLaunchBehaviorTest, TheFirstRunFlowShowsUntilCompletedOrWhileForced) {
    auto defaults = KQUserDefaults::standardUserDefaults();
    EXPECT_TRUE(_XJBehavior::shouldShowPathmate()) << "a fresh install";
    defaults->setObjectForKey(true, kXJInternalSettingsKeyCompletePathmate);
    EXPECT_FALSE(_XJBehavior::shouldShowPathmate());
    // The completion key is still set here, so the force switch must win over it. Turning the
    // switch off again brings back the answer that the key alone gives.
    defaults->setObjectForKey(true, kXJInternalSettingsKeyForcePathmate);
    EXPECT_TRUE(_XJBehavior::shouldShowPathmate()) << "the internal switch";
    _XJBehavior::disableForcePathmate();
    EXPECT_FALSE(_XJBehavior::shouldShowPathmate());
}

TEST_F(QVLaunchBehaviorTest, TelephonyAndTheWatchesSOSMode) {
    EXPECT_FALSE(_XJBehavior::hasTelephonyCapability());
    KQDeviceTesting::setCapability("telephony", true);
    EXPECT_TRUE(_XJBehavior::hasTelephonyCapability());

    // The mode is set before a watch is paired to show that it does not count by itself; both
    // settings are needed for a yes.
    XJHealthStoreTesting::setPairedWatchSOSMode(true);
    EXPECT_FALSE(_XJBehavior::anyPairedWatchHasSOSModeCapability()) << "no watch paired";
    XJHealthStoreTesting::setPairedWatch(true);
    EXPECT_TRUE(_XJBehavior::anyPairedWatchHasSOSModeCapability());
}

TEST_F(QVLaunchBehaviorTest, TheOrganDonationPagesStoreTheRegistrantAndFinishOnce) {
    auto data = _XJMedicalIDData::init();
    int finished = 0;
    auto already = XJOrganDonationAlreadyDonorViewController::initWithMedicalIDDataCompletionButtonTitleCompletion(data, "NEXT", [&] { ++finished; });
    EXPECT_EQ(already->medicalID(), data);
    EXPECT_EQ(already->completionButtonTitle(), "NEXT");
    EXPECT_FALSE(XJOrganDonationConnectionManager::hasStoredRegistrant());
    already->_userRegister({"Ada", "Lovelace"});
    // Registers a second time on purpose: the completion must not run again, so the counter stays
    // at 1.
    already->_userRegister({"Ada", "Lovelace"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(XJOrganDonationConnectionManager::hasStoredRegistrant());
    EXPECT_EQ(XJOrganDonationConnectionManager::storedRegistrant()->lastName, "Lovelace");

    XJOrganDonationConnectionManager::openInformationSite();
    EXPECT_EQ(XJOrganDonationConnectionManager::informationSiteOpenCount(), 1);
    bool answered = false;
    XJOrganDonationConnectionManager::_setAvailable(true);
    // The answer may arrive later, so the queue is drained before it is read. It starts as false,
    // and therefore a callback that never ran fails the check too.
    XJOrganDonationConnectionManager::refreshAvailabilityWithCompletion([&](bool available) { answered = available; });
    runUntilIdle();
    EXPECT_TRUE(answered);
}

}  // namespace
