/*
 * Checks how a watch app's settings page is built from the phone app's settings bundle and how it
 * follows the app's install state. The fixture writes a bundle with four rows, a list of installed
 * apps and an app-conduit record for the watch app. `appRow` makes the parent specifier through
 * which the page learns the app's identifiers, version, team and install state, and `page` hands
 * it over. Several tests change that parent row in place and ask for the specifiers again, so the
 * row is the state that test and page share.
 */
#include <gtest/gtest.h>

#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/update-and-apps/ZEBHandmoteAppListController.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"
#include "platform/launch/KQInstalledApplications.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTLinkCell.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"

namespace {

constexpr const char kPhoneApp[] = "com.example.zed";
constexpr const char kWatchApp[] = "com.example.zed.tocksetapp";
// The watch app's settings domain is the team, a dot and the watch app's bundle identifier.
constexpr const char kDomain[] = "TEAM.com.example.zed.tocksetapp";

class ZEBHandmoteAppListControllerTests : public ZEBSettingsListTestBase {
protected:
    // The watch has to be started before the end of the set-up, where the app record is filed
    // under its pairing ID.
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        startWatch();
        // The phone app and its watch settings: a switch, a child page and a row naming a class of its own.
        const std::string bundle = "/var/owner/Apps/Zed.app/Settings-Watch.bundle";
        writeFile(bundle + "/Root.plist", "");
        // Chime starts out with the phone app's defaults, a container and an app group, which an
        // adapted row has to replace or lose. More names a page class that the tested controller
        // can stand in for. Own names a controller and a cell class of the app itself, which the
        // page has to drop.
        KQArray items{
            KQDictionary{{XTCellTypeKey, "XTGroupCell"}, {XTTitleKey, "Sounds"}},
            KQDictionary{{XTCellTypeKey, "XTSwitchCell"}, {XTTitleKey, "Chime"}, {XTKeyNameKey, "chime"}, {XTDefaultsKey, kPhoneApp},
                         {XTContainerBundleIDKey, kPhoneApp}, {XTAppGroupBundleIDKey, "group.zed"}, {XTIDKey, "chime"}},
            KQDictionary{{XTCellTypeKey, "XTLinkCell"}, {XTTitleKey, "More"}, {XTDetailClassKey, "XTAppListController"},
                         {"plistName", "More"}, {XTIDKey, "more"}},
            KQDictionary{{XTCellTypeKey, "XTLinkCell"}, {XTTitleKey, "Own"}, {XTDetailClassKey, "ZedController"},
                         {XTCellClassKey, "ZedCell"}, {XTIDKey, "own"}},
        };
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"items", items}}, pathUnderRoot(bundle + "/Root.plist"), KQPlistFormat::XML));
        writeFile("/etc/installed-applications.plist", "");
        // The location ties the phone app's identifier to the directory of the bundle written
        // above, which is how its rows can be found.
        KQArray apps{KQDictionary{{"BundleIdentifier", kPhoneApp}, {"BundleLocation", "/var/owner/Apps/Zed.app"}}};
        ASSERT_TRUE(KQPlist::write(apps, pathUnderRoot("/etc/installed-applications.plist"), KQPlistFormat::XML));
        KQAppConduitTesting::setApplications(watch->pairingID()->UUIDString(),
                                             KQDictionary{{kWatchApp, KQAppConduitTesting::record(kPhoneApp, "Zed", KQAppConduitInstallState::Installed)}});
    }
    // The defaults describe an app whose rows get adapted: version "2" and a well-formed team. A
    // test that expects a refusal overrides one of them and leaves the rest alone.
    static XTSpecifierRef appRow(int64_t state, KQValue version = std::string("2"), std::string team = "TEAM") {
        auto row = XTSpecifier::init();
        row->setIdentifier(kPhoneApp);
        row->setPropertyForKey(kWatchApp, ZEBHandmoteAppBundleIDKey);
        row->setPropertyForKey(team, ZEBHandmoteAppTeamIDKey);
        row->setPropertyForKey(version, ZEBHandmoteTocksetVersionKey);
        row->setPropertyForKey(state, ZEBHandmoteInstallationState);
        row->setPropertyForKey(KQValue(std::static_pointer_cast<KQObject>(KQBulletinSectionInfo::initWithSectionID(kWatchApp))),
                               ZEBNotificationAppPWSectionInfo);
        return row;
    }
    static std::shared_ptr<ZEBHandmoteAppListController> page(const XTSpecifierRef& row) {
        auto made = ZEBHandmoteAppListController::init();
        made->setSpecifier(row);
        return made;
    }
    // Gives fewer than `count` identifiers when the page is shorter, so a short page fails the
    // comparison and is not read past its end.
    static std::vector<std::string> top(const std::vector<XTSpecifierRef>& rows, size_t count = 2) {
        std::vector<std::string> out;
        for (size_t i = 0; i < std::min(count, rows.size()); ++i) out.push_back(rows[i]->identifier());
        return out;
    }
    static void beta(bool isBeta) { KQInstalledApplicationsTesting::install({kPhoneApp, std::string("77"), isBeta, "Zed", false}); }
};

TEST_F(ZEBHandmoteAppListControllerTests, NewerAppsGetPerWatchRowsUnderTheirValidatedDomain) {
    auto adapted = page(appRow(3))->specifiers();
    auto chime = std::find_if(adapted.begin(), adapted.end(), [](auto& r) { return r->identifier() == "chime"; });
    ASSERT_NE(chime, adapted.end());
    // An adapted row is marked as per watch and moves from the phone app's defaults to the
    // team-prefixed domain. The container and app group have to go with it, as they belong to the
    // phone app's own storage.
    EXPECT_TRUE((*chime)->propertyForKey(XTIsPerWatchKey).boolValue());
    EXPECT_EQ((*chime)->propertyForKey(XTDefaultsKey).stringValue(), kDomain);
    EXPECT_TRUE((*chime)->propertyForKey(XTContainerBundleIDKey).isNil());
    EXPECT_TRUE((*chime)->propertyForKey(XTAppGroupBundleIDKey).isNil());
    // The setter is the page's own method, the one that the last test shows storing a value and
    // sending it to the watch.
    EXPECT_EQ((*chime)->setter().name(), "setPreferenceValue:specifier:");
    auto more = std::find_if(adapted.begin(), adapted.end(), [](auto& r) { return r->identifier() == "more"; });
    ASSERT_NE(more, adapted.end());
    // The bundle asked for `XTAppListController`; the page puts its own class there and passes the
    // team on, so the child can form the same domain. The third-party mark tells the child to
    // leave out the rows that belong on the top page.
    EXPECT_EQ((*more)->detailControllerClass(), ZEBHandmoteAppListController::kqClass());
    EXPECT_EQ((*more)->propertyForKey(ZEBHandmoteAppTeamIDKey).stringValue(), "TEAM");
    EXPECT_TRUE((*more)->propertyForKey(XTIsThirdPartyDetailKey).boolValue());
    auto own = std::find_if(adapted.begin(), adapted.end(), [](auto& r) { return r->identifier() == "own"; });
    ASSERT_NE(own, adapted.end());
    // The row itself stays in the list, without the controller and cell class that it named.
    EXPECT_FALSE((*own)->detailControllerClass()) << "another developer's class is never made";
    EXPECT_TRUE((*own)->propertyForKey(XTCellClassKey).isNil());

    struct Case {
        const char* name;
        KQValue version;
        std::string team;
    };
    // One condition fails per case and the row then keeps the phone app's domain. The team becomes
    // part of a domain name, so a slash, two dots in a row, 200 characters and an empty string are
    // refused. "..TEAM" and "a..b" put the double dot at the start and in the middle.
    for (const Case& c : std::vector<Case>{{"framework 1.0", std::string("1.0"), "TEAM"},
                                           {"no version", KQValue(), "TEAM"},
                                           {"team with a slash", std::string("2"), "TE/AM"},
                                           {"team climbing up", std::string("2"), "..TEAM"},
                                           {"team with a double dot", std::string("2"), "a..b"},
                                           {"team too long", std::string("2"), std::string(200, 'a')},
                                           {"empty team", std::string("2"), ""}}) {
        SCOPED_TRACE(c.name);
        auto rows = page(appRow(3, c.version, c.team))->specifiers();
        auto unchanged = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r->identifier() == "chime"; });
        ASSERT_NE(unchanged, rows.end());
        EXPECT_EQ((*unchanged)->propertyForKey(XTDefaultsKey).stringValue(), kPhoneApp);
        EXPECT_FALSE((*unchanged)->propertyForKey(XTIsPerWatchKey).boolValue());
    }
}

TEST_F(ZEBHandmoteAppListControllerTests, TheTopRowsFollowTheInstallStateAndTheBetaBuild) {
    struct Case {
        int64_t state;
        bool isBeta;
        std::vector<std::string> first;
    };
    const std::string beta = KQBundle::mainBundle()->localizedStringForKey("TRIALWING_APP_INSTALL_INSTRUCTION", {}, "Localizable");
    // For a beta app, states 3 and 4 put the install instruction on top, while state 2 shows the
    // switch as usual. For other apps, states 1 and 4 show the switch, and state 3 shows neither,
    // so the page begins with the bundle's own rows.
    for (const Case& c : std::vector<Case>{{3, true, {beta, "[Sounds]"}},
                                           {4, true, {beta, "[Sounds]"}},
                                           {2, true, {"SHOW_ON_TROVIK_GROUP_ID", "SHOWS_ON_TROVIK"}},
                                           {1, false, {"SHOW_ON_TROVIK_GROUP_ID", "SHOWS_ON_TROVIK"}},
                                           {4, false, {"SHOW_ON_TROVIK_GROUP_ID", "SHOWS_ON_TROVIK"}},
                                           {3, false, {"Sounds", "chime"}}}) {
        SCOPED_TRACE(testing::Message() << c.state << (c.isBeta ? " beta" : ""));
        // The local string named `beta` hides the fixture's function, hence the `this->`.
        this->beta(c.isBeta);
        auto rows = page(appRow(c.state))->specifiers();
        std::vector<std::string> first;
        // "[Sounds]" stands for a row that is a group on a beta page, so the first two cases also
        // check that the bundle's group follows the instruction. A page that is not beta keeps the
        // plain identifier.
        for (size_t i = 0; i < 2; ++i) first.push_back(rows[i]->isGroup() && rows[i]->identifier() == "Sounds" && c.isBeta ? "[Sounds]" : rows[i]->identifier());
        EXPECT_EQ(first, c.first);
        // The instruction's text is also that row's identifier, so this picks the first two cases,
        // whose top row carries an icon.
        if (c.first.front() == beta) {
            auto icon = rows.front()->propertyForKey(XTIconImageKey).objectAs<UXImage>();
            ASSERT_TRUE(icon);
            EXPECT_FALSE(icon->isPlaceholder()) << "the beta-testing app's icon ships with the app";
        }
    }
    auto child = appRow(2);
    // State 2 gave a top page its switch in the table above; here the third-party mark alone takes
    // it away.
    child->setPropertyForKey(true, XTIsThirdPartyDetailKey);
    EXPECT_EQ(top(page(child)->specifiers()), (std::vector<std::string>{"Sounds", "chime"})) << "a child page has neither";
    const auto footer = page(appRow(1))->specifiers().front()->propertyForKey(XTFooterTextGroupKey).stringValue();
    EXPECT_EQ(footer, KQBundle::mainBundle()->localizedStringForKey("TROVIK_APP_INSTALLING", {}, "Localizable"));
}

TEST_F(ZEBHandmoteAppListControllerTests, TheSwitchWaitsForAFinalAnswerAndFollowsTheRestrictions) {
    auto row = appRow(3);
    row->setPropertyForKey(int64_t(2), ZEBHandmoteInstallationState);
    auto shown = page(row);
    // The rows have to be built before `specifierForID` can find the switch among them.
    shown->specifiers();
    EXPECT_TRUE(shown->glovelingAppShows(nullptr).boolValue());
    // The parent row is marked as changing before any answer arrives, and reads give the requested
    // value meanwhile, so the switch does not jump back.
    shown->setGlovelingAppShowsSpecifier(false, shown->specifierForID("SHOWS_ON_TROVIK"));
    EXPECT_TRUE(row->propertyForKey(ZEBHandmoteStateChanging).boolValue());
    EXPECT_FALSE(shown->glovelingAppShows(nullptr).boolValue()) << "the value asked for while changing";
    runUntilIdle();
    EXPECT_FALSE(row->propertyForKey(ZEBHandmoteStateChanging).boolValue()) << "a removal answered 3: final";
    EXPECT_EQ(row->propertyForKey(ZEBHandmoteInstallationState).integerValue(), 3);

    // Without the kit's install-state reports, the install's answer alone.
    KQAppConduitDeviceConnection::sharedDeviceConnection()->removeObserver(shown.get());
    // State 4 reads as off, as in the table below, so turning the switch on is a real change.
    row->setPropertyForKey(int64_t(4), ZEBHandmoteInstallationState);
    shown->specifiers();
    shown->setGlovelingAppShowsSpecifier(true, shown->specifierForID("SHOWS_ON_TROVIK"));
    runUntilIdle();
    EXPECT_TRUE(row->propertyForKey(ZEBHandmoteStateChanging).boolValue()) << "an install answered 2: waits for the report";
    EXPECT_TRUE(shown->glovelingAppShows(nullptr).boolValue());
    // A report about another app has to leave the pending change alone; the one for this watch
    // app, with the same state, ends it.
    shown->updateInstallStateForApplicationInstallState("com.example.other", 2);
    runUntilIdle();
    EXPECT_TRUE(row->propertyForKey(ZEBHandmoteStateChanging).boolValue());
    shown->updateInstallStateForApplicationInstallState(kWatchApp, 2);
    runUntilIdle();
    EXPECT_FALSE(row->propertyForKey(ZEBHandmoteStateChanging).boolValue());

    struct Case {
        bool on;
        int32_t install, removal;
        bool enabled;
    };
    // A switch that is on can be turned off, so it looks at the removal setting; one that is off
    // looks at installation. {true, 1, 2} is on with removal at 2 and gets disabled, while {true,
    // 2, 1} is on with installation at 2 and stays enabled. With both at 0 it is enabled in either
    // position.
    for (const Case& c : std::vector<Case>{{true, 2, 1, true}, {true, 1, 2, false}, {false, 2, 1, false}, {false, 1, 2, true},
                                           {true, 0, 0, true}, {false, 0, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.on << " install " << c.install << " removal " << c.removal);
        KQDeviceTesting::setRestriction("allowAppInstallation", c.install);
        KQDeviceTesting::setRestriction("allowAppRemoval", c.removal);
        row->setPropertyForKey(int64_t(c.on ? 2 : 4), ZEBHandmoteInstallationState);
        shown->specifiers();
        EXPECT_EQ(shown->specifierForID("SHOWS_ON_TROVIK")->isEnabled(), c.enabled);
    }
}

TEST_F(ZEBHandmoteAppListControllerTests, ABetaAppBeingRemovedKeepsItsSwitchDisabled) {
    beta(true);
    auto row = appRow(2);
    auto shown = page(row);
    shown->specifiers();
    shown->setGlovelingAppShowsSpecifier(false, shown->specifierForID("SHOWS_ON_TROVIK"));
    // Checked without an idle run, so the removal is still unanswered. Once a beta app reaches
    // state 3, the instruction replaces the switch.
    EXPECT_FALSE(shown->specifierForID("SHOWS_ON_TROVIK")->isEnabled());
}

TEST_F(ZEBHandmoteAppListControllerTests, ASettingChangeSendsTheWholeDomainToTheWatchApp) {
    auto shown = page(appRow(2));
    auto rows = shown->specifiers();
    auto chime = shown->specifierForID("chime");
    ASSERT_TRUE(chime);
    auto accessor = QEJDomainAccessor::initWithDomainPairedDevice(kDomain, watch);
    ASSERT_TRUE(accessor);
    // Stored straight into the watch domain, past the page, to give the domain a key that the page
    // did not change.
    accessor->setObjectForKey(std::string("loud"), "tone");
    ASSERT_TRUE(chime->performSetter(true));
    runUntilIdle();
    const KQDictionary sent = KQAppConduitTesting::sentPreferences(watch->pairingID()->UUIDString());
    // Changing chime sends tone as well; a message with the changed key alone would lack it.
    EXPECT_EQ(sent.get(kWatchApp).dictionaryValue(), (KQDictionary{{"tone", std::string("loud")}, {"chime", true}}));
    EXPECT_TRUE(KQPreferences::sharedInstance()->valueForKey(kPhoneApp, "chime").isNil()) << "not the phone's domain";

    // Copied before the watch is released, because the sent preferences are looked up by this ID
    // afterwards.
    const std::string pairing = watch->pairingID()->UUIDString();
    watch.reset();
    registry.reset();
    // Lets the loss of the watch and registry reach the page before the setter runs.
    runUntilIdle();
    shown->setPreferenceValueSpecifier(false, chime);
    runUntilIdle();
    EXPECT_TRUE(log().contains("Had nil Device!"));
    // The last value sent was true and the setter asked for false, so reading true shows that the
    // second change did not go out.
    EXPECT_TRUE(KQAppConduitTesting::sentPreferences(pairing).get(kWatchApp).dictionaryValue().get("chime").boolValue())
        << "nothing stored or sent without a watch";
}

}  // namespace
