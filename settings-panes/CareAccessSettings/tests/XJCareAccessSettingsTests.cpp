/*
 * Drives the care access settings screens through fake stores: a test registers an app and the
 * types it asked for, opens the screen its row leads to, flips switches or selects rows, and reads
 * back commits, log lines and shown texts. The fixture owns the app list, from which the detail
 * screens are normally reached, and builds it on the first open. A source therefore has to be
 * registered before the list is built, or the list reset afterwards. Fake failures and delays
 * likewise have to be set before the step that meets them. Work that finishes later becomes
 * visible only after runUntilIdle or advance.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/KQException.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/ui/UXAlertController.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXApplicationTesting.h"
#include "settings-panes/CareAccessSettings/XJCareAccessSettings.h"
#include "settings-panes/CareAccessSettings/XJCareAccessSettingsClinicalSettingsController.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

const std::string kSteps = "XJQuantityTypeIdentifierStepCount";
const std::string kHeart = "XJQuantityTypeIdentifierHeartRate";
const std::string kAllergies = "XJClinicalTypeIdentifierAllergyRecord";
const std::string kLabs = "XJClinicalTypeIdentifierLabResultRecord";

class CareAccessTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        installLibraryBundles();  // the screens' texts are the health interface library's
        KQBundle::setMainBundle(KQBundle::bundleWithPath(XJ_TEST_CARE_ACCESS_BUNDLE));
    }
    void TearDown() override {
        // The fixture lets go of its screens before the base class cleans up what they were
        // running on.
        list.reset();
        navigation.reset();
        PaneTest::TearDown();
    }
    // An installed app (unless `installed` is off) that asked for these types, with these usage texts.
    XJSourceRef app(const std::string& name, std::vector<std::string> update, std::vector<std::string> share,
                    std::vector<std::string> clinical = {}, KQDictionary info = {}, bool installed = true) {
        // The bundle identifier is derived from the name, so "Data" becomes com.example.Data. Two
        // apps in one test therefore need different names.
        auto source = XJSource::initWithNameBundleIdentifierIsApplication(name, "com.example." + name, true);
        // With installed off, the request below is still recorded, so the source is listed
        // although no application stands behind it. The info dictionary is then dropped.
        if (installed) {
            KQApplicationTesting::installApplication(source->bundleIdentifier());
            KQApplicationTesting::setInfoDictionary(source->bundleIdentifier(), std::move(info));
        }
        // The order is update, share, clinical. The data screen later gives the update types row
        // ids starting with "2:" and the share types ids starting with "4:".
        XJAuthorizationTesting::addRequest({source, std::move(update), std::move(share), std::move(clinical)});
        return source;
    }
    // Builds a new list and a new navigation stack on every call, replacing the earlier ones.
    // specifiers() is asked for before the queue runs, so that work it sets going has finished
    // when this returns.
    void showList() {
        list = XJCareAccessSettingsSourceListController::init();
        navigation = UXNavigationController::initWithRootViewController(list);
        list->specifiers();
        runUntilIdle();
    }
    template <class T>
    std::shared_ptr<T> open(const XJSourceRef& source) {
        // An existing list is reused as it stands. A test that registers another source after the
        // first open has to call list.reset() first, so that a new list picks the source up.
        if (!list) showList();
        // Going back to the root first means each screen is opened straight from the list and not
        // on top of the one opened before it.
        navigation->popToRootViewControllerAnimated(false);
        return openFrom<T>(list, source->bundleIdentifier());
    }
    static bool setSwitch(XTListController& page, const std::string& id, bool on) {
        // Goes through the row's own setter, so the screen's commit logic runs as part of it. A
        // missing row gives false instead of a crash, which lets callers check the result
        // directly.
        auto row = page.specifierForID(id);
        return row && row->performSetter(KQValue(on));
    }

    // The image a row's cell shows beside it, or none (a name string or a missing image shows nothing).
    static UXImageRef shownIcon(XTListController& page, const std::string& id) {
        // Each step may come up empty: the row may have no index path, or its cell may be of
        // another class or carry no icon. All of these end in null, as does a placeholder, so a
        // true result means a real image.
        auto path = page.indexPathForSpecifier(page.specifierForID(id));
        auto cell = path ? kq::as<XTTableCell>(page.table()->cellForRowAtIndexPath(*path)) : nullptr;
        auto icon = cell ? cell->icon() : nullptr;
        return icon && !icon->isPlaceholder() ? icon : nullptr;
    }

    std::shared_ptr<XJCareAccessSettingsSourceListController> list;
};

TEST_F(CareAccessTest, TheListKeepsTheStoresOrderAndEachAppOpensTheScreenForWhatItAskedFor) {
    auto data = app("Data", {kSteps}, {kHeart});
    auto records = app("Records", {}, {}, {kAllergies});
    auto both = app("Both", {}, {kHeart}, {kAllergies});
    // Gone asks for both ordinary and clinical types, as Both does. Only the missing installation
    // can thus explain why it opens the notice and not the chooser.
    auto gone = app("Gone", {kSteps}, {}, {kAllergies}, {}, false);
    showList();
    EXPECT_EQ(names(*list), (Names{"", "Data", "Records", "Both", "Gone"}));
    EXPECT_EQ(list->specifierForID(data->bundleIdentifier())->propertyForKey(XTLazyIconAppID).stringValue(),
              data->bundleIdentifier());

    EXPECT_NE(open<XJCareAccessSettingsZeroruZataSettingsController>(data), nullptr);
    EXPECT_NE(open<XJCareAccessSettingsClinicalSettingsController>(records), nullptr);
    EXPECT_NE(open<XJCareAccessSettingsSourceDetailController>(both), nullptr);
    auto notice = open<XJCareAccessSettingsAppDeletedDetailController>(gone);
    ASSERT_NE(notice, nullptr);
    notice->view();
    EXPECT_EQ(notice->label()->text(), std::optional<std::string>("This app is no longer installed."));
    // Centred across the view it is finally given, its middle at 0.8 of the view's middle.
    notice->view()->setFrame({0, 0, 300, 500});
    // Layout has to run after the frame is set, or the label would still have its old place. For a
    // 300 by 500 view the middle is (150, 250), and 250 * 0.8 gives the expected y of 200. A width
    // of 200 centred at 150 leaves 50 free on either side.
    notice->view()->layoutIfNeeded();
    EXPECT_EQ(notice->label()->frame().size.width, 200);
    EXPECT_EQ(notice->label()->center().x, 150);
    EXPECT_EQ(notice->label()->center().y, 200);

    // A failed fetch leaves only the footer group; so does a device without health data, which fetches nothing.
    XJAuthorizationTesting::failNextFetch(KQError::make("XJ", 5));
    showList();
    EXPECT_EQ(list->specifiers().size(), 1u);
    {
        // On the health framework's own handle, where the health app's lines go.
        const auto health = log().lines("health");
        // Other lines may share the category, so one matching line is enough. Subsystem and text
        // must match on the same line.
        EXPECT_TRUE(std::any_of(health.begin(), health.end(), [](const KQLogLine& line) {
            return line.subsystem == "com.orvane.rivora" && line.fullText.find("Failed to fetch sources: ") != std::string::npos;
        }));
    }
    XJAuthorizationTesting::setHealthDataAvailable(false);
    showList();
    EXPECT_EQ(list->specifiers().size(), 1u);
    // The row count alone would look just like the failed fetch above, hence this second check on
    // the sources themselves.
    EXPECT_FALSE(list->authorizationSources());
}

TEST_F(CareAccessTest, TheDataScreenShowsTheRequestedSectionsWithUsageTextsAndCommitsEverySwitch) {
    KQDictionary info;
    // The spaces around the text are deliberate: the footer below is expected without them.
    info.set(XJHealthShareUsageDescriptionKey, KQValue(std::string("  To chart your heart.  ")));
    info.set(XJHealthResearchStudyUsageDescriptionKey, KQValue(std::string("")));
    auto reader = app("Reader", {}, {kHeart, kSteps}, {}, info);
    auto screen = open<XJCareAccessSettingsZeroruZataSettingsController>(reader);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ids(*screen), (Names{"SHARE_DATA_WITH_%@", "4:" + kHeart, "4:" + kSteps, ""})) << "read only; no open button";
    EXPECT_EQ(footer(*screen, "SHARE_DATA_WITH_%@"), "To chart your heart.");
    EXPECT_TRUE(shownIcon(*screen, "4:" + kHeart)) << "the heart rate type's list icon";
    EXPECT_TRUE(shownIcon(*screen, "4:" + kSteps));

    EXPECT_TRUE(setSwitch(*screen, "4:" + kHeart, true));
    EXPECT_TRUE(setSwitch(*screen, "4:" + kSteps, true));
    EXPECT_TRUE(setSwitch(*screen, "4:" + kSteps, false));
    // Switching steps on and then off counts as two commits and does not cancel out. With heart
    // rate that makes three, and index 2 is the final "off" for steps.
    ASSERT_EQ(XJAuthorizationTesting::commits().size(), 3u) << "each switch commits at once";
    EXPECT_EQ(XJAuthorizationTesting::commits()[2].type, kSteps);
    EXPECT_FALSE(XJAuthorizationTesting::commits()[2].enabled);
    // Heart rate has to stay on after steps was switched off, which shows that the switches do not
    // affect one another.
    EXPECT_TRUE(screen->_isTypeEnabledWithSpecifier(screen->specifierForID("4:" + kHeart)).boolValue());

    // A device has no usage texts and no research block, even with its bundle identifier installed.
    auto device = XJSource::initWithNameBundleIdentifierIsApplication("Scale", "com.example.scale", false);
    XJAuthorizationTesting::addRequest({device, {kSteps}, {}, {}});
    // The current list was built before the device was registered. Dropping it makes open() build
    // one that has a row for it.
    list.reset();
    auto deviceScreen = open<XJCareAccessSettingsZeroruZataSettingsController>(device);
    ASSERT_NE(deviceScreen, nullptr);
    EXPECT_EQ(ids(*deviceScreen), (Names{"ALLOW_%@_TO_UPDATE", "2:" + kSteps}));
    // The group's identifier keeps the raw %@, while its displayed name has the source's name
    // filled in. Look-ups by id thus do not depend on the app's name.
    EXPECT_EQ(deviceScreen->specifiers().front()->name(), "Allow Scale to Write Data");

    // A research study description brings the open-app button, which opens the app.
    KQDictionary study;
    study.set(XJHealthResearchStudyUsageDescriptionKey, KQValue(std::string("For the sleep study.")));
    auto researcher = app("Study", {kSteps}, {}, {}, study);
    list.reset();
    auto studyScreen = open<XJCareAccessSettingsZeroruZataSettingsController>(researcher);
    ASSERT_NE(studyScreen, nullptr);
    ASSERT_TRUE(select(*studyScreen, studyScreen->specifierForID("OPEN_APP")));
    runUntilIdle();
    // This has to be an ASSERT, since back() on an empty container is undefined.
    ASSERT_FALSE(KQApplicationTesting::requests().empty());
    EXPECT_EQ(KQApplicationTesting::requests().back().bundleIdentifier, researcher->bundleIdentifier());
    // The failure is armed before the tap and applies to the next open. The error reaches the log
    // only once the queue has run.
    KQApplicationTesting::failNextOpen();
    ASSERT_TRUE(select(*studyScreen, studyScreen->specifierForID("OPEN_APP")));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Failed to launch \"com.example.Study\": "));
}

TEST_F(CareAccessTest, TheChooserReadsAllOffOnceEveryTypeIsSwitchedOff) {
    auto both = app("Both", {kSteps}, {}, {kAllergies});
    auto chooser = open<XJCareAccessSettingsSourceDetailController>(both);
    ASSERT_NE(chooser, nullptr);
    // Looks the row up again on each call and asks the chooser for its value, so no specifier is
    // kept across a refresh.
    auto value = [&](const char* id) { return chooser->valueForSpecifier(chooser->specifierForID(id)).stringValue(); };
    EXPECT_EQ(ids(*chooser), (Names{"AUTHORIZATION_CLINICAL_HEALTH_DATA", "AUTHORIZATION_NON_CLINICAL_HEALTH_DATA"}));
    EXPECT_TRUE(shownIcon(*chooser, "AUTHORIZATION_CLINICAL_HEALTH_DATA")) << "the records category's icon";
    auto data = openFrom<XJCareAccessSettingsZeroruZataSettingsController>(chooser, "AUTHORIZATION_NON_CLINICAL_HEALTH_DATA");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(setSwitch(*data, "2:" + kSteps, true));
    // Called by hand to stand for coming back from the data screen, so that the chooser's value is
    // read after it had the chance to refresh.
    chooser->viewWillAppear(false);
    EXPECT_EQ(value("AUTHORIZATION_NON_CLINICAL_HEALTH_DATA"), "On");
    EXPECT_TRUE(setSwitch(*data, "2:" + kSteps, false));
    chooser->viewWillAppear(false);
    EXPECT_EQ(value("AUTHORIZATION_NON_CLINICAL_HEALTH_DATA"), "Off");
    EXPECT_EQ(value("AUTHORIZATION_CLINICAL_HEALTH_DATA"), "Off");

    // Programming errors stop with the condition's text and its values.
    auto bare = XTSpecifier::emptyGroupSpecifier();
    auto seven = XTSpecifier::emptyGroupSpecifier();
    // The key is present here, so the check for a missing property passes and the value itself is
    // refused. The bare specifier stops one check earlier.
    seven->setPropertyForKey(KQValue(int64_t(7)), XJDataTypeFamilyKey);
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string text;
    };
    // The lambdas capture by reference, so list, chooser and both specifiers have to live until
    // the loop is done. The list exists because open() built it above.
    const Case cases[] = {
        {"no specifier", [&] { list->_showSourceDetailForSpecifier(nullptr); }, "Invalid parameter not satisfying: specifier"},
        {"no context", [&] { list->_sourceDetailClassForSpecifier(bare); }, "Specifier missing context: " + bare->description()},
        {"no family", [&] { chooser->_valueStringForFamilyLinkSpecifier(bare); },
         "Specifier " + bare->description() + " missing required property for key _XJDataTypeFamilyKey."},
        {"unknown family", [&] { chooser->_valueStringForFamilyLinkSpecifier(seven); }, "Invalid data type family: 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            // Reached only when the call returned without throwing. It records the failure and
            // lets the remaining cases run.
            ADD_FAILURE() << "no assertion";
        } catch (const KQAssertionFailure& failure) {
            // Searches for the text instead of comparing the whole message, which may hold more
            // around it.
            EXPECT_NE(std::string(failure.what()).find(c.text), std::string::npos) << failure.what();
        }
    }
}

TEST_F(CareAccessTest, TheClinicalModeBlockFollowsTheSwitchesAndEachModeCommits) {
    KQDictionary info;
    info.set(XJHealthClinicalShareUsageDescriptionKey, KQValue(std::string("To show your allergies.")));
    auto records = app("Records", {}, {}, {kAllergies, kLabs}, info);
    auto screen = open<XJCareAccessSettingsClinicalSettingsController>(records);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ids(*screen), (Names{"App Information", "_ShareUsageDescriptionSpecifierID", "_ViewAppPrivacyPolicySpecifierID",
                                   "Share Health Records with Records", kAllergies, kLabs}))
        << "no type on: no mode block";
    EXPECT_TRUE(shownIcon(*screen, kAllergies)) << "each record type's list icon";
    EXPECT_TRUE(shownIcon(*screen, kLabs));

    EXPECT_TRUE(setSwitch(*screen, kAllergies, true));
    ASSERT_TRUE(screen->_isShowingAuthorizationModeSpecifiers());
    EXPECT_EQ(checked(*screen, XJModeSelectionGroupSpecifierID)->identifier(), XJAnchorLimitedShareModeSpecifierID);
    // Comparing the whole vector shows that the first switch commits the mode exactly once, with
    // 1, the value that goes with the anchor-limited row. Selecting the unlimited row below
    // commits 0.
    EXPECT_EQ(XJAuthorizationTesting::modeCommits(), (std::vector<std::pair<std::string, int64_t>>{{records->bundleIdentifier(), 1}}));
    EXPECT_NE(footer(*screen, XJModeSelectionGroupSpecifierID).find("Newer records are not shared."), std::string::npos);

    ASSERT_TRUE(select(*screen, screen->specifierForID(XJUnlimitedShareModeSpecifierID)));
    EXPECT_EQ(screen->authorizationMode(), 0);
    EXPECT_EQ(XJAuthorizationTesting::modeCommits().back().second, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // "up to " is left open.
    EXPECT_EQ(footer(*screen, XJModeSelectionGroupSpecifierID).rfind("Records can read your records up to ", 0), 0u);

    // A second type on keeps the mode; the last one off hides the block and leaves the stored mode.
    EXPECT_TRUE(setSwitch(*screen, kLabs, true));
    EXPECT_TRUE(setSwitch(*screen, kAllergies, false));
    EXPECT_TRUE(screen->_isShowingAuthorizationModeSpecifiers());
    EXPECT_TRUE(setSwitch(*screen, kLabs, false));
    EXPECT_FALSE(screen->_isShowingAuthorizationModeSpecifiers());
    // The two are the 1 from the first switch and the 0 from selecting unlimited. Switching labs
    // on, allergies off and labs off adds none, so hiding the block commits no mode.
    EXPECT_EQ(XJAuthorizationTesting::modeCommits().size(), 2u);
    EXPECT_EQ(screen->authorizationMode(), 0) << "the stored mode stays";
}

TEST_F(CareAccessTest, TheUsageDescriptionAndThePolicyButtonWrapOntoRowsAsTallAsTheirTexts) {
    const std::string description =
        "Records reads your allergies to warn you before a prescription is filled. It also keeps a copy of your lab "
        "results so that your doctor can compare them over the years.";
    KQDictionary info;
    info.set(XJHealthClinicalShareUsageDescriptionKey, KQValue(description));
    auto records = app("Records", {}, {}, {kAllergies}, info);
    auto screen = open<XJCareAccessSettingsClinicalSettingsController>(records);
    ASSERT_NE(screen, nullptr);
    // Wrapping depends on the width, so the view gets a fixed 320 and is laid out before any row
    // is measured. The check on the table's width confirms that the size has reached it.
    screen->view()->setFrame({0, 0, 320, 568});
    screen->view()->layoutIfNeeded();
    auto table = screen->table();
    ASSERT_EQ(table->bounds().width(), 320);
    // Gives the cell and the height of a row. The cell is null when the row is missing or drawn by
    // another class, and the height is 0 when the row has no index path.
    auto row = [&](const char* id) {
        auto path = screen->indexPathForSpecifier(screen->specifierForID(id));
        auto cell = path ? kq::as<XJMultilineXTTableCell>(table->cellForRowAtIndexPath(*path)) : nullptr;
        const double height = path ? table->rectForRowAtIndexPath(*path).height() : 0;
        return std::make_pair(cell, height);
    };
    auto [usage, usageHeight] = row("_ShareUsageDescriptionSpecifierID");
    ASSERT_TRUE(usage) << "the description is drawn by the multi-line cell";
    EXPECT_EQ(usage->titleLabel()->numberOfLines(), 0);
    EXPECT_EQ(usage->titleLabel()->text().value_or(""), description);
    // The bound is 88, twice the standard row of 44, so a row that had grown by just one line's
    // worth of text would not be enough.
    EXPECT_GT(usageHeight, 44 * 2) << "a text of several lines gets a row that holds them all";
    // Layout runs first because the cell overrides layoutSubviews; the check has to hold after
    // that pass too.
    usage->layoutIfNeeded();
    EXPECT_EQ(usage->textLabel()->text().value_or(""), "") << "no one-line copy drawn under the wrapped title";
    auto [button, buttonHeight] = row("_ViewAppPrivacyPolicySpecifierID");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleLabel()->text().value_or(""), "View the Privacy Policy of Records");
    // The same cell class gives exactly 44 for a short title, so the extra height above comes from
    // the text and not from the class.
    EXPECT_EQ(buttonHeight, 44) << "a one-line title keeps the standard row";
}

TEST_F(CareAccessTest, ThePrivacyPolicyButtonWaitsForTheLookUpAndLeavingCancelsIt) {
    auto records = app("Records", {}, {}, {kAllergies});
    // The delay of 5 has to be in place before the screen opens, because setSpecifier already
    // starts the look-up. The first tap then comes while it is still running.
    XJAuthorizationTesting::setPrivacyPolicyURL(records->bundleIdentifier(), "https://records.example/privacy", 5);
    auto screen = open<XJCareAccessSettingsClinicalSettingsController>(records);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->specifierForID("_ShareUsageDescriptionSpecifierID"), nullptr) << "no usage text declared";
    EXPECT_TRUE(log().contains("Missing clinical share usage description for source "));
    ASSERT_TRUE(select(*screen, screen->specifierForID("_ViewAppPrivacyPolicySpecifierID")));
    auto alert = kq::as<UXAlertController>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), std::optional<std::string>("The privacy policy cannot be shown now. Try again later."));
    // The alert is dismissed and the queue run before the button is selected again, so the second
    // tap starts with no alert in the way.
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
    runUntilIdle();

    advance(5);
    ASSERT_TRUE(select(*screen, screen->specifierForID("_ViewAppPrivacyPolicySpecifierID")));
    // The whole list is compared: one address means that the tap made during the wait opened
    // nothing, not even later.
    EXPECT_EQ(UXApplicationTesting::openedURLs(), std::vector<std::string>{"https://records.example/privacy"});

    // Leaving while a look-up runs cancels it.
    XJAuthorizationTesting::setPrivacyPolicyURL(records->bundleIdentifier(), "https://records.example/privacy", 5);
    auto again = open<XJCareAccessSettingsClinicalSettingsController>(records);
    ASSERT_NE(again, nullptr);
    // auto copies the shared pointer out of the returned reference, so the operation can still be
    // examined after its screen has been popped.
    auto lookUp = again->lookUpAppPrivacyPolicyURLOperation();
    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(lookUp->isCancelled());
    // Time moves on to the moment the answer was due, to show that a cancelled look-up does not
    // deliver its address late.
    advance(5);
    EXPECT_FALSE(lookUp->privacyPolicyURL());

    // An app whose bundle went away meanwhile: the fetch failure is told, and the row left out.
    auto row = list->specifierForID(records->bundleIdentifier());
    KQApplicationTesting::uninstallApplication(records->bundleIdentifier());
    auto gone = XJCareAccessSettingsClinicalSettingsController::init();
    gone->setSpecifier(row);
    // The policy button stays even though the app is gone; only the usage description row depends
    // on reading the bundle.
    EXPECT_NE(gone->specifierForID("_ViewAppPrivacyPolicySpecifierID"), nullptr);
    EXPECT_EQ(gone->specifierForID("_ShareUsageDescriptionSpecifierID"), nullptr);
    EXPECT_TRUE(log().contains("Failed to retrieve health records share usage description for app: Error Domain=KQApplicationLauncherErrorDomain Code=1"));
}

}  // namespace
