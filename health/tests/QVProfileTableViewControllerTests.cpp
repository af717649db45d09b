// The profile screen over the store's and the contacts' test faces: name
// rows in the locale's order, the birthday default and its fallbacks,
// clearing, Cancel and Done, a failed name write, texts out of range, demo
// mode, the export row, the layout numbers, and the activity on appearing.

#include <gtest/gtest.h>

#include "health/Models/Export/QVExportManager.h"
#include "health/Models/Data/QVUserDefaults.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Profile/QVProfileSharingTableViewController.h"
#include "health/ViewControllers/Profile/QVProfileTableViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/core/KQAssert.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

namespace {

namespace T = XJHealthStoreTesting;
using Screen = QVProfileTableViewController;
using Row = QVProfileRow;

// Each test puts what it needs into the store or the contacts, calls show(), and then drives the
// screen through its own entry points: row selection, pickers, text fields, Cancel and Done. What
// was saved is read back from the store's test face, and what is shown from the cells.
class QVProfileTableViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Contacts seeded by an earlier test must not supply a name or birthday here.
        PCContactStoreTesting::reset();
    }
    // Shows the screen as the app does: in its navigation controller over the tab bar.
    std::shared_ptr<Screen> show() {
        // The tab bar controller presents the profile, so it goes into the window first. It is
        // also made the root of the activity manager before the screen appears, since appearing
        // records an activity there.
        tabs = QVTabBarController::initWithProfile(profile);
        tabs->setViewControllersAnimated({UXViewController::init()}, false);
        profile->userActivityManager()->setRootViewController(tabs);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        auto screen = Screen::initWithProfile(profile);
        navigation = XJNavigationController::initWithRootViewController(screen);
        tabs->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
        runUntilIdle();
        return screen;
    }
    // Both names are written as one dictionary under a single key, so a first name is never stored
    // without its last name. No completion is passed; running the loop until idle is what lets the
    // write finish before show() reads it.
    void storeName(const std::string& first, const std::string& last) {
        profile->userDefaults()->setValueForKeyCompletion(
            KQDictionary{{kXJQuillmereFirstNameUserDefaultKey, first}, {kXJQuillmereLastNameUserDefaultKey, last}},
            kXJQuillmereNameUserDefaultKey, nullptr);
        runUntilIdle();
    }
    // Finds the row by its identifier, because positions shift with the mode: the birth date is at
    // index 0 outside editing and at index 2 below the two name rows while editing. A row that is
    // not shown leaves the index at -1, and the assertion then ends this helper, not the test that
    // called it.
    void tap(Screen& screen, Row row) {
        int64_t index = -1;
        const int64_t rows = screen.tableViewNumberOfRowsInSection(*screen.tableView(), 0);
        for (int64_t i = 0; i < rows; ++i)
            if (screen.rowIdentifierForIndex(i) == row) index = i;
        ASSERT_GE(index, 0);
        screen.tableViewDidSelectRowAtIndexPath(*screen.tableView(), {0, index});
        runUntilIdle();
    }
    // The value is the picker's row, which for these characteristics is also the stored number:
    // picking 7 for the blood type shows O+, and a stored wheelchair use of 1 selects row 1.
    void pick(Screen& screen, Row row, int64_t value) {
        ASSERT_TRUE(screen.pickerForRow(row)->_userSelectRowInComponent(value, 0));
    }
    // Works for the two name rows, which exist only in edit mode, so the screen has to be editing
    // already. The tap comes first, as it would for a user, and the text is then replaced as a
    // whole.
    void type(Screen& screen, Row row, const std::string& text) {
        tap(screen, row);
        auto field = screen.cellForRow(row)->displayValueTextField();
        ASSERT_TRUE(field->_userReplaceText(text));
    }
    // Leaving edit mode in this way is what saves. Cancel also ends editing but goes through
    // cancelButtonTapped(), which saves nothing.
    void done(Screen& screen) {
        screen.setEditingAnimated(false, true);
        runUntilIdle();
    }
    // The identifier "me" ties the seeded card to the Me contact. Without a birthday the card
    // still exists, which is a different case from having no Me card at all.
    void meCardWithBirthday(std::optional<PCDateComponents> birthday) {
        auto card = PCMutableContact::initWithIdentifier("me");
        card->setGivenName("Ada");
        if (birthday) card->setBirthday(birthday);
        PCContactStoreTesting::seedContacts({card});
        PCContactStoreTesting::setMeContact("me");
    }
    std::string valueOf(Screen& screen, Row row) { return screen.cellForRow(row)->displayValue(); }

    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    std::shared_ptr<QVTabBarController> tabs;
    std::shared_ptr<XJNavigationController> navigation;
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

// Outside editing the section has the five characteristics; editing adds the two names at the top,
// making seven. The name order preference only swaps rows 0 and 1, so the last row stays the
// wheelchair one in both cases.
TEST_F(QVProfileTableViewControllerTest, NameRowsFollowTheLocalesNameOrderInEditModeOnly) {
    struct Case {
        int64_t order;
        Row first, second;
    } cases[] = {{1, Row::FirstName, Row::LastName}, {2, Row::LastName, Row::FirstName}};
    for (const auto& c : cases) {
        // Set before show(), so that each pass builds a new screen under the order it tests.
        KQPreferences::sharedInstance()->setValueForKey(KQPersonNameDefaultNamePreferencesDomain, KQPersonNameDefaultDisplayNameOrderKey, c.order);
        auto screen = show();
        auto table = screen->tableView();
        EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*table, 0), 5);
        EXPECT_EQ(screen->rowIdentifierForIndex(0), Row::Birthdate);
        screen->setEditingAnimated(true, false);
        EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*table, 0), 7);
        EXPECT_EQ(screen->rowIdentifierForIndex(0), c.first) << c.order;
        EXPECT_EQ(screen->rowIdentifierForIndex(1), c.second) << c.order;
        EXPECT_EQ(screen->rowIdentifierForIndex(6), Row::WheelchairUse);
        // Seven rows have the indexes 0 to 6. The first index past them is an assertion failure
        // and does not map to some default row.
        EXPECT_THROW(screen->rowIdentifierForIndex(7), KQAssertionFailure);
        // Editing is ended and the screen dismissed before the next pass, which builds its own tab
        // bar and presents again.
        screen->cancelButtonTapped();
        runUntilIdle();
        tabs->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
}

// No birth date is stored, so tapping the row has to fill one in. The card's birthday is taken
// only if it has a year and lies between the minimum and today; otherwise the default is used. The
// year 2030 is in the future because the test clock stands at 1 January 2026.
TEST_F(QVProfileTableViewControllerTest, TheBirthdayRowFillsInTheCardsBirthdayOrTheDefault) {
    // Worked out from the same clock the screen uses, so the expected default moves with it and is
    // not a fixed date.
    const XJDateComponents fallback = XJDefaultBirthDateComponents(KQDate::now());
    struct Case {
        const char* name;
        std::optional<PCDateComponents> birthday;
        bool card;
        XJDateComponents expected;
    } cases[] = {
        {"whole birthday", PCDateComponents{.year = 1980, .month = 5, .day = 17}, true, {1980, 5, 17}},
        {"in the future", PCDateComponents{.year = 2030, .month = 1, .day = 1}, true, fallback},
        {"before the minimum", PCDateComponents{.year = 1850, .month = 1, .day = 1}, true, fallback},
        {"no year", PCDateComponents{.month = 5, .day = 17}, true, fallback},
        {"no card", std::nullopt, false, fallback},
    };
    for (const auto& c : cases) {
        if (c.card)
            meCardWithBirthday(c.birthday);
        else
            PCContactStoreTesting::setMeContact(std::nullopt);
        auto screen = show();
        screen->setEditingAnimated(true, false);
        tap(*screen, Row::Birthdate);
        ASSERT_TRUE(screen->birthdateDisplayValue()) << c.name;
        EXPECT_EQ(*screen->birthdateDisplayValue(), c.expected) << c.name;
        EXPECT_TRUE(screen->cellForRow(Row::Birthdate)->isClearButtonShown()) << c.name;
        EXPECT_EQ(screen->selectedCell(), screen->cellForRow(Row::Birthdate));
        // Cancel drops the date that was filled in. If it were saved, the next pass would find a
        // stored birth date and would not get to the card or the default.
        screen->cancelButtonTapped();
        runUntilIdle();
        tabs->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
    // Comes from the pass without a Me card: the failed fetch is logged, yet the row still falls
    // back to the default date.
    EXPECT_GE(log().count("Error getting Me card: "), 1u);
}

// A date is stored first, so finding none at the end means that Done really wrote the absence and
// did not skip an empty field.
TEST_F(QVProfileTableViewControllerTest, ClearingTheBirthDateAndDoneWritesAnAbsentDate) {
    T::setCharacteristics({.dateOfBirth = XJDateComponents{1970, 3, 3}});
    auto screen = show();
    EXPECT_EQ(screen->birthdateDisplayValue(), (XJDateComponents{1970, 3, 3}));
    screen->setEditingAnimated(true, false);
    tap(*screen, Row::Birthdate);
    // Clearing empties the value, resets the text and deselects the row at once, all on the
    // screen. The store changes only with Done.
    screen->cellForRow(Row::Birthdate)->clearButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(screen->birthdateDisplayValue(), std::nullopt);
    EXPECT_EQ(screen->selectedCell(), nullptr);
    EXPECT_EQ(valueOf(*screen, Row::Birthdate), QVLocalizedString("BIRTHDATE_NOT_SET"));
    done(*screen);
    EXPECT_EQ(T::characteristics().dateOfBirth, std::nullopt);
}

// The seven fields are the two names, kept in the user defaults, and the five characteristics. The
// test changes all of them, cancels, and then saves without touching anything, so that the values
// held behind the rows are checked as well as the texts.
TEST_F(QVProfileTableViewControllerTest, CancelRestoresAllSevenFieldsAndALaterDoneWritesThem) {
    storeName("Ada", "Lovelace");
    T::setCharacteristics({.biologicalSex = 1, .dateOfBirth = XJDateComponents{1970, 3, 3}, .wheelchairUse = 1, .bloodType = 2,
                           .fitzpatrickSkinType = 3});
    auto screen = show();
    screen->setEditingAnimated(true, false);
    type(*screen, Row::FirstName, "Grace");
    type(*screen, Row::LastName, "Hopper");
    pick(*screen, Row::BiologicalSex, 2);
    pick(*screen, Row::BloodType, 7);
    pick(*screen, Row::SkinType, 6);
    pick(*screen, Row::WheelchairUse, 2);
    tap(*screen, Row::Birthdate);
    // The picker works with dates, so the components are converted first. The row was tapped
    // before this to make the birth date the field being edited.
    screen->birthdatePicker()->_userSetDate(XJDateFromDateComponents({1990, 1, 1}));
    EXPECT_EQ(valueOf(*screen, Row::BloodType), QVLocalizedString("blood_type_o+"));

    // Counted after the edits and before Cancel, so the count can show that Cancel adds no write,
    // and it later marks where the writes of the second Done begin.
    const size_t writesBefore = T::writes().size();
    screen->cancelButtonTapped();
    runUntilIdle();
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(T::writes().size(), writesBefore) << "Cancel saves nothing";
    EXPECT_EQ(valueOf(*screen, Row::FirstName), "Ada");
    EXPECT_EQ(valueOf(*screen, Row::LastName), "Lovelace");
    EXPECT_EQ(screen->birthdateDisplayValue(), (XJDateComponents{1970, 3, 3}));
    // These texts belong to the stored numbers and not to the picked ones: sex 1 and not 2, blood
    // type 2 (A-) and not 7 (O+), skin type 3 (III) and not 6.
    EXPECT_EQ(valueOf(*screen, Row::BiologicalSex), QVLocalizedString("FEMALE"));
    EXPECT_EQ(valueOf(*screen, Row::BloodType), QVLocalizedString("blood_type_a-"));
    EXPECT_EQ(valueOf(*screen, Row::SkinType), QVLocalizedString("fitzpatrick_skin_type_III"));
    EXPECT_EQ(screen->pickerForRow(Row::WheelchairUse)->selectedRowInComponent(0), 1);

    // Done writes the five characteristics even though nothing was changed in this round. Had
    // Cancel restored only the texts, the picked values such as blood type 7 would reach the store
    // here.
    screen->setEditingAnimated(true, false);
    done(*screen);
    using C = XJCharacteristic;
    const auto writes = T::writes();
    // Only the writes after the mark are compared, and their order matters. The names are not
    // among them because they go to the user defaults, so the first name is checked on its own at
    // the end.
    EXPECT_EQ(std::vector<C>(writes.begin() + long(writesBefore), writes.end()),
              (std::vector<C>{C::BiologicalSex, C::BloodType, C::DateOfBirth, C::FitzpatrickSkinType, C::WheelchairUse}))
        << "in the screen's order";
    const auto stored = T::characteristics();
    EXPECT_EQ(stored.biologicalSex, 1);
    EXPECT_EQ(stored.bloodType, 2);
    EXPECT_EQ(stored.fitzpatrickSkinType, 3);
    EXPECT_EQ(stored.wheelchairUse, 1);
    EXPECT_EQ(stored.dateOfBirth, (XJDateComponents{1970, 3, 3}));
    EXPECT_EQ(screen->firstName(), "Ada");
}

// The screen and its header take the new name before the store has answered, so a failed write has
// to put both back. The header shows the full name, which is why it is checked separately from the
// row.
TEST_F(QVProfileTableViewControllerTest, AFailedNameWritePutsTheOldNameBack) {
    storeName("Ada", "Lovelace");
    auto screen = show();
    screen->setEditingAnimated(true, false);
    type(*screen, Row::FirstName, "Grace");
    // Armed only now, after the screen has loaded and the text is typed, so that the call that
    // fails is the name write made by Done and not an earlier use of the defaults.
    T::failNext(XJStoreCall::Defaults, T::databaseInaccessibleError());
    done(*screen);
    EXPECT_EQ(valueOf(*screen, Row::FirstName), "Ada");
    EXPECT_EQ(screen->headerView()->nameLabel()->text(), "Ada Lovelace");
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->headerView()) << "the picture and name head the table";
    EXPECT_EQ(log().count("Error setting name dictionary to "), 1u);
    // A log line keeps its public text apart from private values. The failure is logged, but the
    // typed name must not appear in the public part.
    for (const auto& line : log().lines()) EXPECT_EQ(line.publicText.find("Grace"), std::string::npos) << line.publicText;

    // The injected failure applies to one call. The same edit now succeeds, which also shows that
    // the earlier failure left the screen able to save.
    screen->setEditingAnimated(true, false);
    type(*screen, Row::FirstName, "Grace");
    done(*screen);
    EXPECT_EQ(screen->firstName(), "Grace");
    EXPECT_EQ(screen->headerView()->nameLabel()->text(), "Grace Lovelace");
}

// The text functions are static and take raw numbers, so a value outside the known range must
// still give a text. Blood type is tried on both sides of its range, with 9 and -1; skin type is
// tried at 6, its last value, and at 7, just past it.
TEST_F(QVProfileTableViewControllerTest, ValueTextsOutOfRange) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {Screen::bloodTypeText(9), QVLocalizedString("BLOOD_TYPE_NOT_SET")},
        {Screen::bloodTypeText(-1), QVLocalizedString("BLOOD_TYPE_NOT_SET")},
        {Screen::biologicalSexText(4), QVLocalizedString("BIOLOGICAL_SEX_NOT_SET")},
        {Screen::fitzpatrickSkinTypeText(7), ""},
        {Screen::fitzpatrickSkinTypeText(6), QVLocalizedString("fitzpatrick_skin_type_VI")},
        {Screen::birthdateText(std::nullopt, KQDate::now()), QVLocalizedString("BIRTHDATE_NOT_SET")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
    // 2026-01-01: the day before the birthday the age is one less.
    EXPECT_NE(Screen::birthdateText(XJDateComponents{1990, 1, 1}, KQDate::now()).find("(36)"), std::string::npos);
    // The years differ by 2026 - 1990 = 36. A birthday on 1 January has been reached, so that age
    // stays 36; one on 2 January has not, so one is taken off.
    EXPECT_NE(Screen::birthdateText(XJDateComponents{1990, 1, 2}, KQDate::now()).find("(35)"), std::string::npos);
}

TEST_F(QVProfileTableViewControllerTest, DemoModeDisablesEditAndTheExportRowAsksInBothModes) {
    // Set before show(), so that the edit button is made while demo mode is on.
    KQDeviceTesting::setAnswer("StoreDemoMode", true);
    auto screen = show();
    ASSERT_TRUE(screen->editButtonItem());
    EXPECT_FALSE(screen->editButtonItem()->isEnabled());
    // An empty value takes the answer away, so the export row is tried outside demo mode.
    KQDeviceTesting::setAnswer("StoreDemoMode", KQValue());

    for (bool editing : {false, true}) {
        screen->setEditingAnimated(editing, false);
        // Section 1 holds the export row. Unlike a characteristic row, which opens its sharing
        // screen or its picker depending on the mode, it asks the same question in both modes.
        screen->tableViewDidSelectRowAtIndexPath(*screen->tableView(), {1, 0});
        runUntilIdle();
        auto alert = std::dynamic_pointer_cast<UXAlertController>(screen->presentedViewController());
        ASSERT_TRUE(alert) << editing;
        EXPECT_EQ(alert->message(), QVLocalizedString("EXPORT_PROMPT"));
        // The alert is closed through its own button before the next pass, so the alert found
        // there is a new one.
        alert->_tapActionTitled(QVLocalizedString("CANCEL"));
        runUntilIdle();
    }
}

// Outside edit mode a tap on a characteristic pushes its sharing screen; while editing, the same
// tap would select the row for input.
TEST_F(QVProfileTableViewControllerTest, ACharacteristicRowOutsideEditModeOpensItsSharingScreen) {
    auto screen = show();
    tap(*screen, Row::BloodType);
    auto sharing = std::dynamic_pointer_cast<QVProfileSharingTableViewController>(navigation->topViewController());
    ASSERT_TRUE(sharing);
    // A null shadow image means the bar draws its standard shadow. The profile screen sets an
    // image of its own to hide it, and has to take that image away when another screen covers it.
    EXPECT_EQ(navigation->navigationBar()->shadowImage(), nullptr) << "the bar's shadow comes back under another screen";
    navigation->popViewControllerAnimated(true);
    // Checked before the loop runs, while the pop is still under way: the shadow has to go as the
    // return begins, not once the animation has ended. The check is repeated after the loop has
    // run.
    EXPECT_NE(navigation->navigationBar()->shadowImage(), nullptr) << "and goes as the profile is about to show again";
    runUntilIdle();
    EXPECT_NE(navigation->navigationBar()->shadowImage(), nullptr);
    // The shared pointer keeps the sharing screen alive after the pop, so its type and title can
    // still be read.
    EXPECT_EQ(sharing->characteristicType()->identifier(), XJCharacteristicTypeIdentifierBloodType);
    EXPECT_EQ(sharing->navigationItem()->title(), screen->cellForRow(Row::BloodType)->displayName());
}

// Each row's cell supplies its input view: a white hosting view around the very picker the screen
// hands out. The pointers are compared because a second picker inside the host would leave the
// screen reading one the user never touched.
TEST_F(QVProfileTableViewControllerTest, EachCharacteristicsPickerComesUpInTheKitsWhiteHostingView) {
    auto screen = show();
    const std::pair<Row, std::shared_ptr<UXView>> rows[] = {
        {Row::Birthdate, screen->birthdatePicker()},
        {Row::BiologicalSex, screen->pickerForRow(Row::BiologicalSex)},
        {Row::BloodType, screen->pickerForRow(Row::BloodType)},
        {Row::SkinType, screen->pickerForRow(Row::SkinType)},
        {Row::WheelchairUse, screen->pickerForRow(Row::WheelchairUse)},
    };
    for (const auto& [row, picker] : rows) {
        auto host = kq::as<XJHostingAreaLayoutView>(screen->cellForRow(row)->inputView());
        ASSERT_TRUE(host) << int(row);
        EXPECT_EQ(host->hostedView(), picker) << int(row);
        EXPECT_TRUE(host->backgroundColor() && host->backgroundColor()->isEqual(*UXColor::whiteColor())) << int(row);
    }
}

TEST_F(QVProfileTableViewControllerTest, TheScreenRecordsItselfOnAppearing) {
    auto screen = show();
    // The recorded activities are looked up by title, and the screen's own navigation title is the
    // key.
    EXPECT_EQ(profile->userActivityManager()->indexedActivities().count(screen->navigationItem()->title()), 1u);
    // With an empty activity there is nowhere further to go, so the screen returns itself as the
    // responder. The cast only gives both sides the same pointer type.
    EXPECT_EQ(screen->applyTransitionActivity({}), std::static_pointer_cast<QVUserActivityResponder>(screen));
}

// The screen learns of both changes while it is showing, so the loop runs after each one to let
// the news arrive before anything is checked.
TEST_F(QVProfileTableViewControllerTest, ATimeZoneChangeMovesTheDatePickerAndALocaleChangeKeepsThePickers) {
    T::setCharacteristics({.dateOfBirth = XJDateComponents{1970, 3, 3}, .bloodType = 4});
    auto screen = show();
    KQIntlTesting::setSystemTimeZoneName("Asia/Tokyo");
    runUntilIdle();
    ASSERT_TRUE(screen->birthdatePicker()->timeZone());
    EXPECT_EQ(screen->birthdatePicker()->timeZone()->name(), "Asia/Tokyo");
    // A picker holds a moment, not a day. Midnight in a zone east of Tokyo is still the day before
    // in Tokyo, so changing the zone alone could shift the birth date. The picker's date has to be
    // worked out again from the components, and the day is read back in the picker's own zone.
    EXPECT_EQ(XJDateOfBirthComponentsFromDate(screen->birthdatePicker()->date(), screen->birthdatePicker()->timeZone()),
              (XJDateComponents{1970, 3, 3})) << "the same day in the new zone";
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    runUntilIdle();
    // A new locale changes the texts in the picker, but the selected row must stay on the stored
    // value 4.
    EXPECT_EQ(screen->pickerForRow(Row::BloodType)->selectedRowInComponent(0), 4);
    // The zone and the locale are settings of the whole system and not of this screen, so they are
    // put back at the end.
    KQIntlTesting::resetSystemTimeZone();
    KQIntlTesting::resetCurrentLocale();
}

// Up to and including accessibility extra large, the font is the first title style at the current
// size. Above that it stops growing with the category: the expected size is 28 scaled by the body
// font at accessibility extra large. The sizes are asked of the font system, so the test holds no
// fixed point sizes for them.
TEST_F(QVProfileTableViewControllerTest, TheHeaderNameFontIsCappedAboveAccessibilityExtraLarge) {
    struct Case {
        const char* category;
        double size;
    } cases[] = {
        {UXContentSizeCategoryLarge, UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleTitle1, UXContentSizeCategoryLarge)->pointSize()},
        {UXContentSizeCategoryAccessibilityExtraLarge,
         UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleTitle1, UXContentSizeCategoryAccessibilityExtraLarge)->pointSize()},
        {UXContentSizeCategoryAccessibilityExtraExtraExtraLarge,
         UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleBody, UXContentSizeCategoryAccessibilityExtraLarge)
             ->_scaledValueForValue(28)},
    };
    for (const auto& c : cases) {
        // The font function takes no size category and reads the application's, so that is what
        // has to change before each call.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(c.category);
        EXPECT_DOUBLE_EQ(QVProfileHeaderNameFont()->pointSize(), c.size) << c.category;
    }
}

// The header is measured without a picture, with one, and with the name hidden. The cell is then
// laid out side by side, with a chevron, while editing, and last in the stacked form for
// accessibility sizes. The same cell is used throughout, so each step starts from the state the
// one before left.
TEST_F(QVProfileTableViewControllerTest, HeaderAndCellLayoutAtNormalAndAccessibilitySizes) {
    auto header = QVProfileHeaderView::initWithFrame({0, 0, 320, 0});
    header->setFirstNameLastName("Ada", "Lovelace");
    // The label is measured at 300 points, which is the 320 of the header less 10 on either side.
    // Another width could wrap the name differently and change the height.
    const double labelHeight = header->nameLabel()->sizeThatFits({300, 0}).height;
    EXPECT_DOUBLE_EQ(header->sizeThatFits({320, 0}).height, 10 + labelHeight + 56) << "no picture";
    header->setAvatarView(UXView::initWithFrame({}));
    // With a picture, the baseline of the name's first line sits 34 points below it, so the gap is
    // 34 less the font's ascender. An ascender of 26 would give a gap of 8; one of 40 would give
    // 0, since the gap is never negative.
    const double gap = std::max(0.0, 34 - header->nameLabel()->font()->ascender());
    EXPECT_DOUBLE_EQ(header->sizeThatFits({320, 0}).height, 86 + gap + labelHeight + 56);
    header->setFrame({0, 0, 320, 300});
    header->layoutIfNeeded();
    // The picture is a square of 86 centred in the width: (320 - 86) / 2 = 117.
    EXPECT_EQ(header->avatarView()->frame(), (GRRect{117, 0, 86, 86}));
    EXPECT_EQ(header->nameLabel()->frame().origin.x, 10);
    EXPECT_EQ(header->nameLabel()->frame().size.width, 300);
    // Hiding the name takes away the gap as well as the label, which leaves 86 + 56 = 142.
    header->setNameHidden(true);
    EXPECT_DOUBLE_EQ(header->sizeThatFits({320, 0}).height, 86 + 56);

    auto cell = QVProfileTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "QVProfileTableViewCell");
    cell->setDisplayName("Blood Type");
    cell->setDisplayValue("A+");
    cell->setFrame({0, 0, 400, 44});
    cell->layoutIfNeeded();
    const GRRect value = cell->displayValueTextField()->frame();
    // The text "A+" is short, so the minimum width applies: three tenths of 400 is 120.
    EXPECT_DOUBLE_EQ(value.size.width, 120) << "at least three tenths";
    EXPECT_DOUBLE_EQ(value.origin.x + value.size.width, 395) << "5 points in";
    EXPECT_DOUBLE_EQ(cell->displayNameLabel()->frame().origin.x, 20);
    // Beside a chevron the value keeps the same 5 points from the content's edge.
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // The chevron makes the content view narrower than the cell, so the edge is measured from the
    // content's width and not from the fixed 395.
    EXPECT_DOUBLE_EQ(cell->displayValueTextField()->frame().maxX(), cell->contentView()->bounds().width() - 5);
    // The chevron is removed again because the numbers that follow are measured from the full
    // width of 400.
    cell->setAccessoryType(UXTableViewCellAccessoryType::None);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // The flag alone shows nothing; the clear button needs both the flag and edit mode.
    cell->setShouldDisplayClearButtonDuringEditing(true);
    EXPECT_FALSE(cell->isClearButtonShown()) << "only while editing";
    cell->setEditingAnimated(true, false);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->isClearButtonShown());
    // While editing, the value ends at 385 instead of 395, and the clear button stands to its left
    // with 5 points between them.
    EXPECT_DOUBLE_EQ(cell->displayValueTextField()->frame().origin.x + cell->displayValueTextField()->frame().size.width, 385);
    EXPECT_DOUBLE_EQ(cell->clearButton()->frame().origin.x + cell->clearButton()->frame().size.width,
                     cell->displayValueTextField()->frame().origin.x - 5);

    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    // The cell stands alone in no table, so it is told of the new size category directly and then
    // laid out again.
    cell->_updateForCurrentSizeCategory();
    cell->layoutIfNeeded();
    const auto margins = cell->directionalLayoutMargins();
    const GRRect name = cell->displayNameLabel()->frame();
    EXPECT_DOUBLE_EQ(name.origin.y, margins.top) << "stacked";
    EXPECT_DOUBLE_EQ(cell->clearButton()->frame().origin.x, 20);
    // The cell is still editing, so the second line of the stacked form starts with the clear
    // button at 20, and the value follows 15 points after it.
    EXPECT_DOUBLE_EQ(cell->displayValueTextField()->frame().origin.x, 20 + cell->clearButton()->frame().size.width + 15);
    // The height is the sum of the parts from top to bottom: margin, name, 5 points, value,
    // margin. If it left one out, the table would give the row too little room.
    EXPECT_DOUBLE_EQ(cell->sizeThatFits({400, 0}).height,
                     margins.top + name.size.height + 5 + cell->displayValueTextField()->frame().size.height + margins.bottom);
    // Zero lines means no limit, so a long name wraps at large sizes and is not cut off.
    EXPECT_EQ(cell->displayNameLabel()->numberOfLines(), 0);
}

}  // namespace
