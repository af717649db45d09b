// The health-records settings: the opt-in as the daemon holds it, the footer's
// one settings address, the collected files page, and one app's
// authorization settings.

#include <gtest/gtest.h>

#include <filesystem>

#include "health/ViewControllers/Clinical/Account/QVClinicalSettingsViewController.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJFullScreenTextViewController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJClinicalDataCollection.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTestDriver.h"

namespace {

using Page = QVClinicalSettingsViewController;

// Shows the health-records settings screens on a navigation stack and checks what then reaches the
// health store, the application's open requests and the log. The switch mirrors one daemon
// preference, so the helpers write and read that same key through the profile's store and drain
// the queue, because answers come through completions. A test that needs a given opt-in therefore
// stores it first, shows the page next and reads the switch last. The files page and the per-app
// authorization page are built directly, without the settings page in front of them.
class QVClinicalSettingsTest : public QVPageTest {
protected:
    std::shared_ptr<Page> show() {
        auto page = Page::initWithStyleProfile(UXTableViewStyle::Grouped, profile);
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        return page;
    }
    std::shared_ptr<UXSwitch> toggle(Page& page) {
        return std::dynamic_pointer_cast<UXSwitch>(page.tableView()->cellForRowAtIndexPath({0, 0})->accessoryView());
    }
    // The completion writes into a local by reference, so the queue is drained before the return;
    // returning earlier would give an empty value and leave the completion with a dangling
    // reference.
    KQValue stored() {
        KQValue value;
        profile->healthStore()->fetchDaemonPreferenceForKeyCompletion(kXJSettingsUserDefaultClinicalDataCollectionOptInKey,
                                                                      [&](KQValue v, KQErrorRef) { value = v; });
        runUntilIdle();
        return value;
    }
    void store(KQValue value) {
        profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(value, kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
        runUntilIdle();
    }
};

TEST_F(QVClinicalSettingsTest, OnlyAStoredOneReadsAsOptedInAndNoValueIsLogged) {
    struct Case {
        std::optional<int64_t> value;
        bool on;
    };
    // The case without a value has to come first: a stored preference lasts from one pass to the
    // next and nothing here removes it. The later passes simply overwrite it.
    for (const auto& c : {Case{std::nullopt, false}, Case{1, true}, Case{0, false}, Case{-1, false}}) {
        // The trace prints 99 for the pass without a stored value, a number that no other case
        // uses.
        SCOPED_TRACE(c.value.value_or(99));
        KQLogCapture log;
        if (c.value) store(KQValue(*c.value));
        auto page = show();
        ASSERT_TRUE(toggle(*page));
        EXPECT_EQ(toggle(*page)->isOn(), c.on);
        bool logged = false;
        for (const auto& line : log.linesAtLevel(KQLogLevel::Error))
            logged |= line.publicText.find("Error fetching opt in status") != std::string::npos;
        // A missing value and a stored 0 both show the switch off, but only the missing one is
        // logged as a failed fetch.
        EXPECT_EQ(logged, !c.value.has_value());
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
}

TEST_F(QVClinicalSettingsTest, TheSwitchWritesOneOrMinusOne) {
    auto page = show();
    auto control = toggle(*page);
    control->setOnAnimated(true, false);
    // The event is sent by hand after the state is set in code; together the two calls stand for
    // one tap by the user.
    control->sendActionsForControlEvents(UXControlEvents::ValueChanged);
    runUntilIdle();
    EXPECT_EQ(stored().integerValue(), 1);
    control->setOnAnimated(false, false);
    control->sendActionsForControlEvents(UXControlEvents::ValueChanged);
    runUntilIdle();
    // Off is written as -1 rather than 0 or a removal, so a user who declined stays distinct from
    // one who has no stored answer.
    EXPECT_EQ(stored().integerValue(), -1);
}

TEST_F(QVClinicalSettingsTest, TheFooterLinkOpensOnlyTheFixedSettingsAddressAndAnswersNo) {
    auto page = show();
    auto text = QVClinicalSettingsOptInLayout::_footerTextViewString();
    const auto linkTitle = XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_SETTINGS_ANALYTICS_SETTINGS_LINK_TITLE");
    // The range is searched by the localized title, so the check follows the wording of the footer
    // instead of fixed offsets.
    const auto range = text->rangeOfString(linkTitle);
    ASSERT_TRUE(range) << "the footer carries the link's title";
    EXPECT_EQ(text->attributesAtIndex(range->location).link, QVClinicalSettingsShareHealthDataSettingsURL);
    KQApplicationTesting::installApplication("com.orvane.settings", {"settingshost"});
    auto view = UXTextView::initWithFrame({});
    // The address passed in differs from the fixed one on purpose: the single recorded request
    // must still carry the fixed address. The false answer tells the text view not to open the
    // link by itself.
    EXPECT_FALSE(page->textViewShouldInteractWithURLInRangeInteraction(*view, *KQURL::URLWithString("https://elsewhere.example/x"), {},
                                                                        UXTextItemInteraction{}));
    runUntilIdle();
    const auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.back().url, QVClinicalSettingsShareHealthDataSettingsURL);
}

TEST_F(QVClinicalSettingsTest, TheRowsPushTheirPagesAndDeselectWithoutAnimation) {
    auto page = show();
    auto& table = *page->tableView();
    ASSERT_TRUE(UXTestDriver::selectRow(table, {0, 1}));
    runUntilIdle();
    EXPECT_FALSE(table.indexPathForSelectedRow()) << "the tapped row is deselected";
    auto data = std::dynamic_pointer_cast<QVClinicalSettingsViewAnalyticsDataViewController>(navigation->topViewController());
    ASSERT_TRUE(data);
    // The files page is created without a store, so the settings page has to hand over the
    // profile's one before pushing it.
    EXPECT_EQ(data->healthRecordsStore(), profile->healthRecordsStore());
    navigation->popViewControllerAnimated(false);
    // This row is tapped by calling the delegate method directly, which checks the push but not
    // the selection state.
    page->tableViewDidSelectRowAtIndexPath(table, {1, 0});
    runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVImprovementDataCollectionAboutPrivacyViewController>(navigation->topViewController()));
}

TEST_F(QVClinicalSettingsTest, TheFilesPageListsTheCollectedFilesAndReadsOnlyThoseInsideTheFolder) {
    const auto folder = XJClinicalDataCollectionFolderPath();
    std::filesystem::create_directories(folder);
    // The files are written with b before a, so the sorted list expected below cannot come from
    // the order of creation.
    writeFile(folder + "/b.json", "{\"b\":1}");
    writeFile(folder + "/a.json", "{\"a\":1}");
    // The bytes FF and FE occur in no valid UTF-8 text, so decoding must fail. The literal is
    // split because a following "a" would otherwise be read as one more hex digit of the escape.
    writeFile(folder + "/c.json", std::string("\xFF\xFE" "a"));
    auto page = QVClinicalSettingsViewAnalyticsDataViewController::init();
    page->setHealthRecordsStore(profile->healthRecordsStore());
    navigation->pushViewControllerAnimated(page, false);
    runUntilIdle();
    ASSERT_EQ(page->filePaths(), (std::vector<std::string>{folder + "/a.json", folder + "/b.json", folder + "/c.json"}));
    EXPECT_EQ(page->tableView()->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "a.json");
    page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {0, 1});
    runUntilIdle();
    auto text = std::dynamic_pointer_cast<XJFullScreenTextViewController>(navigation->topViewController());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->navigationItem()->title(), "b.json");
    EXPECT_EQ(text->detailText(), "{\"b\":1}");
    // The check is about location, not existence: stepping up with ".." leaves the folder and
    // gives nothing, while a missing file inside the folder still gives a path.
    EXPECT_EQ(XJConfinedClinicalDataCollectionFilePath(folder + "/../a.json"), std::nullopt);
    EXPECT_EQ(XJConfinedClinicalDataCollectionFilePath(folder + "/missing.json").has_value(), true);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the description open.
    EXPECT_EQ(page->description().rfind("<QVClinicalSettingsViewAnalyticsDataViewController:", 0), 0u);
    const auto row = page->tableView()->cellForRowAtIndexPath({0, 0})->description();
    EXPECT_EQ(row.rfind("<QVClinicalSettingsViewAnalyticsDataViewControllerFileCell:", 0), 0u) << row;
    EXPECT_TRUE(row.ends_with(" file://" + folder + "/a.json>")) << row;
    // A file that is not UTF-8 text is shown as no text.
    navigation->popViewControllerAnimated(false);
    page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {0, 2});
    runUntilIdle();
    auto bad = std::dynamic_pointer_cast<XJFullScreenTextViewController>(navigation->topViewController());
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->navigationItem()->title(), "c.json");
    EXPECT_FALSE(bad->detailText());
}

TEST_F(QVClinicalSettingsTest, AppSettingsNeedAProfileAndFallBackToAnEmptyUsageDescription) {
    EXPECT_THROW(QVClinicalAuthorizationSettingsViewController::initWithContextStyle(nullptr, UXTableViewStyle::Plain), KQException);
    // The capture starts before the page is made, because the bundle lookup that fails for this
    // source is logged during construction.
    KQLogCapture log;
    auto source = XJSource::initWithNameBundleIdentifierIsApplication("Gone", "com.example.gone", true);
    auto page = QVClinicalAuthorizationSettingsViewController::initWithProfileSource(profile, source);
    ASSERT_TRUE(page->context());
    // The failed lookup does not stop the page: it keeps a context with the source and an empty
    // description.
    EXPECT_EQ(page->context()->readUsageDescription(), "");
    EXPECT_EQ(page->context()->source(), source);
    EXPECT_EQ(page->profile(), profile);
    bool logged = false;
    for (const auto& line : log.linesAtLevel(KQLogLevel::Error)) logged |= line.publicText.rfind("Failed to fetch app bundle for source", 0) == 0;
    EXPECT_TRUE(logged);
}

}  // namespace
