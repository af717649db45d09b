/*
 * Checks the emergency SOS settings page: its contact list, footers, long press switch and the
 * alerts around fall detection. Each test first plants the state of the watch and the contacts,
 * then opens the page inside a navigation controller and reads its rows back as text. Opening
 * comes second because the page takes in that state while it loads. Work that finishes later, such
 * as a contact fetch or the next alert, is waited for with runUntilIdle before anything is
 * checked.
 */
#include <gtest/gtest.h>

#include "companion/settings/sos/ZEBSOSSettingsViewController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/kits/onboarding/KQPrivacySplashPresenter.h"
#include "platform/kits/sos/SOSContactsTesting.h"
#include "platform/kits/sos/SOSFallDetection.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// Expected texts come from the same string table as the page's, so a change of wording does not
// break a test, while a wrong key does.
std::string sos(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBSOSStringsTable); }

class ZEBSOSSettingsTests : public ZEBSettingsListTestBase {
protected:
    // The watch has to be running before the page is made. Building the rows once at the end means
    // a test can look them up straight away.
    std::shared_ptr<ZEBSOSSettingsViewController> open(std::set<std::string> capabilities = {}) {
        startWatch(std::move(capabilities));
        pane_ = ZEBSOSSettingsViewController::init();
        nav_ = UXNavigationController::initWithRootViewController(pane_);
        runUntilIdle();
        pane_->specifiers();
        return pane_;
    }
    XTSpecifierRef group() { return pane_->specifierForID("SOS_CONTACTS_GROUP_ID"); }
    // Null while nothing is presented, which is how the tests check that no alert came up.
    std::shared_ptr<UXAlertController> alert() { return kq::as<UXAlertController>(pane_->presentedViewController()); }
    // A row counts as a contact when it carries the formatted destination. The text joins its name
    // and the value its getter returns: "Ana" and "+1 555 0100" give "Ana +1 555 0100".
    std::vector<std::string> contactRows() {
        std::vector<std::string> out;
        for (const auto& row : pane_->specifiers())
            if (!row->propertyForKey(ZEBEmergencySOSFormattedDestinationKey).isNil())
                out.push_back(row->name() + " " + row->performGetter().stringValue());
        return out;
    }
    std::shared_ptr<ZEBSOSSettingsViewController> pane_;
    std::shared_ptr<UXNavigationController> nav_;
};

TEST_F(ZEBSOSSettingsTests, AWatchWithoutMedicalContactsListsTheOlderContactsWhateverMessagingAllows) {
    // Messaging is allowed on purpose: the watch lacks the capability, and that alone has to keep
    // the page on the older contacts.
    SOSManager::sharedInstance()->setAllowedToMessageSOSContacts(true);
    SOSContactsTesting::setLegacyContacts({{"Ana", "+1 555 0100"}, {"Bo", "+1 555 0101"}});
    open();
    EXPECT_FALSE(pane_->useMedicalEmergencyContacts());
    EXPECT_EQ(contactRows(), (std::vector<std::string>{"Ana +1 555 0100", "Bo +1 555 0101"}));
    // One entry, at position 0, precedes the first contact, and a contact row uses the contact's
    // name as its identifier.
    EXPECT_EQ(ids(pane_->specifiers())[1], "Ana");
    EXPECT_EQ(group()->name(), sos("SOS_CONTACTS_HEADER"));
    // The medical contacts are not even asked for, which is more than ignoring their answer.
    EXPECT_EQ(SOSContactsTesting::emergencyContactRequests(), 0);
}

TEST_F(ZEBSOSSettingsTests, WithoutContactsTheGroupHasNoHeaderButKeepsItsLinkAtThePlaceholder) {
    open();
    EXPECT_EQ(group()->name(), "");
    const std::string footer = group()->propertyForKey(XTFooterHyperlinkViewTitleKey).stringValue();
    EXPECT_EQ(footer, KQFormat(sos("SOS_CONTACTS_GROUP_FOOTER"), sos("SOS_ADD_EMERGENCY_CONTACT_LINK")));
    // The placeholder starts after "ab ", at index 3, and the length is that of "link", 4, not of
    // the two characters of "%@". The range therefore fits the text after the replacement.
    const auto range = ZEBSOSSettingsViewController::rangeOfReplacementStringInFormatString("link", "ab %@ cd");
    EXPECT_EQ(range.location, 3u);
    EXPECT_EQ(range.length, 4u);
    EXPECT_EQ(group()->propertyForKey(XTFooterHyperlinkViewActionKey).stringValue(), "learnMore");
    pane_->learnMore();
    ASSERT_EQ(KQPrivacySplashTesting::presentations().size(), 1u);
    EXPECT_EQ(KQPrivacySplashTesting::presentations()[0].identifier, "com.orvane.onboarding.emergencysos");
    EXPECT_TRUE(KQPrivacySplashTesting::presentations()[0].darkMode);
}

TEST_F(ZEBSOSSettingsTests, MedicalContactsAreFetchedAgainWhenTheyChangeAndAFailedFetchShowsNone) {
    SOSManager::sharedInstance()->setAllowedToMessageSOSContacts(true);
    SOSContactsTesting::setEmergencyContacts(std::vector<SOSContact>{{"Cy", "112"}});
    open({ZEBMedicalContactsCapabilityUUID});
    EXPECT_TRUE(pane_->useMedicalEmergencyContacts());
    EXPECT_EQ(contactRows(), (std::vector<std::string>{"Cy 112"}));
    EXPECT_EQ(group()->name(), sos("SOS_EMERGENCY_CONTACTS_HEADER"));
    // No value stands for a failed fetch, as opposed to an empty list of contacts.
    SOSContactsTesting::setEmergencyContacts(std::nullopt);
    SOSContactsTesting::postContactsChanged();
    runUntilIdle();
    // One request on opening and one after the change. The contact from the first answer must not
    // outlive the failed second one.
    EXPECT_EQ(SOSContactsTesting::emergencyContactRequests(), 2);
    EXPECT_TRUE(contactRows().empty());
    EXPECT_EQ(group()->name(), "");
}

TEST_F(ZEBSOSSettingsTests, TheLongPressFooterFollowsTheSwitch) {
    open();
    // Looks the group up anew on each call, so it reads the footer as it is after the switch has
    // moved.
    auto footer = [&] { return pane_->specifierForID("LONG_PRESS_TRIGGERS_SOS_GROUP_ID")->propertyForKey(XTFooterTextGroupKey).stringValue(); };
    EXPECT_EQ(footer(), sos("PRESS_AND_HOLD_FOOTER_ON"));
    pane_->setLongPressTriggersEmergencySOSForSpecifier(false, nullptr);
    EXPECT_EQ(footer(), sos("PRESS_AND_HOLD_FOOTER_OFF"));
    EXPECT_FALSE(pane_->longPressTriggersEmergencySOS(nullptr).boolValue());
    const auto path = *pane_->indexPathForSpecifier(pane_->specifierForID("LONG_PRESS_TRIGGERS_SOS_ID"));
    auto cell = pane_->table()->cellForRowAtIndexPath(path);
    ASSERT_TRUE(cell);
    // The label is set to shrink when the cell is about to be displayed, so the test makes that
    // call itself.
    pane_->tableViewWillDisplayCellForRowAtIndexPath(*pane_->table(), *cell, path);
    EXPECT_TRUE(cell->textLabel()->adjustsFontSizeToFitWidth());
    EXPECT_FALSE(pane_->tableViewCanEditRowAtIndexPath(*pane_->table(), path));
}

class ZEBSOSFallDetectionTests : public ZEBSOSSettingsTests {
protected:
    // Wrist detection off, confirmation required; switches fall detection on and answers the alerts in turn.
    void switchOnAnswering(const std::vector<std::string>& buttons) {
        SOSTesting::setEligibility(SOSTesting::Eligibility::NotEligible);
        startWatch({XKTTessanCapabilityUUID});
        auto loopra = QEJDomainAccessor::initWithDomainPairedDevice("com.orvane.Loopra", watch);
        // The setting is stored in the watch's own domain, before the page exists, so that the
        // page finds it when asked about wrist detection.
        loopra->setObjectForKey(true, "DisableWristDetection");
        loopra->synchronize();
        pane_ = ZEBSOSSettingsViewController::init();
        nav_ = UXNavigationController::initWithRootViewController(pane_);
        runUntilIdle();
        // A failed ASSERT here leaves only this helper. The expectations of the calling test still
        // run and may fail as well.
        ASSERT_TRUE(pane_->specifierForID("FALL_DETECT_TRIGGERS_SOS_ID"));
        ASSERT_FALSE(pane_->wristDetectionEnabled());
        ASSERT_TRUE(pane_->tessanRequiresConfirmation());
        pane_->setTessanTriggersEmergencySOSForSpecifier(true, nullptr);
        for (const auto& button : buttons) {
            // An alert can appear only after queued work has run, including the one that follows
            // the previous answer. Its title is noted before the tap, while it is still the
            // presented one.
            runUntilIdle();
            ASSERT_TRUE(alert()) << button;
            titles.push_back(alert()->title().value_or(""));
            ASSERT_TRUE(alert()->_tapActionTitled(sos(button))) << button;
        }
        runUntilIdle();
    }
    std::vector<std::string> titles;
};

TEST_F(ZEBSOSFallDetectionTests, OnAsksForConfirmationThenWarnsOfWristDetectionAndOKOnBothStoresYes) {
    switchOnAnswering({"SOS_MODE_TESSAN_CONFIRM_OK", "SOS_WRIST_DETECTION_OK"});
    EXPECT_EQ(titles, (std::vector<std::string>{sos("SOS_MODE_TESSAN_CONFIRM_TITLE"), sos("SOS_WRIST_DETECTION_OFF_TITLE")}));
    // Two alerts are answered but a single value is stored, so the first OK does not write on its
    // own.
    EXPECT_EQ(SOSTesting::triggerWrites(), (std::vector<bool>{true}));
    EXPECT_TRUE(pane_->tessanTriggersEmergencySOS(nullptr).boolValue());
}

TEST_F(ZEBSOSFallDetectionTests, CancellingTheConfirmationStoresNo) {
    switchOnAnswering({"SOS_MODE_TESSAN_CONFIRM_CANCEL"});
    // Cancelling writes an explicit no instead of leaving the setting untouched, and no wrist
    // detection warning follows.
    EXPECT_EQ(SOSTesting::triggerWrites(), (std::vector<bool>{false}));
    EXPECT_FALSE(alert());
}

TEST_F(ZEBSOSFallDetectionTests, OffNeverAlerts) {
    open({XKTTessanCapabilityUUID});
    EXPECT_TRUE(pane_->wristDetectionEnabled()) << "absent key: on";
    pane_->setTessanTriggersEmergencySOSForSpecifier(false, nullptr);
    runUntilIdle();
    EXPECT_FALSE(alert());
    // Switching off stores the value directly, without a question.
    EXPECT_EQ(SOSTesting::triggerWrites(), (std::vector<bool>{false}));
}

}  // namespace
