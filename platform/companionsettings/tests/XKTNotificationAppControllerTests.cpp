/*
 * Drives a notification pane against a test watch and checks the rows it builds, the choice
 * between mirroring the phone and custom settings, and what is stored on the watch and pushed.
 * ZEBNotificationPane answers some of the pane's hooks from two fields a test sets and logs others
 * in events, so a test can change the fields, reload the specifiers and compare the identifiers
 * that ids() reads back. The later tests leave the pane and ask the capability functions about the
 * active watch, a given watch, no watch and a process that is exiting.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/settingskit/XKTDeviceVariants.h"
#include "platform/settingskit/XKTWatchView.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/ui/UXTestDriver.h"

// A pane with every hook scriptable.
class ZEBNotificationPane : public XKTNotificationAppController {
    KQ_CLASS(ZEBNotificationPane, XKTNotificationAppController)

public:
    static std::shared_ptr<ZEBNotificationPane> init() {
        auto pane = std::shared_ptr<ZEBNotificationPane>(new ZEBNotificationPane());
        // Run after construction, when virtual calls already reach this class's overrides; during
        // a base constructor they would not.
        pane->_initNotificationAppController();
        return pane;
    }
    std::string applicationBundleIdentifier() override { return "com.orvane.stocks"; }
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override {
        events.push_back("application rows");
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Own", nullptr, {}, {}, nullptr,
                                                                                 XTCellType::Switch, nullptr);
        // This key, not the row's name, is what a switch write stores: the test that writes the
        // "Own" row finds showPercent in the store.
        row->setPropertyForKey("showPercent", XTKeyNameKey);
        return std::vector<XTSpecifierRef>{row};
    }
    std::optional<std::vector<XTSpecifierRef>> mirroredApplicationGroupSpecifiers() override {
        return std::vector<XTSpecifierRef>{XTSpecifier::groupSpecifierWithID("customOnly")};
    }
    std::optional<std::string> localizedMirroringDetailFooter() override { return std::string("Mirrors your phone."); }
    // Each suppress hook looks for its own word in the set: mirror, all, center or alerts. Several
    // can be set at once, and the tests reload the rows after changing them.
    bool suppressMirrorOption() override { return suppress.count("mirror") > 0; }
    bool suppressAllMirrorSpecifiers() override { return suppress.count("all") > 0; }
    bool suppressSendToNotificationCenterOption() override { return suppress.count("center") > 0; }
    bool suppressAlertSpecifiers() override { return suppress.count("alerts") > 0; }
    bool caresAboutSubsections() override { return subsections; }
    void prepareSpecifiersMetadata() override { events.push_back("metadata"); }
    void mirrorSettingsChanged(bool mirror) override { events.push_back(mirror ? "mirror" : "custom"); }

    std::set<std::string> suppress;
    bool subsections = false;
    std::vector<std::string> events;
};

KQ_REGISTER_CLASS(ZEBNotificationPane)

// A pane that builds its own rows.
class ZEBOwnRowsPane : public XKTNotificationAppController {
    KQ_CLASS(ZEBOwnRowsPane, XKTNotificationAppController)

public:
    static std::shared_ptr<ZEBOwnRowsPane> init() {
        auto pane = std::shared_ptr<ZEBOwnRowsPane>(new ZEBOwnRowsPane());
        pane->_initNotificationAppController();
        return pane;
    }
    std::vector<XTSpecifierRef> specifiers() override {
        if (!hasSpecifiers()) mutableSpecifiers() = {XTSpecifier::groupSpecifierWithID("mine")};
        return mutableSpecifiers();
    }
};

KQ_REGISTER_CLASS(ZEBOwnRowsPane)

namespace {

class XKTNotificationAppControllerTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        QEJTesting::installWatchCopy();
        auto phone = KQBulletinSectionInfo::initWithSectionID("com.orvane.stocks");
        phone->alertType = KQBulletinAlertType::Alert;
        for (const char* id : {"price", "news"}) {
            // Both carry the application's section identifier and differ in subsectionID, the text
            // that later appears as the row identifier.
            auto sub = KQBulletinSectionInfo::initWithSectionID("com.orvane.stocks");
            sub->subsectionID = id;
            sub->displayName = std::string("Sub ") + id;
            phone->subsections.push_back(sub);
        }
        KQBulletinStore::sharedInstance()->setSectionInfo(phone);
        // Made last, once the phone's section with its alert type and subsections is in the store
        // for the pane to find.
        pane = ZEBNotificationPane::init();
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& r : pane->specifiers()) out.push_back(r->identifier());
        return out;
    }
    std::shared_ptr<ZEBNotificationPane> pane;
};

TEST_F(XKTNotificationAppControllerTest, MirrorGroupFirstThenTheApplicationRows) {
    EXPECT_EQ(ids(), (std::vector<std::string>{XKTMirrorGroupID, XKTMirrorOptionID, XKTCustomOptionID, "Own"}));
    // Compared after ids() has asked for the rows. Two entries in this order mean the metadata
    // hook ran once, ahead of the application rows.
    EXPECT_EQ(pane->events, (std::vector<std::string>{"metadata", "application rows"}));
    auto group = pane->specifierForID(XKTMirrorGroupID);
    EXPECT_EQ(group->propertyForKey(XTFooterTextGroupKey), KQValue("Mirrors your phone."));
    EXPECT_EQ(group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectValue(), pane->specifierForID(XKTMirrorOptionID));
    EXPECT_TRUE(pane->mirrorSettings());
    EXPECT_EQ(pane->alertingMode(), int64_t(KQBulletinAlertType::Alert));
}

TEST_F(XKTNotificationAppControllerTest, PickingCustomShowsTheAlertRowsAndStoresTheChoice) {
    auto table = pane->table();
    ASSERT_TRUE(UXTestDriver::selectRow(*table, *pane->indexPathForSpecifier(pane->specifierForID(XKTCustomOptionID))));
    // Last in the log although "custom" is there too: the mirror hook ran first and the rows were
    // rebuilt after it.
    EXPECT_EQ(pane->events.back(), "application rows");
    EXPECT_NE(std::find(pane->events.begin(), pane->events.end(), "custom"), pane->events.end());
    EXPECT_FALSE(pane->mirrorSettings());
    EXPECT_EQ(ids(), (std::vector<std::string>{XKTMirrorGroupID, XKTMirrorOptionID, XKTCustomOptionID, XKTAlertsGroupID,
                                               XKTVeskaBulletinShowsAlerts, XKTSendToNotificationCenterID, "customOnly",
                                               "Own"}));
    // Stored on the watch, pushed, journalled.
    auto watchCopy = QEJTesting::watchDomain(watch, XKTBulletinSettingsDomain).get("com.orvane.stocks").dictionaryValue();
    // One dictionary per application, under its bundle identifier, holds both the mirror flag and
    // the section, which is why the push names that one key.
    EXPECT_EQ(watchCopy.get("mirror"), KQValue(false));
    auto journal = QEJManager::journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().domain, XKTBulletinSettingsDomain);
    EXPECT_EQ(journal.back().keys, std::vector<std::string>{"com.orvane.stocks"});
    EXPECT_FALSE(ZEBNotificationPane::init()->mirrorSettings());  // a new page reads it back

    // The show-alerts switch writes the watch's section.
    auto cell = kq::as<XTControlTableCell>(table->cellForRowAtIndexPath(*pane->indexPathForSpecifier(
        pane->specifierForID(XKTVeskaBulletinShowsAlerts))));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->switchControl()->isOn());
    UXTestDriver::toggleSwitch(*cell->switchControl());
    EXPECT_FALSE(pane->showAlerts());
    // Custom mode with alerts off gives 0, although the phone's section still says Alert.
    EXPECT_EQ(pane->alertingMode(), 0);
    auto stored = QEJTesting::watchDomain(watch, XKTBulletinSettingsDomain).get("com.orvane.stocks").dictionaryValue();
    EXPECT_EQ(stored.get("section").dictionaryValue().get("allowsNotifications"), KQValue(false));

    UXTestDriver::selectRow(*table, *pane->indexPathForSpecifier(pane->specifierForID(XKTMirrorOptionID)));
    EXPECT_EQ(pane->events.back(), "application rows");
    EXPECT_TRUE(pane->mirrorSettings());
    EXPECT_NE(std::find(pane->events.begin(), pane->events.end(), "mirror"), pane->events.end());
    // Eight rows shrink back to four; the switch value written above does not show while
    // mirroring.
    EXPECT_EQ(ids().size(), 4u);
}

// The choice shows what holds, and the mirroring footer stands only under a checked mirror option;
// where the mirror option is hidden (a watch-only app) there is no choice at all.
TEST_F(XKTNotificationAppControllerTest, TheCheckAndTheMirrorFooterFollowTheModeShown) {
    struct Case {
        std::set<std::string> suppress;
        bool mirror;
        const char* checked;
        bool footer;
    };
    const Case cases[] = {
        {{}, true, XKTMirrorOptionID, true},
        {{}, false, XKTCustomOptionID, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.checked) + (c.mirror ? " stored mirroring" : " stored custom"));
        pane->suppress = c.suppress;
        pane->setMirrorSettings(c.mirror);
        pane->reloadSpecifiers();
        auto group = pane->specifierForID(XKTMirrorGroupID);
        ASSERT_TRUE(group);
        // Both sides are fetched after the reload, so the comparison is between objects of the
        // same build.
        EXPECT_EQ(group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectValue(), pane->specifierForID(c.checked));
        EXPECT_EQ(!group->propertyForKey(XTFooterTextGroupKey).isNil(), c.footer);
    }
    pane->suppress = {"mirror"};
    // Even with mirroring stored as true, a hidden mirror option puts the pane in custom mode, as
    // the alert rows below show.
    pane->setMirrorSettings(true);
    pane->reloadSpecifiers();
    EXPECT_FALSE(pane->specifierForID(XKTMirrorGroupID));
    EXPECT_FALSE(pane->specifierForID(XKTCustomOptionID)) << "no lone Custom row";
    EXPECT_TRUE(pane->specifierForID(XKTAlertsGroupID)) << "the pane is in custom mode";
}

TEST_F(XKTNotificationAppControllerTest, EverySuppressHookHidesItsRows) {
    // Custom mode from the start: while mirroring, the alert rows would be absent anyway and
    // hiding them would prove nothing.
    pane->setMirrorSettings(false);
    struct Case {
        std::set<std::string> suppress;
        bool subsections;
        std::vector<std::string> rows;
    };
    // Hiding just the mirror option or all mirror specifiers gives the same rows. With center
    // hidden and subsections on, price and news stand where the notification center row was;
    // hiding alerts removes the group, its switch and the center row together.
    std::vector<Case> cases{
        {{"mirror"}, false, {XKTAlertsGroupID, XKTVeskaBulletinShowsAlerts, XKTSendToNotificationCenterID, "customOnly", "Own"}},
        {{"all"}, false, {XKTAlertsGroupID, XKTVeskaBulletinShowsAlerts, XKTSendToNotificationCenterID, "customOnly", "Own"}},
        {{"all", "center"}, true, {XKTAlertsGroupID, XKTVeskaBulletinShowsAlerts, "price", "news", "customOnly", "Own"}},
        {{"all", "alerts"}, false, {"customOnly", "Own"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.size());
        pane->suppress = c.suppress;
        pane->subsections = c.subsections;
        pane->reloadSpecifiers();
        EXPECT_EQ(ids(), c.rows);
    }
    // The last case's hooks still hold, so the rows would be "customOnly" and "Own"; mode 1 takes
    // the second away.
    pane->setSettingsMode(1);
    pane->reloadSpecifiers();
    EXPECT_EQ(ids().back(), "customOnly");  // opened from the Notifications list: no application rows

    EXPECT_EQ(ZEBOwnRowsPane::init()->specifiers().size(), 1u);
}

TEST_F(XKTNotificationAppControllerTest, WithoutTheMirrorChoiceAlertingFollowsTheWatchsSection) {
    pane->suppress = {"mirror"};
    EXPECT_FALSE(pane->mirrorSettings()) << "nothing stored, and still custom";
    // Changed on the section object the pane hands out, with no write or reload, so the mode has
    // to be worked out from that object at the next call.
    pane->sectionInfo()->allowsNotifications = false;
    EXPECT_EQ(pane->alertingMode(), 0) << "the phone's section allows alerts";
    pane->sectionInfo()->allowsNotifications = true;
    EXPECT_EQ(pane->alertingMode(), pane->alertType());
}

TEST_F(XKTNotificationAppControllerTest, ASwitchWriteGoesThroughTheAccessorSynchronizeAndAPushOfThatKey) {
    auto own = pane->specifierForID("Own");
    // Cleared after the row is fetched, so the size check below counts the write alone.
    QEJManager::clearJournal();
    pane->setPreferenceValueSpecifier(true, own);
    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].domain, "com.orvane.stocks");
    EXPECT_EQ(journal[0].keys, std::vector<std::string>{"showPercent"});
    // The domain is the application's own, not the bulletin settings domain, and the push carries
    // the value with its key.
    EXPECT_EQ(journal[0].values, (KQDictionary{{"showPercent", true}}));
    // Read through a separate accessor, so the value must have reached the store and not just the
    // pane's own copy.
    EXPECT_EQ(QEJDomainAccessor::initWithDomainOrNoWatch("com.orvane.stocks")->objectForKey("showPercent"), KQValue(true));
    EXPECT_EQ(pane->readPreferenceValue(own), KQValue(true));
    EXPECT_EQ(pane->domainAccessor()->pairingID(), watch);
}

TEST_F(XKTNotificationAppControllerTest, CapabilitiesByNameOfTheActiveWatch) {
    EXPECT_FALSE(XKTDeviceHasCapabilityForString("wheelchair"));
    // The registry holds identifiers while callers ask by name; this one belongs to "wheelchair",
    // which is why the answer flips.
    registry->setCapabilities(watch, {"E5E86144-6C47-4545-8F52-A5D468C1DA85"});
    EXPECT_TRUE(XKTDeviceHasCapabilityForString("wheelchair"));
    EXPECT_FALSE(XKTDeviceHasCapabilityForString("telephony"));
    EXPECT_FALSE(XKTDeviceHasCapabilityForString("no such capability"));
    registry->setActiveDevice(std::nullopt);
    EXPECT_FALSE(XKTDeviceHasCapabilityForString("wheelchair"));
}

// A registry change handled on a worker thread may ask for a capability while the process exits and its
// statics are destroyed (an exit handler registered before the first use runs after them, as that late
// change does). The names and the sizes of watch variants are read the same way.
TEST(XKTCapabilityTablesTest, TheTablesOutliveTheProcesssStatics) {
    // The threadsafe style starts the test program anew for the child, so no earlier test has
    // already used the tables there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] {
                // Each failing lookup has its own exit code, so a wrong result names the lookup; 0
                // means all of them held. std::_Exit ends the process at once, since calling
                // std::exit again from an exit handler is undefined.
                if (XKTDeviceHasCapabilityForString(nullptr, "wheelchair")) std::_Exit(3);
                if (XKTVariantSizeForProductType("Wrist63,12") != XKTVariantSize::Large) std::_Exit(4);
                if (XKTLocalizedVariantSizeForProductType("Wrist1,1") != "Compact") std::_Exit(5);
            });
            if (XKTDeviceHasCapabilityForString(nullptr, "wheelchair")) std::_Exit(2);
            (void)XKTVariantSizeForProductType("Wrist1,1");
            (void)XKTLocalizedVariantSizeForProductType("Wrist1,1");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(XKTNotificationAppControllerTest, AllCapabilitiesOfAGivenWatch) {
    registry->setCapabilities(watch, {"E5E86144-6C47-4545-8F52-A5D468C1DA85", "0D5C7B1E-0000-4000-8000-000000000001"});
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // Passed as the identifier itself, with no name, which the lists accept beside names.
    const std::string other = "0D5C7B1E-0000-4000-8000-000000000001";
    struct Case {
        KQArray required, forbidden;
        bool answer;
    } cases[] = {
        {{}, {}, true},
        {{std::string("wheelchair"), other}, {}, true},
        {{std::string("wheelchair")}, {std::string("telephony")}, true},
        {{std::string("wheelchair"), std::string("telephony")}, {}, false},
        {{}, {other}, false},
        {{int64_t(3)}, {}, false},
        {{}, {int64_t(3), std::string("not a capability")}, true},
    };
    // A required entry that is not a string, such as 3, cannot be met and fails the watch; a
    // forbidden one, like an unknown name, cannot be present and passes.
    for (const auto& c : cases)
        EXPECT_EQ(XKTDeviceHasAllCapabilitiesForStrings(c.required, c.forbidden, device), c.answer)
            << KQValue(c.required).description() << " / " << KQValue(c.forbidden).description();
    EXPECT_FALSE(XKTDeviceHasAllCapabilitiesForStrings({std::string("wheelchair")}, {}, nullptr));
    // Having no watch means having no capability, so a requirement fails and a prohibition holds.
    EXPECT_TRUE(XKTDeviceHasAllCapabilitiesForStrings({}, {std::string("wheelchair")}, nullptr));
}

}  // namespace
