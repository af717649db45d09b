/*
 * Runs the budget and notification-name wrappers against libraries built for the tests, one that
 * answers all the calls made here and one that gives no reset-notification name. The library is
 * installed at run time, so the second test can make the same calls before and after an install
 * and compare the answers.
 */
#include "platform/libs/usageprediction/KQUsagePrediction.h"

#include "platform/testing/KQTestEnvironment.h"

using KQUsagePredictionTest = KQTestEnvironment;

TEST_F(KQUsagePredictionTest, TheBudgetAdmitsAnAppsPushesUpToItsLimitAndMetersIt) {
    KQUsagePredictionTesting::installLibrary(KQ_TEST_USAGE_PREDICTION_LIBRARY);
    EXPECT_TRUE(KQUsagePrediction::complicationPushLimitsResetNotificationName());
    auto budget = KQComplicationBudget::initializeForAdmissionChecking(true);
    ASSERT_TRUE(budget);
    EXPECT_EQ(budget->remainingComplicationUserInfoTransfersForBundleID("a"), 50);
    KQErrorRef error;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(budget->admissionCheckOnComplicationForRemoteError("a", true, &error));
    EXPECT_FALSE(budget->admissionCheckOnComplicationForRemoteError("a", true, &error));
    EXPECT_FALSE(error);  // refused without an error
    EXPECT_EQ(budget->remainingComplicationUserInfoTransfersForBundleID("a"), 0);
    // Pushes are counted per bundle identifier, so using up all 50 of a's leaves b's untouched.
    EXPECT_EQ(budget->remainingComplicationUserInfoTransfersForBundleID("b"), 50);
    budget->meteringStartedOnComplicationCostDictionaryOnDate("a", {}, KQDate());
    EXPECT_EQ(budget->meteringCountForBundleID("a"), 1);
    budget->meteringStoppedOnComplicationCostDictionaryOnDate("a", {}, KQDate());
    // A second stop with nothing running must leave the count at 0, not take it to -1.
    budget->meteringStoppedOnComplicationCostDictionaryOnDate("a", {}, KQDate());
    EXPECT_EQ(budget->meteringCountForBundleID("a"), 0);
}

TEST_F(KQUsagePredictionTest, AMissingLibraryOrSymbolAnswersNone) {
    EXPECT_FALSE(KQUsagePrediction::complicationPushLimitsResetNotificationName());
    EXPECT_FALSE(KQComplicationBudget::initializeForAdmissionChecking(true));
    KQUsagePredictionTesting::reset();
    KQUsagePredictionTesting::installLibrary(KQ_TEST_USAGE_PREDICTION_NOLIMITS_LIBRARY);
    EXPECT_FALSE(KQUsagePrediction::complicationPushLimitsResetNotificationName());
    // A missing symbol costs only its own answer: the budget can still be made.
    EXPECT_TRUE(KQComplicationBudget::initializeForAdmissionChecking(true));
}
