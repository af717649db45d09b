/*
 * Drives the accessibility pages the way a person would, through row setters, row selection and
 * slider drags, and then checks the stored domain, the journal of pushed keys and the text shown
 * in the rows. The fixture starts with an empty journal, open() builds the main page in a
 * navigation controller, and openFrom goes on to a subpage. News of a write can reach another page
 * late, so tests call runUntilIdle() before they read that page's summary. Timed behaviour is
 * stepped with advance().
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/accessibility/AESettings.h"
#include "platform/kits/accessibility/RTTSettings.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTextFieldReturn.h"
#include "platform/ui/UXTextInputTraits.h"
#include "settings-panes/AssistSettings/AccessibilityZizaziSettings.h"
#include "settings-panes/AssistSettings/RTTSettingsControllers.h"
#include "settings-panes/AssistSettings/ShortcutAndSideButtonControllers.h"
#include "settings-panes/AssistSettings/ZoomController.h"
#include "settings-panes/AssistSettings/QuoRelControllers.h"
#include "platform/ui/KQSystemSoundTesting.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

using Page = AccessibilityZizaziSettingsController;

// The page stays null until open() runs, so valueOf() and everything else that uses page needs
// that call first. The registry, watch and navigation members come from PaneTest. Tests that build
// a subpage directly leave page null and set navigation themselves.
class AssistPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        // Several tests compare the journal with an exact list or expect it to be empty, so
        // entries left by earlier tests must not be in it.
        QEJManager::clearJournal();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(AE_TEST_ASSIST_BUNDLE));
    }
    void TearDown() override {
        // The pages are released before the base fixture is torn down, so a destructor that runs
        // here still finds the base fixture's state in place.
        page.reset();
        navigation.reset();
        PaneTest::TearDown();
    }
    // The view and appearance steps are called by hand because no window shows the page. Asking
    // for the specifiers last makes sure the rows are built before a test looks one up. A second
    // call replaces both page and navigation, which is how a test gets rows built afresh for its
    // next case.
    void open() {
        page = Page::init();
        navigation = UXNavigationController::initWithRootViewController(page);
        page->view();
        page->viewWillAppear(false);
        page->specifiers();
    }
    // Writes the domain directly, past the page's setters, as if something else had changed it. An
    // empty KQValue() is how the cases ask for the state in which nothing is stored.
    static void store(const std::string& key, const KQValue& value) {
        auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(kAESAccessibilityPreferenceDomain);
        accessor->setObjectForKey(value, key);
        accessor->synchronize();
    }
    // Uses a new accessor and synchronizes it on each call, so the result is what reached the
    // domain and not a copy held by the page under test.
    static KQValue stored(const std::string& key) {
        auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(kAESAccessibilityPreferenceDomain);
        accessor->synchronize();
        return accessor->objectForKey(key);
    }
    // Returns one inner list of keys for each push, in the order they were sent, so a test can
    // tell two pushes of one key from one push of two. A push to another domain fails the check
    // inside; that is why the zoom level test reads the journal itself once the slider is
    // released.
    static std::vector<std::vector<std::string>> pushes() {
        std::vector<std::vector<std::string>> out;
        for (const auto& push : QEJManager::journal()) {
            EXPECT_EQ(push.domain, kAESAccessibilityPreferenceDomain);
            out.push_back(push.keys);
        }
        return out;
    }
    // Goes through the row's getter, so it checks the text or value the page shows, not the raw
    // stored one.
    KQValue valueOf(const std::string& id) { return page->valueForSpecifier(page->specifierForID(id)); }

    std::shared_ptr<Page> page;
};

}  // namespace

// A link range is {start, length}, counted in the text after the markers are gone. "Set it in "
// has 10 characters and "Health" has 6, which gives {10, 6}. In the broken text the start marker
// follows the 7 characters of "Broken ", and without an end marker the length is 0. Text with no
// marker gives no result at all.
TEST_F(AssistPaneTest, LinkFootersLoseTheirMarkersAndKeepTheRangeOfTheWord) {
    EXPECT_FALSE(AELinkFooterFromText("No link here."));
    auto link = AELinkFooterFromText("Set it in <A>Health</A> first.");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->first, "Set it in Health first.");
    EXPECT_EQ(link->second, "{10, 6}");
    EXPECT_EQ(AELinkFooterFromText("Broken <A>link")->second, "{7, 0}") << "no end marker links nothing";

    open();
    auto mobility = page->specifierForID("MOBILITY");
    EXPECT_EQ(mobility->propertyForKey(XTFooterCellClassGroupKey).stringValue(), "XTFooterHyperlinkView");
    EXPECT_EQ(mobility->propertyForKey(XTFooterHyperlinkViewTitleKey).stringValue(),
              "Wheelchair activity is set in the Health profile.");
    // "Wheelchair activity is set in the " is 34 characters long, so the linked word starts at 34.
    EXPECT_EQ(mobility->propertyForKey(XTFooterHyperlinkViewLinkRangeKey).stringValue(), "{34, 6}");
}

TEST_F(AssistPaneTest, RowsFollowTelephonyAndTheWatchModel) {
    // The two rows depend on different things: the RTT row on the phone, the side button row on
    // the watch model. The second and third cases each switch off just one of them, so a mix-up
    // between the two conditions would show.
    struct Case {
        const char* what;
        bool rtt;
        std::optional<std::string> model;
        bool rttRow, sideButtonRow;
    } cases[] = {
        {"everything", true, "VX9,1", true, true},
        {"no RTT on the phone", false, std::nullopt, false, true},
        {"a watch without click speeds", true, "VW3,2", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RTTTesting::setRTTSupported(c.rtt);
        // A case without a model stores an empty value. The second case still expects the side
        // button row, so an unknown model counts as one that has click speeds.
        registry->setProperty(watch, VXDevicePropertyHWModelString, c.model ? KQValue(*c.model) : KQValue());
        // The page is opened again for each case, so its rows are built from the properties just
        // set.
        open();
        EXPECT_EQ(has(*page, "RTT"), c.rttRow);
        EXPECT_EQ(has(*page, "SideButtonClickSpeed"), c.sideButtonRow);
    }
}

TEST_F(AssistPaneTest, BalanceFollowsTheCurveAndSnapsToTheCentreUnlessDragged) {
    // Slider positions run from 0 to 1 and stored values from -1 to 1, with 0.5 standing for 0.
    // Position 0.52 appears twice because the outcome depends on the finger: released it snaps to
    // the centre and stores 0, while dragged it stores what the curve gives.
    struct Case {
        float position;
        bool dragging;
        float value;
    } cases[] = {{0.5f, false, 0}, {0.52f, false, 0}, {0.52f, true, AEBalanceValueForSliderPosition(0.52f)},
                 {1.0f, false, 1.0f}, {0.0f, false, -1.0f}};
    open();
    auto row = page->specifierForID("LeftRightBalance");
    auto cell = page->tableViewCellForRowAtIndexPath(*page->table(), *page->indexPathForSpecifier(row));
    // The table is not on screen, so the display step is called by hand before leftRightSlider()
    // is read.
    page->tableViewWillDisplayCellForRowAtIndexPath(*page->table(), *cell, *page->indexPathForSpecifier(row));
    auto slider = page->leftRightSlider();
    ASSERT_TRUE(slider);
    ASSERT_TRUE(slider->minimumTrackTintColor());
    // The row names the balance, and its slider's ends are the left and the right ear, the track between them.
    EXPECT_EQ(row->name(), "Balance");
    ASSERT_TRUE(slider->minimumValueImage());
    ASSERT_TRUE(slider->maximumValueImage());
    // The fixed width of 200 gives the geometry checks something to measure. The track has to
    // start after the left image, end before the right one and still keep more than half of the
    // width.
    slider->setFrame({0, 0, 200, 31});
    const GRRect track = slider->trackRectForBounds(slider->bounds());
    EXPECT_GE(track.minX(), slider->minimumValueImageRectForBounds(slider->bounds()).maxX());
    EXPECT_LE(track.maxX(), slider->maximumValueImageRectForBounds(slider->bounds()).minX());
    EXPECT_GT(track.width(), 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + (c.dragging ? " dragging" : ""));
        // The tracking flag must be set before the setter is called, because the setter uses it to
        // decide whether to snap.
        slider->_setTracking(c.dragging);
        slider->setValueAnimated(c.position, false);
        page->accessibilitySetPreferenceSpecifier(KQValue(double(c.position)), row);
        EXPECT_NEAR(stored("LeftRightBalance").doubleValue(), c.value, 1e-6);
        // Snapping has to move the thumb as well as the stored value, so 0.52 released ends at
        // exactly 0.5. The dragged case skips this check, since its value is above 0.1.
        if (c.value == 0) {
            EXPECT_EQ(slider->value(), 0.5);
        }
    }
    // A straight line from -1 to 1 would give only 0.04 at this position. This also proves that
    // the dragged case above differs clearly from the snapped one.
    EXPECT_GT(AEBalanceValueForSliderPosition(0.52f), 0.1f) << "the curve is steep near the centre";
    // From here the mapping is tested the other way, from the stored value to a slider position:
    // -1 becomes 0.
    store("LeftRightBalance", KQValue(-1.0));
    EXPECT_NEAR(page->accessibilityPreferenceForSpecifier(row), 0.0, 1e-6);
    store("LeftRightBalance", KQValue("left"));
    EXPECT_NEAR(page->accessibilityPreferenceForSpecifier(row), 0.5, 1e-6) << "not a number: centre";
}

TEST_F(AssistPaneTest, BoldTextIsWrittenOnlyAfterContinue) {
    open();
    auto row = page->specifierForID("BoldTextEnabled");
    // A true result says only that the setter ran. Nothing is stored or pushed until the alert is
    // answered, which the checks after Cancel confirm.
    ASSERT_TRUE(row->performSetter(KQValue(true)));
    auto alert = kq::as<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Changing this setting restarts your watch.");
    EXPECT_EQ(alert->preferredStyle(), UXAlertControllerStyle::ActionSheet);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "Cancel"));
    runUntilIdle();
    EXPECT_TRUE(stored("EnhancedTextLegibilityEnabled").isNil());
    EXPECT_EQ(valueOf("BoldTextEnabled"), KQValue(false)) << "the switch shows the stored value";
    EXPECT_TRUE(pushes().empty());

    // The switch is set a second time to show that a cancelled attempt leaves nothing behind that
    // would stop a new alert from appearing.
    ASSERT_TRUE(row->performSetter(KQValue(true)));
    alert = kq::as<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "Continue"));
    // The stored value and the push are read only after the queue has drained, so work that the
    // action puts off has run.
    runUntilIdle();
    EXPECT_EQ(stored("EnhancedTextLegibilityEnabled"), KQValue(true));
    EXPECT_EQ(pushes(), (std::vector<std::vector<std::string>>{{"EnhancedTextLegibilityEnabled"}}));
}

TEST_F(AssistPaneTest, SummariesReadTheDomainWithThePartsRules) {
    // A click interval gets a speed's name when it is near enough: 0.005 and 0.0099 away still
    // match, but 0.02 away shows Default, so the tolerance lies between the last two. For the
    // shortcut, the array {1, 4} shows Screen Reader, and a bare 4 that is not in an array counts
    // as no shortcut and shows Off. Rows with nothing stored show Default or Off.
    struct Case {
        const char* row;
        const char* key;
        KQValue value;
        const char* text;
    } cases[] = {
        {"SideButtonClickSpeed", "SideButtonDoubleTapInterval", KQValue(), "Default"},
        {"SideButtonClickSpeed", "SideButtonDoubleTapInterval", KQValue(AESideClickSpeedSlow + 0.005), "Slow"},
        {"SideButtonClickSpeed", "SideButtonDoubleTapInterval", KQValue(AESideClickSpeedSlowest - 0.0099), "Slowest"},
        {"SideButtonClickSpeed", "SideButtonDoubleTapInterval", KQValue(AESideClickSpeedSlow + 0.02), "Default"},
        {"TRIPLE_CLICK", "TripleClickOptions", KQValue(KQArray{KQValue(int64_t(4))}), "Zoom"},
        {"TRIPLE_CLICK", "TripleClickOptions", KQValue(KQArray{KQValue(int64_t(1)), KQValue(int64_t(4))}), "Screen Reader"},
        {"TRIPLE_CLICK", "TripleClickOptions", KQValue(int64_t(4)), "Off"},
        {"QUOREL", "QuoRelTouchEnabled", KQValue(true), "On"},
        {"ZOOM", "ZoomTouchEnabled", KQValue(), "Off"},
        {"REDUCE_TRANSPARENCY", "EnhancedBackgroundContrastEnabled", KQValue(true), "On"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.description());
        store(c.key, c.value);
        // store() does not go through the page, so the reload makes it read the domain again
        // before the summary is checked.
        page->reloadPage();
        EXPECT_EQ(valueOf(c.row), KQValue(c.text));
    }
    // The case with the array {1, 4} is the one that causes this message.
    EXPECT_TRUE(log().contains("Too many options at this time")) << "two shortcuts are reported";
    // The RTT summary comes from RTTVeskaSettings and not from the accessibility domain, so it
    // cannot be a row of the table above.
    RTTVeskaSettings::sharedInstance()->setTTYSoftwareEnabled(true);
    EXPECT_EQ(valueOf("RTT"), KQValue("On"));
}

TEST_F(AssistPaneTest, EachWriteIsOneKeyWithItsOwnPushAndOtherPagesRefreshTheSummaries) {
    open();
    ASSERT_TRUE(page->specifierForID("MonoAudioEnabled")->performSetter(KQValue(true)));
    auto motion = openFrom<ReduceMotionController>(page, "REDUCE_MOTION");
    ASSERT_TRUE(motion);
    ASSERT_TRUE(motion->specifierForID("ReduceMotionEnabled")->performSetter(KQValue(true)));
    EXPECT_EQ(motion->valueForSpecifier(motion->specifierForID("ReduceMotionEnabled")), KQValue(true));
    // Two setters on two pages give two pushes in the order of the calls, each naming just the key
    // that changed.
    EXPECT_EQ(pushes(), (std::vector<std::vector<std::string>>{{"MonoAudioEnabled"}, {"ReduceMotionEnabled"}}));
    EXPECT_EQ(stored("MonoAudioEnabled"), KQValue(true));

    // Another page changed the domain: the notification makes the page read it again.
    auto other = QEJDomainAccessor::initWithDomainOrNoWatch(kAESAccessibilityPreferenceDomain);
    other->setObjectForKey(KQValue(true), "ZoomTouchEnabled");
    other->synchronize();
    KQNotificationCenter::defaultCenter().postNotificationName(AEZizaziReloadNotification, nullptr);
    // The reload may be queued and not run inside the post, so the summaries are read after the
    // queue is empty.
    runUntilIdle();
    EXPECT_EQ(valueOf("ZOOM"), KQValue("On"));
    // This value was written by the subpage earlier in the test, so the main page has to pick up
    // that change as well.
    EXPECT_EQ(valueOf("REDUCE_MOTION"), KQValue("On"));
}

TEST_F(AssistPaneTest, TheRTTPageShowsOnlyItsSwitchWhileSoftwareRTTIsOff) {
    open();
    auto rtt = openFrom<RTTSettingsController>(page, "RTT");
    ASSERT_TRUE(rtt);
    // While the switch is off the list holds only its group and the switch itself. Turning it on
    // adds the relay group with its three rows below them, without the page being opened again.
    EXPECT_EQ(ids(*rtt), (Names{"SOFTWARE_TTY_GROUP", "SOFTWARE_TTY"}));
    ASSERT_TRUE(rtt->specifierForID("SOFTWARE_TTY")->performSetter(KQValue(true)));
    EXPECT_EQ(ids(*rtt), (Names{"SOFTWARE_TTY_GROUP", "SOFTWARE_TTY", "RELAY_GROUP", "RELAY_NUMBER", "SEND_IMMEDIATELY",
                                "CANNED_REPLIES"}));
    ASSERT_TRUE(rtt->specifierForID("SEND_IMMEDIATELY")->performSetter(KQValue(true)));
    EXPECT_TRUE(RTTVeskaSettings::sharedInstance()->ttyShouldBeRealtime());
    // The main page is reloaded by hand, so this test does not depend on a notification to bring
    // the summary up to date.
    page->reloadPage();
    EXPECT_EQ(valueOf("RTT"), KQValue("On"));
}

TEST_F(AssistPaneTest, TheRelayFallsBackToThePhonesNumberAndKeepsTypedOnesFormatted) {
    // Software RTT must be on before the page opens, because the relay row is left out while it is
    // off.
    RTTVeskaSettings::sharedInstance()->setTTYSoftwareEnabled(true);
    RTTTesting::setPhoneRelayNumber("711");
    open();
    auto rtt = openFrom<RTTSettingsController>(page, "RTT");
    ASSERT_TRUE(rtt);
    // On screen, so the relay page's appearance runs to its end as a person opens it.
    auto window = UXWindow::init();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runUntilIdle();
    EXPECT_EQ(rtt->valueForSpecifier(rtt->specifierForID("RELAY_NUMBER")), KQValue("711"));
    // The test gave 711 only to the phone and never to these settings, so finding it here shows
    // that the fallback is written and not merely displayed.
    EXPECT_EQ(RTTVeskaSettings::sharedInstance()->preferredRelayNumber(), "711") << "stored for the watch";
    ASSERT_TRUE(select(*rtt, rtt->specifierForID("RELAY_NUMBER")));
    runUntilIdle();
    // The relay page is looked up only after the queue has drained, so the push that the selection
    // started has finished.
    auto relay = kq::as<RTTRelayController>(navigation->topViewController());
    ASSERT_TRUE(relay);
    auto field = relay->specifierForID("RELAY_NUMBER_FIELD");
    {
        auto shown = kq::as<XTEditableTextCell>(relay->table()->cellForRowAtIndexPath(*relay->indexPathForSpecifier(field)));
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->textField()->isEditing()) << "the relay field takes the keyboard once the page is shown";
    }
    // The spaces and the letter are dropped, and the ten digits left, 8005551234, are stored in
    // the form (800) 555-1234.
    ASSERT_TRUE(field->performSetter(KQValue("800 555 1234x")));
    EXPECT_EQ(RTTVeskaSettings::sharedInstance()->preferredRelayNumber(), "(800) 555-1234");
    // The number's field: digits, sentence capitals, no corrections, Done, shrinking to fit.
    auto cell = kq::as<XTEditableTextCell>(relay->table()->cellForRowAtIndexPath(*relay->indexPathForSpecifier(field)));
    ASSERT_TRUE(cell);
    const auto traits = UXTextFieldInputTraits(*cell->textField());
    EXPECT_EQ(cell->textField()->keyboardType(), UXKeyboardTypeNumberPad);
    EXPECT_EQ(traits.autocapitalizationType, UXTextAutocapitalizationTypeSentences);
    EXPECT_EQ(traits.autocorrectionType, UXTextAutocorrectionTypeNo);
    EXPECT_EQ(traits.returnKeyType, UXReturnKeyTypeDone);
    EXPECT_TRUE(cell->textField()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(cell->textField()->clearButtonMode(), UXTextField::ViewMode::Always);
}

TEST_F(AssistPaneTest, CannedRepliesSaveWhatWasTypedAndReorderWhenEditingEnds) {
    RTTVeskaSettings::sharedInstance()->setCannedResponses({"On my way", "Call me"});
    auto replies = RTTCannedMessagesController::init();
    navigation = UXNavigationController::initWithRootViewController(replies);
    replies->view();
    replies->viewWillAppear(false);
    auto rowsNow = replies->specifiers();
    // The four rows are the group, the two replies and the row for adding a new one, which stays
    // last.
    ASSERT_EQ(rowsNow.size(), 4u);
    EXPECT_EQ(rowsNow.back(), replies->addNewSpecifier());

    size_t changes = 0;
    // The block captures the counter by reference, so the observer is removed as soon as the new
    // reply has been added. Adding the reply is expected to post exactly one text change.
    auto observer = KQNotificationCenter::defaultCenter().addObserverForName(
        UXTextFieldTextDidChangeNotification, nullptr, nullptr, [&](const KQNotification&) { ++changes; });
    replies->addNewReply(replies->addNewSpecifier());
    KQNotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(replies->specifiers().size(), 5u);
    // The new reply takes the keyboard; its return key (Done) ends the editing.
    auto newCell = kq::as<XTEditableTextCell>(replies->table()->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(newCell);
    auto newField = newCell->textField();
    EXPECT_TRUE(newField->isEditing());
    EXPECT_EQ(changes, 1u);
    EXPECT_EQ(UXTextFieldInputTraits(*newField).returnKeyType, UXReturnKeyTypeDone);
    EXPECT_EQ(newField->clearButtonMode(), UXTextField::ViewMode::WhileEditing);
    EXPECT_TRUE(UXTextFieldPressReturn(*newField));
    EXPECT_FALSE(newField->isEditing());
    // The new row is still in the list but has no text, so saving must skip it and leave the two
    // stored replies as they were.
    replies->saveReplies();
    EXPECT_EQ(RTTVeskaSettings::sharedInstance()->cannedResponses(), (std::vector<std::string>{"On my way", "Call me"}))
        << "an untouched reply stores nothing";
    auto added = replies->specifiers()[3];
    // The setter alone stores the text; this time no call to saveReplies() is needed.
    ASSERT_TRUE(added->performSetter(KQValue("Running late")));
    EXPECT_EQ(RTTVeskaSettings::sharedInstance()->cannedResponses(),
              (std::vector<std::string>{"On my way", "Call me", "Running late"}));

    // Index 1 is the first reply, "On my way", since index 0 is the group.
    auto first = replies->specifiers()[1];
    replies->tableViewCommitEditingStyleForRowAtIndexPath(*replies->table(), UXTableViewCellEditingStyle::Delete,
                                                          *replies->indexPathForSpecifier(first));
    EXPECT_EQ(RTTVeskaSettings::sharedInstance()->cannedResponses(), (std::vector<std::string>{"Call me", "Running late"}))
        << "outside editing a delete saves at once";

    // While editing is on, moves change only the list on the page. The first move puts "Running
    // late" on top, and the second names a row that does not exist and is ignored. The stored
    // order must stay the same until editing ends, when it is written once in its new form.
    replies->setEditingAnimated(true, false);
    EXPECT_TRUE(replies->tableViewCanMoveRowAtIndexPath(*replies->table(), {0, 0}));
    replies->tableViewMoveRowAtIndexPathToIndexPath(*replies->table(), {0, 1}, {0, 0});
    replies->tableViewMoveRowAtIndexPathToIndexPath(*replies->table(), {0, 0}, {0, 40});  // outside: nothing
    EXPECT_EQ(RTTVeskaSettings::sharedInstance()->cannedResponses(), (std::vector<std::string>{"Call me", "Running late"}));
    replies->setEditingAnimated(false, false);
    EXPECT_EQ(RTTVeskaSettings::sharedInstance()->cannedResponses(), (std::vector<std::string>{"Running late", "Call me"}));
}

TEST_F(AssistPaneTest, TheShortcutKeepsOneOptionAndOffIsCheckedWhenNothingIs) {
    // A value of the wrong type is treated like no choice at all, so Off carries the check mark.
    store("TripleClickOptions", KQValue("not an array"));
    open();
    auto shortcut = openFrom<TripleClickController>(page, "TRIPLE_CLICK");
    ASSERT_TRUE(shortcut);
    // Reads the check marks from the cells themselves, so it covers visible rows only. The index
    // path is turned into a specifier index first, because groups count as specifiers but not as
    // rows.
    auto checkedRows = [&] {
        Names out;
        for (const auto& path : shortcut->table()->indexPathsForVisibleRows()) {
            auto cell = std::dynamic_pointer_cast<XTTableCell>(shortcut->table()->cellForRowAtIndexPath(path));
            if (cell && cell->isChecked()) out.push_back(shortcut->specifierAtIndex(shortcut->indexForIndexPath(path))->identifier());
        }
        return out;
    };
    EXPECT_EQ(checkedRows(), Names{"TRIPLE_CLICK_OFF"});
    ASSERT_TRUE(select(*shortcut, shortcut->specifierForID("TRIPLE_CLICK_ZOOM")));
    // The choice is stored as an array even though it holds a single option.
    EXPECT_EQ(stored("TripleClickOptions"), KQValue(KQArray{KQValue(uint64_t(4))}));
    EXPECT_EQ(checkedRows(), Names{"TRIPLE_CLICK_ZOOM"});
    runUntilIdle();
    EXPECT_EQ(valueOf("TRIPLE_CLICK"), KQValue("Zoom")) << "the main page heard of it";
    // Selecting the checked row again takes the option away, and what remains is an array holding
    // 0, not an empty array or a missing key.
    ASSERT_TRUE(select(*shortcut, shortcut->specifierForID("TRIPLE_CLICK_ZOOM")));
    EXPECT_EQ(stored("TripleClickOptions"), KQValue(KQArray{KQValue(uint64_t(0))})) << "unchecking stores 0";
    // Each of the two selections sent one push.
    EXPECT_EQ(pushes().size(), 2u);
}

TEST_F(AssistPaneTest, ASideClickChoiceFlashesAndVibratesAtItsSpeedAndReplacesTheLastOne) {
    open();
    auto side = openFrom<SideButtonController>(page, "SideButtonClickSpeed");
    ASSERT_TRUE(side);
    // This cell is kept for later: after another speed is chosen, the check mark has to disappear
    // from this same cell, which is already in the table.
    auto defaultCell = std::dynamic_pointer_cast<XTTableCell>(
        side->table()->cellForRowAtIndexPath(*side->indexPathForSpecifier(side->specifierForID("sideClickSpeedDefault"))));
    ASSERT_TRUE(defaultCell);
    EXPECT_TRUE(defaultCell->isChecked()) << "no stored interval: the default";

    // The second choice comes 0.3 s after the first, before the first one's vibration is due, so
    // everything the first one scheduled has to be dropped.
    ASSERT_TRUE(select(*side, side->specifierForID("sideClickSpeedSlowest")));
    advance(0.3);
    ASSERT_TRUE(select(*side, side->specifierForID("sideClickSpeedSlow")));
    EXPECT_EQ(stored("SideButtonDoubleTapInterval"), KQValue(AESideClickSpeedSlow));
    EXPECT_FALSE(defaultCell->isChecked());
    // The delay before a vibration lies between 0.64 and 0.66 s after a choice. By now 0.94 s have
    // passed since the first choice, so its vibration would have been played had it not been
    // cancelled.
    advance(0.64);
    EXPECT_TRUE(KQSystemSoundTesting::playedWithOptions().empty()) << "the first choice's vibration was cancelled";
    advance(0.02);
    auto vibrations = KQSystemSoundTesting::playedWithOptions();
    ASSERT_EQ(vibrations.size(), 1u);
    EXPECT_EQ(vibrations[0].soundID, KQSystemSoundVibration);
    auto pattern = vibrations[0].options.get(KQValue(KQSystemSoundVibrationPatternKey)).dictionaryValue();
    auto beats = pattern.get(KQValue("VibePattern")).arrayValue();
    // The entries at odd places are times in milliseconds. The first is half the default interval,
    // and the pause after it is the chosen interval minus that half. Together they make exactly
    // one chosen interval, so the second beat starts that long after the first.
    ASSERT_EQ(beats.count(), 6u);
    EXPECT_NEAR(beats.get(1).doubleValue(), AESideClickSpeedDefault * 500, 1e-3);
    EXPECT_NEAR(beats.get(3).doubleValue(), (AESideClickSpeedSlow - AESideClickSpeedDefault / 2) * 1000, 1e-3);
    // The first flash comes a little after the vibration: there is none at 0.66 s and one at 0.71
    // s.
    EXPECT_EQ(side->flashCount(), 0);
    advance(0.05);  // 0.71 s
    EXPECT_EQ(side->flashCount(), 1);
    advance(AESideClickSpeedSlow);
    EXPECT_EQ(side->flashCount(), 2) << "the second flash one interval later";
    // Waiting much longer shows that the flash does not go on repeating.
    advance(5);
    EXPECT_EQ(side->flashCount(), 2);
    // There are as many stops as choices, although only one vibration was played.
    EXPECT_EQ(KQSystemSoundTesting::stoppedSounds().size(), 2u);
}

TEST_F(AssistPaneTest, TheZoomLevelIsWrittenOnlyWhenTheSliderIsReleased) {
    open();
    auto zoom = openFrom<ZoomController>(page, "ZOOM");
    ASSERT_TRUE(zoom);
    auto row = zoom->specifierForID("ZoomPreferredMaxZoomLevel");
    ASSERT_TRUE(row);
    auto cell = std::dynamic_pointer_cast<ZizaziZoomLabeledSliderCell>(
        zoom->table()->cellForRowAtIndexPath(*zoom->indexPathForSpecifier(row)));
    ASSERT_TRUE(cell && cell->slider());
    // Nothing is stored yet, so the slider shows the default level.
    EXPECT_EQ(cell->slider()->value(), AEZoomDefaultUserPreferredMaximumZoomLevel);
    UXTestDriver::dragSlider(*cell->slider(), 8);
    EXPECT_TRUE(pushes().empty()) << "nothing while dragging";
    UXTestDriver::releaseSlider(*cell->slider());
    // The journal is read directly because this push goes to AEZoomTouchDomain, which pushes()
    // would report as a failure.
    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].domain, AEZoomTouchDomain);
    EXPECT_EQ(journal[0].keys, std::vector<std::string>{AEZoomPreferredMaximumZoomScaleKey});
    // This local variable hides the fixture's stored(), which reads the accessibility domain and
    // so could not find the zoom level.
    auto stored = QEJDomainAccessor::initWithDomainOrNoWatch(AEZoomTouchDomain);
    stored->synchronize();
    EXPECT_EQ(stored->objectForKey(AEZoomPreferredMaximumZoomScaleKey), KQValue(8.0));

    ASSERT_TRUE(zoom->specifierForID("ZoomTouchEnabled")->performSetter(KQValue(true)));
    runUntilIdle();
    EXPECT_EQ(valueOf("ZOOM"), KQValue("On")) << "the main page heard of it";
}

TEST_F(AssistPaneTest, TimeByTapsAndDirectionRowsFollowTheWatchVersionAndLanguage) {
    // Taps for the time need version 3.0, and the direction row also needs a language written from
    // right to left, such as Arabic or Hebrew. Version 10.1 is there because it sorts before 3.0
    // when compared as text, so the versions have to be compared as numbers.
    struct Case {
        const char* version;
        std::optional<std::string> locale;
        bool tremlo, direction;
    } cases[] = {
        {"2.2", std::nullopt, false, false},
        {"3.0", "ar_EG", true, true},
        {"3.0", "he_IL", true, true},
        {"10.1", "de_DE", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.locale.value_or("-"));
        registry->setSystemVersion(watch, c.version);
        auto global = QEJDomainAccessor::initWithDomainOrNoWatch(QEJGlobalDomain);
        // A case without a locale writes an empty value, so that a locale left by another case
        // does not count.
        global->setObjectForKey(c.locale ? KQValue(*c.locale) : KQValue(), "OrvaneLocale");
        global->synchronize();
        auto screenReader = QuoRelController::init();
        EXPECT_EQ(has(*screenReader, "TremloTime"), c.tremlo);
        EXPECT_EQ(has(*screenReader, "GestureDirection"), c.direction);
        EXPECT_TRUE(screenReader->specifierForID("QuoRelTouchSpeakingRate")->propertyForKey("rightImage").objectValue());
    }
    auto screenReader = QuoRelController::init();
    // No direction has been stored, and both this summary and the detail page at the end of the
    // test have to take that as 1.
    EXPECT_EQ(screenReader->quoRelGestureDirectionSummary(nullptr), "Right to Left") << "absent reads as 1 on both pages";
    // The speech-rate ends are silhouettes (a hare, a tortoise): each leaves ink and clear pixels, where a
    // square stand-in would fill its whole box.
    for (const char* end : {"leftImage", "rightImage"}) {
        SCOPED_TRACE(end);
        auto image = screenReader->specifierForID("QuoRelTouchSpeakingRate")->propertyForKey(end).objectAs<UXImage>();
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->isPlaceholder());
        auto view = UXImageView::initWithImage(image);
        view->setFrame({0, 0, 32, 32});
        auto picture = UXViewPictureImage(*view);
        auto bitmap = picture ? picture->bitmap() : nullptr;
        ASSERT_TRUE(bitmap && bitmap->width > 0 && bitmap->height > 0);
        size_t inked = 0, clear = 0;
        // Each pixel takes four bytes, and the condition keeps the last read inside the buffer.
        // Copying with memcpy avoids reading a 32-bit value from a byte address that may not be
        // aligned for it. The top byte is the alpha: zero counts as clear, anything else as ink.
        for (size_t at = 0; at + 4 <= bitmap->pixels.size(); at += 4) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, bitmap->pixels.data() + at, 4);
            ((pixel >> 24) ? inked : clear) += 1;
        }
        EXPECT_GT(inked, 0u);
        EXPECT_GT(clear, 0u);
    }

    // The volume slider's ends come from the host, which ships them at twice the scale only.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(AE_TEST_HOST_RESOURCES));
    for (const auto& image : {AEVolumeMinImage(), AEVolumeMaxImage()}) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), 2);
    }
    KQBundle::setMainBundle(KQBundle::bundleWithPath(AE_TEST_ASSIST_BUNDLE));
    auto direction = QuoRelGestureDirectionDetailController::init();
    EXPECT_EQ(direction->_selectedEncoding(), 1);
}

TEST_F(AssistPaneTest, ChoosersCheckTheStoredValueWriteTheChoiceAndRefreshTheSummaries) {
    // The row for taps is missing on older versions, so this has to be set before the page builds
    // its rows.
    registry->setSystemVersion(watch, "3.0");
    auto screenReader = QuoRelController::init();
    navigation = UXNavigationController::initWithRootViewController(screenReader);
    screenReader->view();
    auto tremlo = openFrom<QuoRelTremloTimeDetailController>(screenReader, "TremloTime");
    ASSERT_TRUE(tremlo);
    auto checkedIn = [](XTListController& chooser) {
        Names out;
        for (const auto& path : chooser.table()->indexPathsForVisibleRows()) {
            auto cell = std::dynamic_pointer_cast<XTTableCell>(chooser.table()->cellForRowAtIndexPath(path));
            if (cell && cell->isChecked()) out.push_back(chooser.specifierAtIndex(chooser.indexForIndexPath(path))->identifier());
        }
        return out;
    };
    // With no encoding stored, the decimal choice is checked.
    EXPECT_EQ(checkedIn(*tremlo), Names{"QUOREL_TREMLO_DECIMAL"});
    EXPECT_EQ(footer(*tremlo, "TremloTimeEncodingGroup"), "Long taps for tens, short taps for ones.");
    ASSERT_TRUE(select(*tremlo, tremlo->specifierForID("QUOREL_TREMLO_MORSE")));
    EXPECT_EQ(stored("QuoRelTremloTimeEncoding"), KQValue(int64_t(3)));
    EXPECT_EQ(checkedIn(*tremlo), Names{"QUOREL_TREMLO_MORSE"});
    EXPECT_EQ(footer(*tremlo, "TremloTimeEncodingGroup"), "Each digit in Morse code.") << "at once";
    // The preview row plays the encoding just chosen, 3, and is an action rather than another
    // choice.
    ASSERT_TRUE(select(*tremlo, tremlo->specifierForID("PREVIEW")));
    EXPECT_EQ(AETesting::tremloTimeOutputs(), std::vector<int64_t>{3});

    ASSERT_TRUE(tremlo->specifierForID("TREMLO_TIME_SWITCH")->performSetter(KQValue(false)));
    runUntilIdle();
    EXPECT_EQ(screenReader->valueForSpecifier(screenReader->specifierForID("TremloTime")), KQValue("Off"));

    // This page is built and pushed directly, without selecting a row on the page below it.
    auto seconds = QuoRelSpeakSecondsDetailController::init();
    navigation->pushViewControllerAnimated(seconds, false);
    EXPECT_EQ(checkedIn(*seconds), Names{"QUOREL_SPEAK_SECONDS_IF_DISPLAYED"});
    ASSERT_TRUE(select(*seconds, seconds->specifierForID("QUOREL_SPEAK_SECONDS_ALWAYS")));
    EXPECT_EQ(stored("QuoRelSpeakSecondsEncoding"), KQValue(int64_t(2)));
    // A choice row that carries no encoding writes nothing and moves no check.
    auto bare = seconds->specifierForID("QUOREL_SPEAK_SECONDS_NEVER");
    bare->removePropertyForKey("SpeakSecondsEncoding");
    size_t before = QEJManager::journal().size();
    ASSERT_TRUE(select(*seconds, bare));
    EXPECT_EQ(QEJManager::journal().size(), before) << "a row without a value writes nothing";
    EXPECT_EQ(stored("QuoRelSpeakSecondsEncoding"), KQValue(int64_t(2)));
    bare->setPropertyForKey(KQValue(int64_t(3)), "SpeakSecondsEncoding");

    // A change behind the page's back reloads its rows through the update block.
    store("QuoRelSpeakSecondsEncoding", KQValue(int64_t(3)));
    // The page's accessor is synchronized before the change is announced, so that the reload reads
    // the new 3 and not the 2 it held until now.
    seconds->domainAccessor()->synchronize();
    AESettings::sharedInstance().settingDidChange("quoRelSpeakSecondsEncoding");
    runUntilIdle();
    EXPECT_EQ(checkedIn(*seconds), Names{"QUOREL_SPEAK_SECONDS_NEVER"});
}
