// Unit preferences: the locale's default, a stored choice that a new
// controller reads back, one notification per change with the changed
// object types, and units a type does not offer refused.

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The framework makes a new fixture object for each test, so `posts` starts empty and a test may
// count from zero. Each inner vector is one notification, holding the identifiers of the types
// that changed.
class XJUnitPreferenceControllerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<XJDisplayTypeController> types = XJDisplayTypeController::sharedInstance();
    std::vector<std::vector<std::string>> posts;
    KQObserverToken token;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The observer goes in before a test makes its first controller, so a post sent during
        // construction or loading would be counted too.
        token = KQNotificationCenter::defaultCenter().addObserverForName(
            XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, nullptr, nullptr, [this](const KQNotification& n) {
                std::vector<std::string> changed;
                for (const KQValue& v : n.userInfo.get(XJUnitPreferenceControllerUnitPreferenceChangedKey).arrayValue())
                    changed.push_back(std::dynamic_pointer_cast<XJObjectType>(v.objectValue())->identifier());
                posts.push_back(changed);
            });
    }
    // "none" stands for a null unit. The looked-up display type is dereferenced without a check,
    // so `id` must be one the display type controller knows.
    std::string unit(XJUnitPreferenceController& units, int64_t id) {
        auto u = units.unitForDisplayType(*types->displayTypeWithIdentifier(id));
        return u ? u->unitString() : "none";
    }
};

TEST_F(XJUnitPreferenceControllerTest, DefaultsFollowTheLocalesMeasurementSystem) {
    auto units = XJUnitPreferenceController::initWithHealthStore(store);
    runUntilIdle();
    EXPECT_EQ(unit(*units, 4), "lb");
    EXPECT_EQ(unit(*units, 3), "in");
    EXPECT_EQ(unit(*units, 6), "count/min") << "one unit everywhere";
    EXPECT_EQ(unit(*units, 72), "none") << "workouts show no one unit";
    // The same controller is asked again, with no reload or idle run in between: a default is
    // worked out from the locale at the time of the call, not fixed when the controller is made.
    KQIntlTesting::setCurrentLocaleIdentifier("en_GB");
    EXPECT_EQ(unit(*units, 4), "kg");
    EXPECT_EQ(unit(*units, 18), "degC");
}

TEST_F(XJUnitPreferenceControllerTest, AChoiceIsStoredPostedOnceAndReadByANewController) {
    auto units = XJUnitPreferenceController::initWithHealthStore(store);
    // Loading ends before the choice is made, which keeps this test apart from the one where the
    // choice comes first.
    runUntilIdle();
    auto weight = types->displayTypeWithIdentifier(4);
    EXPECT_TRUE(units->updatePreferredUnitForDisplayType(XJUnit::stoneUnit(), *weight));
    EXPECT_EQ(unit(*units, 4), "st");
    // Checked before the queues run, so the post must go out within the update call itself.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], std::vector<std::string>{XJQuantityTypeIdentifierBodyMass});
    // The result tells whether the unit is accepted, not whether anything changed: choosing stone
    // twice gives true both times.
    EXPECT_TRUE(units->updatePreferredUnitForDisplayType(XJUnit::stoneUnit(), *weight));
    EXPECT_EQ(posts.size(), 1u) << "no change, no post";
    runUntilIdle();

    // Both the store object and the controller are new, so "st" cannot come from what the first
    // controller holds in memory. The idle run above lets the write finish first.
    auto later = XJUnitPreferenceController::initWithHealthStore(XJHealthStore::init());
    runUntilIdle();
    EXPECT_EQ(unit(*later, 4), "st");
    EXPECT_EQ(unit(*later, 5), "lb") << "other types keep their default";
}

TEST_F(XJUnitPreferenceControllerTest, BloodPressureChangesItsPartsAndOtherControllersFollow) {
    auto units = XJUnitPreferenceController::initWithHealthStore(store);
    auto other = XJUnitPreferenceController::initWithHealthStore(store);
    runUntilIdle();
    auto temperature = types->displayTypeWithIdentifier(18);
    // A unit of another dimension and a null one are both refused with false, and neither may
    // post.
    EXPECT_FALSE(units->updatePreferredUnitForDisplayType(XJUnit::kilocalorieUnit(), *temperature)) << "not offered";
    EXPECT_FALSE(units->updatePreferredUnitForDisplayType(nullptr, *temperature));
    EXPECT_TRUE(posts.empty());

    // Type 13 already shows mmHg, so choosing it leaves the visible unit alone and nothing is
    // posted.
    units->updatePreferredUnitForDisplayType(XJUnit::millimeterOfMercuryUnit(), *types->displayTypeWithIdentifier(13));
    EXPECT_TRUE(posts.empty()) << "the unit shown did not change";

    // Only `units` is told of the choice. `other` shares the store and is checked after the idle
    // run, as the change may take a queue turn to reach it.
    units->updatePreferredUnitForDisplayType(XJUnit::degreeCelsiusUnit(), *temperature);
    runUntilIdle();
    EXPECT_EQ(unit(*other, 18), "degC");
}

TEST_F(XJUnitPreferenceControllerTest, AChoiceMadeBeforeTheStoredOnesArriveIsKept) {
    auto units = XJUnitPreferenceController::initWithHealthStore(store);
    // Both choices are made before the first idle run, while the stored preferences are still to
    // come. The later choice, kg, must outlast the earlier one and the load; the locale's default
    // would be lb.
    units->updatePreferredUnitForDisplayType(XJUnit::poundUnit(), *types->displayTypeWithIdentifier(4));
    units->updatePreferredUnitForDisplayType(XJUnit::gramUnitWithMetricPrefixKilo(), *types->displayTypeWithIdentifier(4));
    runUntilIdle();
    EXPECT_EQ(unit(*units, 4), "kg");
}

TEST_F(XJUnitPreferenceControllerTest, UnitNamesAndCurrentValueTexts) {
    auto units = XJUnitPreferenceController::initWithHealthStore(store);
    runUntilIdle();
    auto heart = types->displayTypeWithIdentifier(6);
    // The name depends on the display type as well as the unit: the same count/min reads "BPM" for
    // type 6 and "breaths/min" for type 19.
    EXPECT_EQ(units->localizedDisplayNameForUnit(*XJUnit::countPerMinuteUnit(), *heart), "BPM");
    EXPECT_EQ(units->localizedDisplayNameForUnit(*XJUnit::countPerMinuteUnit(), *types->displayTypeWithIdentifier(19)),
              "breaths/min");
    // The last argument is the value the name goes with, and it picks singular or plural.
    EXPECT_EQ(units->localizedLongDisplayNameForUnit(*XJUnit::poundUnit(), *types->displayTypeWithIdentifier(4), 1), "pound");
    EXPECT_EQ(units->localizedLongDisplayNameForUnit(*XJUnit::poundUnit(), *types->displayTypeWithIdentifier(4), 2), "pounds");
    auto beat = XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 72.4);
    // Decimals follow the display type: 72.4 loses its fraction here, while 25.5 percent below
    // keeps one digit and takes no space before its sign.
    EXPECT_EQ(heart->localizedStringForCurrentValue(*beat, *units), "72 BPM");
    auto fat = XJQuantity::quantityWithUnitDoubleValue(XJUnit::percentUnit(), 25.5);
    EXPECT_EQ(types->displayTypeWithIdentifier(2)->localizedStringForCurrentValue(*fat, *units), "25.5%");
    auto mass = XJQuantity::quantityWithUnitDoubleValue(XJUnit::gramUnitWithMetricPrefixKilo(), 70);
    // The quantity is converted to the preferred unit first: 70 kg / 0.45359237 is 154.32, shown
    // as 154.3 lb.
    EXPECT_EQ(types->displayTypeWithIdentifier(4)->localizedStringForCurrentValue(*mass, *units), "154.3 lb");
    // A mass cannot be converted to count/min, so the text is empty.
    EXPECT_EQ(heart->localizedStringForCurrentValue(*mass, *units), "") << "another dimension";
}

}  // namespace
