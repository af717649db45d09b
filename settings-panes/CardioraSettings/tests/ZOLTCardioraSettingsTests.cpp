/*
 * Tests the heart-rate pane from the outside: each test sets simulated watch switches or stored
 * defaults, opens the pane or a chooser, and checks rows, texts, stored values and the journal of
 * keys sent to the watch. The fixture resets the journal and selects the pane's bundle before each
 * test, and its open() helper brings a pane to the point where its rows exist. Switches and
 * defaults have to be in place before the page that reads them is built. Several tests read a
 * choice back through a second object, which shows that it was stored and not merely kept by the
 * page.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHeartSettings.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/CardioraSettings/ZOLTCardioraSettings.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

using Kind = ZOLTHeartRateThresholdController;
// Identifiers of the two rows that open the choosers; the enclosing groups have their own
// identifiers, ending in GROUP_ID.
constexpr char kHigh[] = "HEART_NOTIFICATION_TACHYCARDIA_ID";
constexpr char kLow[] = "HEART_NOTIFICATION_BRADYCARDIA_ID";

class CardioraPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        // Some tests expect an exact number of journal entries, so pushes left from earlier work
        // would make them fail.
        QEJManager::clearJournal();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(ZOLT_TEST_CARDIORA_BUNDLE));
    }
    static std::shared_ptr<KQUserDefaults> defaults() {
        // Each call opens the suite anew, so a value written through one object and read through
        // another must have reached the shared domain.
        return KQUserDefaults::initWithSuiteName(kXJHeartRateNotificationsPreferencesDomain);
    }
    std::shared_ptr<ZOLTCardioraSettingsController> open(const XJHeartSwitches& switches = {}) {
        // Comes before init() so that the pane is built under these switches. Calling open() with
        // no argument passes the default switches instead of keeping those of an earlier call.
        XJHealthStoreTesting::setHeartSwitches(switches);
        auto pane = ZOLTCardioraSettingsController::init();
        // Each call replaces the fixture's navigation controller, so only the newest pane is its
        // root; older panes live on through the pointers the test holds.
        navigation = UXNavigationController::initWithRootViewController(pane);
        pane->view();
        pane->viewWillAppear(false);
        pane->specifiers();
        return pane;
    }
    static std::string footerOf(XTListController& page, const char* group) {
        // The group must exist on the page, because the looked-up specifier is dereferenced
        // without a check.
        return page.specifierForID(group)->propertyForKey(XTFooterTextGroupKey).stringValue();
    }
};

}  // namespace

TEST_F(CardioraPaneTest, RowsFollowTheWatchAndTheHeartRateSwitches) {
    struct Case {
        const char* what;
        XJHeartSwitches switches;
        Names rows;
        // Expected type of the high threshold row: LinkList when it opens a chooser, Default when
        // background measurement is off and it does not.
        XTCellType thresholdCell;
    } cases[] = {
        {"everything on", {}, {"HEADER", "HEART_NOTIFICATION_TACHYCARDIA_GROUP_ID", kHigh, "HEART_NOTIFICATION_BRADYCARDIA_GROUP_ID",
                               kLow, "NOTIFICATION_COALESCING_GROUP_ID", "NOTIFICATION_COALESCING_ID"},
         XTCellType::LinkList},
        {"no background heart rate", {true, true, false, true, true},
         {"HEADER", "HEART_NOTIFICATION_TACHYCARDIA_GROUP_ID", kHigh, "HEART_NOTIFICATION_BRADYCARDIA_GROUP_ID", kLow},
         XTCellType::Default},
        {"a watch without low heart-rate detection", {true, true, true, false, false},
         {"HEADER", "HEART_NOTIFICATION_TACHYCARDIA_GROUP_ID", kHigh, "NOTIFICATION_COALESCING_GROUP_ID",
          "NOTIFICATION_COALESCING_ID"},
         XTCellType::LinkList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pane = open(c.switches);
        // Compares the whole list in order, so an extra, missing or moved row fails as well.
        EXPECT_EQ(ids(*pane), c.rows);
        auto high = pane->specifierForID(kHigh);
        EXPECT_EQ(high->cellType(), c.thresholdCell);
        EXPECT_EQ(high->isEnabled(), c.switches.backgroundHeartRateEnabled);
        // Nothing is stored in any of the cases, and the row reads "Off" even when missing
        // background measurement disables it; "Unavailable" belongs to wrist detection.
        EXPECT_EQ(pane->valueForSpecifier(high), KQValue("Off"));
        auto header = ZOLTSectionHeaderView::initWithSpecifier(pane->specifierForID("HEADER"));
        EXPECT_EQ(header->iconView()->contentMode(), UXViewContentMode::ScaleAspectFit) << "the heart keeps its shape";
        EXPECT_EQ(header->descriptionLabel()->text(),
                  c.switches.bradycardiaSupportedOnActiveWatch
                      ? "Your watch can notify you when your heart rate stays high or low."
                      : "Your watch can notify you when your heart rate stays high.");
        const double height = header->preferredHeightForWidth(320);
        // The height must exceed the top margin counted twice, which leaves room for the content
        // itself.
        EXPECT_GT(height, header->topToIconTop() * 2);
        // Laid out at that height, the title and the description stand in the stack it counted.
        header->setFrame({0, 0, 320, height});
        header->layoutSubviews();
        for (const auto& label : {header->titleLabel(), header->descriptionLabel()}) {
            EXPECT_GT(label->frame().height(), 0);
            // Half a point of slack keeps fractional rounding in the layout from failing the test.
            EXPECT_LE(label->frame().maxY(), height + 0.5);
        }
        // The title has to end before the description begins, so the two labels cannot overlap.
        EXPECT_LE(header->titleLabel()->frame().maxY(), header->descriptionLabel()->frame().minY());
    }
    EXPECT_EQ(open()->localizedPaneTitle(), "Heart");
}

TEST_F(CardioraPaneTest, WithWristDetectionOffTheDisabledAndFooterOffTextsShow) {
    // Detection is stored as enabled on purpose: the texts below must come from the wrist switch
    // overriding that choice, not from a threshold that was never turned on.
    defaults()->setObjectForKey(KQValue(true), kXJHeartRateKeyEnableStationaryDiscordanceDetection);
    auto pane = open({true, /*wrist*/ false, true, true, true});
    auto group = pane->specifierForID("HEART_NOTIFICATION_TACHYCARDIA_GROUP_ID");
    EXPECT_EQ(group->propertyForKey(XTHeaderDetailTextGroupKey).stringValue(), "Turn on wrist detection to use these features.");
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID(kHigh)), KQValue("Unavailable"));
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID(kLow)), KQValue("Unavailable"));
    EXPECT_EQ(footerOf(*pane, "HEART_NOTIFICATION_TACHYCARDIA_GROUP_ID"),
              "Get notified when your heart rate stays high while you seem inactive.");
    EXPECT_EQ(footerOf(*pane, "HEART_NOTIFICATION_BRADYCARDIA_GROUP_ID"), "Get notified when your heart rate stays low.");
}

TEST_F(CardioraPaneTest, APickWritesBothKeysAndMirrorsThemTogether) {
    auto pane = open();
    auto chooser = openFrom<ZOLTHeartRateTachycardiaThresholdController>(pane, kHigh);
    ASSERT_TRUE(chooser);
    // The first entry is the group itself, followed by Off and then 100 to 150 in steps of 10.
    EXPECT_EQ(ids(*chooser), (Names{"THRESHOLD_HEART_RATE_GROUP_ID", "OFF", "ID_BPM_100", "ID_BPM_110", "ID_BPM_120",
                                    "ID_BPM_130", "ID_BPM_140", "ID_BPM_150"}));
    // With nothing stored, Off carries the check mark, so a fresh chooser is never without a
    // selection.
    EXPECT_EQ(checked(*chooser, "THRESHOLD_HEART_RATE_GROUP_ID")->identifier(), "OFF");
    EXPECT_EQ(chooser->specifierForID("ID_BPM_130")->name(), "130 BPM");

    ASSERT_TRUE(select(*chooser, chooser->specifierForID("ID_BPM_130")));
    // Kept across both picks, so the later checks also require that an already open defaults
    // object sees the second write.
    auto d = defaults();
    EXPECT_EQ(d->objectForKey(kXJHeartRateKeyEnableStationaryDiscordanceDetection), KQValue(true));
    EXPECT_EQ(d->objectForKey(kXJHeartRateKeyStationaryDiscordanceMinimumBPM), KQValue(int64_t(130)));
    EXPECT_EQ(checked(*chooser, "THRESHOLD_HEART_RATE_GROUP_ID")->identifier(), "ID_BPM_130");
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID(kHigh)), KQValue("130 BPM")) << "the opening row follows";
    // The row's value is asked for afresh above, whereas the footer is checked only after the pane
    // has appeared again, as it does when the user returns from the chooser.
    pane->viewWillAppear(false);
    EXPECT_EQ(footerOf(*pane, "HEART_NOTIFICATION_TACHYCARDIA_GROUP_ID"),
              "You will be notified when your heart rate stays above 130 BPM while you seem inactive.");

    ASSERT_TRUE(select(*chooser, chooser->specifierForID("OFF")));
    EXPECT_EQ(d->objectForKey(kXJHeartRateKeyEnableStationaryDiscordanceDetection), KQValue(false));
    // Off deletes the number rather than keeping 130 beside a false flag, so the old threshold is
    // not remembered.
    EXPECT_TRUE(d->objectForKey(kXJHeartRateKeyStationaryDiscordanceMinimumBPM).isNil());
    auto journal = QEJManager::journal();
    // Two picks give two pushes; opening the pane and showing it again must add none.
    ASSERT_EQ(journal.size(), 2u);
    for (const auto& push : journal) {
        EXPECT_TRUE(push.userDefaults);
        EXPECT_EQ(push.domain, kXJHeartRateNotificationsPreferencesDomain);
        // Both keys travel in every push, the flag first. After Off this includes the key that was
        // just removed, so the watch can learn of the removal too.
        EXPECT_EQ(push.keys, (Names{kXJHeartRateKeyEnableStationaryDiscordanceDetection,
                                    kXJHeartRateKeyStationaryDiscordanceMinimumBPM}));
    }
}

TEST_F(CardioraPaneTest, AThresholdOffTheGridShowsButChecksNoRow) {
    // Writes the defaults directly to store a number the chooser does not offer, which a pick
    // could not produce.
    defaults()->setObjectForKey(KQValue(true), kXJHeartRateKeyEnableBradycardiaDetection);
    defaults()->setObjectForKey(KQValue(int64_t(43)), kXJHeartRateKeyBradycardiaThresholdBPM);
    const auto& low = ZOLTHeartRateBradycardiaThresholdController::kind();
    EXPECT_EQ(Kind::thresholdHeartRateString(low), "43 BPM");
    EXPECT_EQ(Kind::footerText(low), "You will be notified when your heart rate stays below 43 BPM.");
    // Built directly, with no pane behind it, so the chooser must work from the stored defaults
    // alone.
    auto chooser = ZOLTHeartRateBradycardiaThresholdController::init();
    EXPECT_FALSE(checked(*chooser, "THRESHOLD_HEART_RATE_GROUP_ID"));
    EXPECT_EQ(chooser->localizedPaneTitle(), "Low Heart Rate");

    // The group row matches no option: nothing is written, both keys still go.
    chooser->tableViewDidSelectRowAtIndexPath(*chooser->table(), {0, -1});
    EXPECT_EQ(defaults()->objectForKey(kXJHeartRateKeyBradycardiaThresholdBPM), KQValue(int64_t(43)));
    // The single entry comes from the selection; the two direct writes at the start of the test
    // are not journaled.
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys.size(), 2u);
}

TEST_F(CardioraPaneTest, TheHeaderFooterTellsOfOtherWatchesAndLinksToPrivacy) {
    // Set before the pane opens, and changed again further down before a new pane is built for the
    // privacy case.
    XJHealthStoreTesting::setHeartRateMotionContexts(true, true);
    EXPECT_EQ(footerOf(*open(), "HEADER"), "") << "nothing missing anywhere";

    // The active watch has low heart-rate detection but not all paired watches do, which is the
    // mismatch the footer reports.
    auto pane = open({true, true, true, /*low on active*/ true, /*on all*/ false});
    EXPECT_EQ(footerOf(*pane, "HEADER"), "\n\nSome features are not available on your other watches.");

    XJHealthStoreTesting::setHeartRateMotionContexts(false, false);
    // Low heart-rate detection is now missing on the active watch too, and the footer holds the
    // privacy sentence alone.
    pane = open({/*heart rate*/ false, true, true, false, false});
    auto header = pane->specifierForID("HEADER");
    EXPECT_EQ(header->propertyForKey(XTFooterCellClassGroupKey).stringValue(), "XTFooterHyperlinkView");
    // Section 0 is the HEADER group. The cast gives null if the table builds any other kind of
    // footer, and the assertion below then stops the test.
    auto footer = std::dynamic_pointer_cast<XTFooterHyperlinkView>(pane->tableViewViewForFooterInSection(*pane->table(), 0));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->text(), "\n\nHeart rate is turned off in Privacy settings.");
    ASSERT_TRUE(footer->linkRange());
    // The range is a start and a length, and the two leading newlines count: 2 plus the 28
    // characters of "Heart rate is turned off in " gives 30, and "Privacy settings" is 16 long.
    EXPECT_EQ(*footer->linkRange(), (std::pair<size_t, size_t>{30, 16}));
    EXPECT_TRUE(footer->_tapLink());
    // Comparing the whole list also proves that one tap opened exactly one URL.
    EXPECT_EQ(KQSensitiveURLOpener::openedURLs(), std::vector<std::string>{"zizazi:root=PRIVACY_ID"});
    auto view = std::dynamic_pointer_cast<ZOLTSectionHeaderView>(pane->tableViewViewForHeaderInSection(*pane->table(), 0));
    ASSERT_TRUE(view);
    // The title is the bold title-1 style with tight leading; both texts follow the text size.
    const auto& title = view->titleLabel()->font()->fontDescriptor();
    EXPECT_EQ(title.weight, UXFontWeight::Bold);
    EXPECT_TRUE(title.symbolicTraits & UXFontDescriptorTraitTightLeading);
    EXPECT_TRUE(view->titleLabel()->adjustsFontForContentSizeCategory());
    EXPECT_TRUE(view->descriptionLabel()->adjustsFontForContentSizeCategory());
}

TEST_F(CardioraPaneTest, GroupingReadsAutomaticUntilChosenAndIsKeptInTheSectionState) {
    auto pane = open();
    auto grouping = pane->specifierForID("NOTIFICATION_COALESCING_ID");
    EXPECT_EQ(pane->valueForSpecifier(grouping), KQValue(int64_t(1)));
    // The row names its value by the title its data sources give, as the chooser does.
    EXPECT_EQ(grouping->titleForValue(pane->valueForSpecifier(grouping)), "Automatically");
    auto chooser = openFrom<XTListItemsController>(pane, "NOTIFICATION_COALESCING_ID");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(names(*chooser), (Names{"", "Off", "Automatically", "By App"}));
    // Index 0 is the unnamed group, so index 3 is "By App", whose value is 2.
    ASSERT_TRUE(select(*chooser, chooser->specifiers()[3]));
    // The two open() calls build separate panes, so one pane is asked about a row made by the
    // other; the answer has to come from stored state.
    EXPECT_EQ(open()->valueForSpecifier(open()->specifierForID("NOTIFICATION_COALESCING_ID")), KQValue(int64_t(2)))
        << "a new pane reads it back";
    ASSERT_FALSE(QEJManager::journal().empty());
    // Grouping is mirrored in the bulletin settings domain, not in the heart-rate domain the
    // thresholds use.
    EXPECT_EQ(QEJManager::journal().back().domain, XKTBulletinSettingsDomain);
}

TEST_F(CardioraPaneTest, ATextSizeChangeReloadsThePane) {
    auto pane = open();
    auto table = pane->table();
    // Runs before the baseline count, so any reload it records is not mistaken for the one under
    // test.
    table->numberOfSections();
    // Recounts the table's recorded updates on each call, so the same lambda serves before and
    // after the change.
    auto reloads = [&] {
        return std::count_if(table->updates().begin(), table->updates().end(),
                             [](const UXTableViewUpdate& u) { return u.kind == UXTableViewUpdate::Kind::ReloadData; });
    };
    auto before = reloads();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraLarge);
    // Lets pending work finish before the second count, since the reload need not happen inside
    // the call that changes the category.
    runUntilIdle();
    // Asks for more reloads than before, not exactly one more, so a repeated reload is accepted.
    EXPECT_GT(reloads(), before);
}
