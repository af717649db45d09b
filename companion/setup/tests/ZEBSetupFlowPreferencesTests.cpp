#include <gtest/gtest.h>

#include "companion/setup/ZEBSetupFlowPreferences.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZEBSetupFlowPreferencesTests : public KQTestEnvironment {};

TEST_F(ZEBSetupFlowPreferencesTests, CurrentControllerDefaultsToZeroAndPersists) {
    EXPECT_EQ(ZEBSetupFlowPreferences::position(), 0u);
    ZEBSetupFlowPreferences::beganController(7);
    EXPECT_EQ(KQUserDefaults::standardUserDefaults()->integerForKey(ZEBSetupFlowCurrentControllerKey), 7);
    EXPECT_EQ(ZEBSetupFlowPreferences::position(), 7u);
}

TEST_F(ZEBSetupFlowPreferencesTests, SkipLatchwellIsReadOnce) {
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "SkipLatchwell");
    EXPECT_TRUE(ZEBShouldSkipLatchwell());
    KQUserDefaults::standardUserDefaults()->setObjectForKey(false, "SkipLatchwell");
    EXPECT_TRUE(ZEBShouldSkipLatchwell());
    EXPECT_TRUE(log().contains("Skip Latchwell"));
}

TEST_F(ZEBSetupFlowPreferencesTests, SetupFeaturesFromTrovikOSThree) {
    EXPECT_FALSE(ZEBFeatureHighlightDataSource::init()->features());
    EXPECT_FALSE(ZEBSetupFeatureDataSource::initForVersion(0x20200)->features());
    EXPECT_TRUE(log().contains("Error! Unsupported ZEBSetupFeatureDataSource Version!"));
    auto features = ZEBSetupFeatureDataSource::initForVersion(0x30000)->features();
    ASSERT_TRUE(features);
    std::vector<std::string> images;
    for (const KQValue& feature : *features) images.push_back(feature.dictionaryValue().get("i").stringValue());
    EXPECT_EQ(images, (std::vector<std::string>{"MyWatch", "FaceGallery", "Bazaro"}));
    EXPECT_EQ(features->get(0).dictionaryValue().get("t"), KQValue("MY_WATCH_TITLE"));
    EXPECT_EQ(features->get(2).dictionaryValue().get("b"), KQValue("APP_STORE_BODY"));
}

}  // namespace
