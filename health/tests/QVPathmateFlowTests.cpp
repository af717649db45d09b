// The first-run flow: the user info model (rows, names, saving), its page
// (toolbar, footer, continue) and the titled pages that follow it.

#include <gtest/gtest.h>

#include "health/IntroFlow/QVIntroFlowManager.h"
#include "health/Models/QVVideoURLManager.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryVideoPlayerViewController.h"
#include "health/Views/TableView Cells/QVPosterImageView.h"
#include "health/Models/Data/QVUserDefaults.h"
#include "health/ViewControllers/Pathmate/QVPathmateFlowPages.h"
#include "health/ViewControllers/Pathmate/QVPathmateFlowUserInfo.h"
#include "health/ViewControllers/Pathmate/QVPathmateFlowUserInfoViewController.h"
#include "health/tests/QVMedicalIDTestSupport.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/healthinterface/XJInternalSettingsKeys.h"
#include "platform/log/KQLogTesting.h"
#include "platform/media/MDPlayer.h"
#include "platform/media/MDQueuePlayer.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/testing/KQTestCertificates.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXScrollViewKeyboardDismiss.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXFont.h"

namespace {

using UserInfo = QVPathmateFlowUserInfo;

// Adds to the page fixture what the first-run tests share: a device with telephony, reads and
// writes of the health store that finish before they return, and the user info page pushed on the
// visible navigation controller.
class QVPathmateFlowTest : public QVPageTest {
protected:
    void SetUp() override {
        // The base goes first because it makes the profile and puts the navigation controller in
        // the key window, which the helpers and tests rely on.
        QVPageTest::SetUp();
        // Telephony decides whether the user info page fetches a Medical ID and which page follows
        // it. Tests start with it on, and a test of the other path turns it off before making its
        // page.
        KQDeviceTesting::setCapability("telephony", true);
    }
    // The handler writes into a local by reference, so the queue has to be drained before
    // returning. The error is ignored, and a failed read shows up as whatever value the handler
    // was given.
    KQValue storedDefault(const std::string& key) {
        KQValue value;
        profile->healthStore()->getDefaultValueForKeyWithHandler(key, [&](KQValue v, KQErrorRef) { value = v; });
        runUntilIdle();
        return value;
    }
    // Stores a name and a height of 150 but no weight, so a later save can show which fields were
    // replaced, added or kept.
    void storeMedicalID(const std::string& name) {
        auto medicalID = _XJMedicalIDData::init();
        medicalID->name = name;
        medicalID->heightInCentimeters = 150;
        QVTestStoreMedicalID(profile->healthStore(), medicalID);
    }
    XJMedicalIDDataRef storedMedicalID() { return QVTestStoredMedicalID(profile->healthStore()); }
    // Returns null when the top page is of another type, so testing the result checks which page
    // the flow has reached.
    template <class Page>
    std::shared_ptr<Page> top() const {
        return std::dynamic_pointer_cast<Page>(navigation->topViewController());
    }
    // Pushes without animation and runs pending work, so the page has appeared and a Medical ID it
    // fetches has arrived by the time it is returned.
    std::shared_ptr<QVPathmateFlowUserInfoViewController> showUserInfo() {
        auto page = QVPathmateFlowUserInfoViewController::initWithProfile(profile);
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        return page;
    }
};

TEST_F(QVPathmateFlowTest, TheRowsFollowTheNameOrderAndHoldWhatTheStoreKnows) {
    XJDemographicInformation known;
    known.firstName = "Ann";
    known.biologicalSex = XJBiologicalSexObject::initWithValue(0);
    known.height = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixCenti(), 170);
    auto info = UserInfo::pathmateFlowUserInfoWithDemographicsInformation(known);
    EXPECT_EQ(info->heightInCm, 170.0);
    EXPECT_EQ(info->weightInKg, std::nullopt);

    auto items = info->defaultDataEntryItems();
    ASSERT_EQ(items.size(), 6u);
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item->title());
    // In this order a row's index equals its field number: 0 first name, 1 last name, 2 date of
    // birth, 3 sex, 4 height, 5 weight. Other tests here ask for fields by these numbers.
    EXPECT_EQ(titles, (std::vector<std::string>{"First Name", "Last Name", "Date of Birth", "Sex", "Height", "Weight"}));
    EXPECT_EQ(items[0]->value(), KQValue("Ann"));
    auto sex = std::dynamic_pointer_cast<XJSimpleDataEntryMultipleChoiceItem>(items[3]);
    ASSERT_TRUE(sex);
    EXPECT_EQ(sex->selectedChoice(), std::nullopt) << "not set selects nothing";
    auto date = std::dynamic_pointer_cast<XJSimpleDataEntryDateItem>(items[2]);
    ASSERT_TRUE(date);
    const auto today = XJDataEntryDateComponentsFromDate(KQDate::now());
    // With no date of birth known, the picker starts 30 years before today. Comparing date
    // components leaves the time of day out of it.
    EXPECT_EQ(XJDataEntryDateComponentsFromDate(date->pickerDate()), XJDataEntryComponentsAddingYears(today, -30));
    // A pick 200 years back is outside the range, and the model keeps the limit of 130 years back
    // instead of refusing the pick.
    date->_pickDate(XJDataEntryDateFromComponents(XJDataEntryComponentsAddingYears(today, -200)));
    EXPECT_EQ(info->dateOfBirthComponents, XJDataEntryComponentsAddingYears(today, -130)) << "kept inside the range";
    // Asking for field 2 again has to give the same object. A second item would carry its own
    // state, apart from the row on the page.
    EXPECT_EQ(info->_dataEntryItemForRegistrantField(2), items[2]) << "made once";
    // Each row shows its value, or, empty, a placeholder in the value's place.
    EXPECT_EQ(items[0]->cell()->detailTextLabel()->text(), "Ann");
    EXPECT_EQ(items[1]->cell()->detailTextLabel()->text(), "Optional") << "no last name";
    EXPECT_FALSE(items[1]->cell()->detailTextLabel()->textColor()->isEqual(*items[0]->cell()->detailTextLabel()->textColor()))
        << "lighter than a value";
    EXPECT_EQ(items[5]->cell()->detailTextLabel()->text(), "Optional") << "no weight";

    // The name order is read from the person name preferences domain. It is stored before the
    // second model is made, and that model then puts the last name's row first.
    KQUserDefaults::initWithSuiteName(KQPersonNameDefaultNamePreferencesDomain)->setObjectForKey(KQValue(int64_t(2)), KQPersonNameDefaultDisplayNameOrderKey);
    auto familyFirst = UserInfo::init()->defaultDataEntryItems();
    EXPECT_EQ(familyFirst[0]->title(), "Last Name");
    EXPECT_EQ(familyFirst[1]->title(), "First Name");
}

TEST_F(QVPathmateFlowTest, TheUserInfoPageIsPortraitOnlyUnderAWhiteBarWithoutItsHairline) {
    showUserInfo();
    // The question goes to the navigation controller, so the page's portrait limit has to hold
    // through its container.
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(navigation), UXInterfaceOrientationMask::Portrait);
    const auto& bar = navigation->navigationBar();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    ASSERT_TRUE(bar->shadowImage()) << "an empty shadow image hides the hairline";
    EXPECT_EQ(bar->shadowImage()->size(), (GRSize{0, 0}));
}

// Covers both halves of saving: names go to the store as one dictionary under one key, while
// height and weight become samples only when they differ from what was known at the start.
TEST_F(QVPathmateFlowTest, SavingWritesTheNamesAndOnlyChangedMeasures) {
    struct Case {
        const char* name;
        std::optional<std::string> first, last;
        KQDictionary written;
        std::optional<std::string> medicalIDName;
    };
    // Names are trimmed at both ends, so "  Ann\t" is written as "Ann". An empty last name leaves
    // its key out, whereas a first name of spaces is written as an empty string. The Medical ID
    // name joins what remains with a space, as in "Ann Lee", and is absent when nothing remains.
    const Case cases[] = {
        {"trimmed first only", "  Ann\t", "", KQDictionary{{kXJQuillmereFirstNameUserDefaultKey, "Ann"}}, "Ann"},
        {"spaces only", "   ", std::nullopt, KQDictionary{{kXJQuillmereFirstNameUserDefaultKey, ""}}, std::nullopt},
        {"none", std::nullopt, std::nullopt, KQDictionary{}, std::nullopt},
        {"both", "Ann", " Lee", KQDictionary{{kXJQuillmereFirstNameUserDefaultKey, "Ann"}, {kXJQuillmereLastNameUserDefaultKey, "Lee"}}, "Ann Lee"},
    };
    for (const auto& c : cases) {
        auto info = UserInfo::init();
        info->firstName = c.first;
        info->lastName = c.last;
        EXPECT_EQ(info->_medicalIDName(), c.medicalIDName) << c.name;
        info->saveChangesToHealthStoreWithMedicalIDTemplate(profile->healthStore(), info->medicalIDRepresentation());
        runUntilIdle();
        const KQValue written = storedDefault(kXJQuillmereNameUserDefaultKey);
        // With no name entered a dictionary is still written, an empty one. The rows share one
        // store, so comparing whole dictionaries also shows that a save drops the keys of the row
        // before.
        ASSERT_TRUE(written.isDictionary()) << c.name;
        EXPECT_EQ(written.dictionaryValue(), c.written) << c.name;
    }

    struct Measure {
        const char* name;
        std::optional<double> height, weight;
        size_t samples;
    };
    // Starting from 170 and 70, a weight off by 1e-7 counts as unchanged, since 2^-23 is about
    // 1.19e-7. Clearing a height adds no sample either. Changing both adds one for each.
    const Measure measures[] = {
        {"unchanged", 170, 70, 0},
        {"within 2^-23", 170, 70 + 1e-7, 0},
        {"height cleared", std::nullopt, 70, 0},
        {"both changed", 180, 72, 2},
    };
    for (const auto& m : measures) {
        XJDemographicInformation known;
        known.height = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixCenti(), 170);
        known.weight = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kg"), 70);
        auto info = UserInfo::pathmateFlowUserInfoWithDemographicsInformation(known);
        // The sex row is asked for but no choice is made. The check after the loop reads what
        // saving stored for it.
        info->_dataEntryItemForRegistrantField(3);
        std::dynamic_pointer_cast<XJSimpleDataEntryMeasureItem>(info->_dataEntryItemForRegistrantField(4))->_enterMeasure(m.height);
        std::dynamic_pointer_cast<XJSimpleDataEntryMeasureItem>(info->_dataEntryItemForRegistrantField(5))->_enterMeasure(m.weight);
        // The store fills up across the rows, so the difference in count is what belongs to this
        // save. The zero rows also show that saving the names and the sex adds no objects.
        const size_t before = XJHealthStoreTesting::objectCount();
        info->saveChangesToHealthStoreWithMedicalIDTemplate(profile->healthStore(), info->medicalIDRepresentation());
        runUntilIdle();
        EXPECT_EQ(XJHealthStoreTesting::objectCount() - before, m.samples) << m.name;
    }
    KQErrorRef error;
    auto sex = profile->healthStore()->biologicalSexWithError(&error);
    ASSERT_TRUE(sex);
    EXPECT_EQ(sex->biologicalSex(), 0) << "not set saves as 0";
}

// The keyboard toolbar moves through the six rows as a ring: previous from the first goes to the
// last, next from the last goes to the first, and done ends editing.
TEST_F(QVPathmateFlowTest, TheToolbarWrapsAndTheFooterFollowsTheTextSize) {
    auto page = showUserInfo();
    const auto& items = page->dataEntryItems();
    ASSERT_EQ(items.size(), 6u);
    items[0]->_tapPrevious();
    EXPECT_TRUE(items[5]->isEditing());
    EXPECT_FALSE(items[0]->isEditing());
    items[5]->_tapNext();
    EXPECT_TRUE(items[0]->isEditing());
    items[0]->_tapDone();
    EXPECT_FALSE(items[0]->isEditing());

    ASSERT_TRUE(page->footerView());
    const auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3);
    // The footer's height is the sum of 44 and 40 points, each scaled on its own by the title
    // font. The 40 is the inset that the button's baseline is checked against further down.
    EXPECT_DOUBLE_EQ(page->footerView()->frame().size.height, font->_scaledValueForValue(44) + font->_scaledValueForValue(40));
    EXPECT_EQ(page->headerView()->titleText(), "My Info");
    // At the standard text size the rows have a set height. The end of this test expects the
    // opposite for an accessibility size.
    EXPECT_FALSE(page->tableView()->metrics().automaticRowHeight);
    // The page's heading stands over the rows: the header is as tall as its inset, its title and the gap under it;
    // the button keeps clear of the last row, its title's baseline the bottom inset below the footer's top.
    auto& header = *page->headerView();
    // Frames are only meaningful after layout, so it is forced before they are compared.
    header.layoutIfNeeded();
    EXPECT_GT(header.frame().height(), header.topInset() + header.titleLabel()->frame().height());
    EXPECT_GE(header.titleLabel()->frame().minY(), header.contactImageView()->frame().maxY());
    const auto& button = *page->footerView()->continueButton();
    EXPECT_GT(button.frame().minY(), 0) << "not on the last row's rule";
    // The title's baseline lies at the button's top plus the offset of its first baseline. The
    // small tolerance allows for rounding in that sum.
    EXPECT_NEAR(button.frame().minY() + button._baselinesBelowTopAtHeight(button.frame().height()).first, font->_scaledValueForValue(40), 1e-9);

    const double before = page->footerView()->frame().size.height;
    // The text size changes while the page is showing, so the footer and the row heights have to
    // follow on the live page without it being made again.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    runUntilIdle();
    EXPECT_GT(page->footerView()->frame().size.height, before);
    EXPECT_TRUE(page->tableView()->metrics().automaticRowHeight) << "accessibility sizes: rows size themselves";
}

// The rows and the continue button under them reach below the screen's bottom: a drag past their end brings
// the button above it and rests with the table's end at the screen's (and puts away a keyboard an item shows).
TEST_F(QVPathmateFlowTest, ADragOnTheRowsBringsTheContinueButtonOnScreen) {
    auto page = showUserInfo();
    page->view()->layoutIfNeeded();
    auto& table = *page->tableView();
    EXPECT_EQ(keyboardDismissMode(table), UXScrollViewKeyboardDismissMode::OnDrag);
    // The footer is the table's, at its place under the rows; what shows of them ends at the bounds' bottom.
    const GRRect footer = table._rectForTableFooterView();
    // The button's frame is relative to the footer, so the footer's top is added to place it in
    // the table.
    const double buttonBottom = footer.minY() + page->footerView()->continueButton()->frame().maxY();
    ASSERT_GT(buttonBottom, table.bounds().maxY()) << "below the fold at first";
    // The drag starts at the middle of the window, over the rows, and goes up 200 points in two
    // moves.
    const GRPoint from{window->bounds().midX(), window->bounds().midY()};
    UXTestDriver::touchDown(from);
    UXTestDriver::touchMove({from.x, from.y - 100});
    UXTestDriver::touchMove({from.x, from.y - 200});
    UXTestDriver::touchUp({from.x, from.y - 200});
    // Gives the table a second of test time to finish moving after the finger lifts, since the
    // checks below are about where it rests.
    advance(1);
    EXPECT_LE(buttonBottom, table.bounds().maxY());
    EXPECT_EQ(footer.maxY(), table.bounds().maxY()) << "dragged past the end, it rests there";
}

TEST_F(QVPathmateFlowTest, ContinueSavesBringsTheMedicalIDInLineAndGoesOnByTelephony) {
    // The record has to be stored before the page is shown, because the page fetches it on
    // appearing and keeps it as the base for saving.
    storeMedicalID("Old Name");
    auto page = showUserInfo();
    ASSERT_TRUE(page->medicalIDData());
    auto first = std::dynamic_pointer_cast<XJSimpleDataEntryPlainTextItem>(page->userInfo()->_dataEntryItemForRegistrantField(0));
    first->_enterText("Ann");
    // First name and weight are entered and height is left alone. The stored record should
    // therefore take the name "Ann" and 61, and keep its own 150.
    std::dynamic_pointer_cast<XJSimpleDataEntryMeasureItem>(page->userInfo()->_dataEntryItemForRegistrantField(5))->_enterMeasure(61);
    page->footerView()->continueButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    auto medicalIDPage = top<QVPathmateFlowMedicalIDViewController>();
    ASSERT_TRUE(medicalIDPage);
    auto stored = storedMedicalID();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Ann");
    EXPECT_EQ(stored->weightInKilograms, 61.0);
    EXPECT_EQ(stored->heightInCentimeters, 150.0) << "not entered: kept";
    // The next page is handed the record this page holds, so it need not fetch one to know that it
    // exists.
    EXPECT_EQ(medicalIDPage->pathmateMedicalIDData(), page->medicalIDData());

    // Switched off before the new page is made, so that page fetches no Medical ID and continuing
    // goes straight to the last page of the flow.
    KQDeviceTesting::setCapability("telephony", false);
    auto withoutTelephony = showUserInfo();
    EXPECT_FALSE(withoutTelephony->medicalIDData()) << "no Medical ID is fetched";
    withoutTelephony->continueButtonTapped();
    runUntilIdle();
    EXPECT_TRUE(top<QVPathmateFlowGetStartedViewController>());
}

TEST_F(QVPathmateFlowTest, TheMedicalIDPageFollowsALateRecordAndLeadsOnByOrganDonation) {
    // The page starts without a record, so its button offers to create one even though the page
    // can learn of a record later.
    auto page = QVPathmateFlowMedicalIDViewController::initWithProfileMedicalIDData(profile, nullptr);
    navigation->pushViewControllerAnimated(page, false);
    runUntilIdle();
    ASSERT_TRUE(page->showMedicalIDButton());
    EXPECT_EQ(page->showMedicalIDButton()->titleForState(UXControlState::Normal), "Create Medical ID");
    page->showMedicalIDButtonTapped();
    runUntilIdle();
    // The editor is presented in a navigation controller of its own. The flow's own stack is
    // untouched, which is why cancelling leaves the same page on top.
    auto editorNavigation = std::dynamic_pointer_cast<UXNavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(editorNavigation);
    auto editor = std::dynamic_pointer_cast<XJMedicalIDViewController>(editorNavigation->topViewController());
    ASSERT_TRUE(editor);
    // A record that does not exist yet cannot be deleted. The editor opened further down, after a
    // record has been stored, does show the button.
    EXPECT_FALSE(editor->showsDeleteButton());
    editor->_userCancel();
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), page) << "cancel stays";
    EXPECT_FALSE(navigation->presentedViewController());

    storeMedicalID("Late");
    // The record was stored behind the page's back. Returning to the foreground makes the page
    // look again and change its button from create to update.
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification, nullptr);
    runUntilIdle();
    EXPECT_FALSE(page->medicalIDIsNew());
    EXPECT_EQ(page->showMedicalIDButton()->titleForState(UXControlState::Normal), "Update Medical ID");
    page->showMedicalIDButtonTapped();
    runUntilIdle();
    editor = std::dynamic_pointer_cast<XJMedicalIDViewController>(
        std::dynamic_pointer_cast<UXNavigationController>(navigation->presentedViewController())->topViewController());
    EXPECT_TRUE(editor->showsDeleteButton());
    // Availability has to be set before saving, because the save moves the flow on and the next
    // page depends on it.
    XJOrganDonationConnectionManager::_setAvailable(false);
    ASSERT_TRUE(editor->_userSave());
    runUntilIdle();
    EXPECT_TRUE(top<QVPathmateFlowGetStartedViewController>()) << "saved: on, no donation page when registration is unavailable";

    XJOrganDonationConnectionManager::_setAvailable(true);
    auto again = QVPathmateFlowMedicalIDViewController::initWithProfileMedicalIDData(profile, nullptr);
    navigation->pushViewControllerAnimated(again, false);
    runUntilIdle();
    // This button goes on without opening the editor. With registration available the donation
    // page comes next.
    again->buttonAtIndexTapped(1);
    runUntilIdle();
    auto donation = top<QVPathmateFlowOrganDonationViewController>();
    ASSERT_TRUE(donation);
    // Exactly one impression is recorded, so the earlier pass, which went by the donation page,
    // added none.
    EXPECT_EQ(XJOrganDonationFlowImpressions(), std::vector<int64_t>{0});
    // The registry's mark is the health interface kit's, not the app's.
    auto logo = donation->titleImage();
    ASSERT_TRUE(logo);
    EXPECT_FALSE(logo->isPlaceholder());
    // The kit's list of requested image names shows where the logo was looked up. A non-null image
    // alone would not tell.
    const auto asked = XJHealthInterfaceTesting::imageNamesLookedUp();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "organ_donation_registry_logo"), asked.end());
    donation->buttonAtIndexTapped(2);
    runUntilIdle();
    EXPECT_TRUE(top<QVPathmateFlowGetStartedViewController>());
}

// Serves as the application delegate that provides the intro flow manager, so a page can reach the
// manager through the application without being given it.
class FlowOwner : public KQObject, public UXApplicationDelegate, public QVIntroFlowManagerProvider {
public:
    std::shared_ptr<QVIntroFlowManager> introFlowManager() const override { return manager; }
    std::shared_ptr<QVIntroFlowManager> manager;
};

TEST_F(QVPathmateFlowTest, TheTitledPagesSitBelowTheBarOnTheirOwnBackgroundWithTheWholeBodyShown) {
    // The three pages differ in type but share a titled base class, so one set of layout checks
    // fits them all. They are pushed on top of one another, which is why an opaque background
    // matters.
    const std::vector<std::shared_ptr<XJTitledPathmateViewController>> pages = {
        QVPathmateFlowOnboardingViewController::initWithProfile(profile),
        QVPathmateFlowMedicalIDViewController::initWithProfileMedicalIDData(profile, nullptr),
        QVPathmateFlowOrganDonationViewController::initWithProfileMedicalIDData(profile, nullptr),
    };
    for (const auto& page : pages) {
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        page->view()->layoutIfNeeded();
        const std::string name = page->titleString();
        const GRRect bar = navigation->navigationBar()->frame();
        const GRRect title = page->titleLabel()->frame(), body = page->bodyTextView()->frame();
        EXPECT_GE(title.minY(), bar.maxY()) << name << ": the title is below the bar";
        ASSERT_TRUE(page->titleImageView()) << name << ": the page's own image heads it";
        EXPECT_GE(page->titleImageView()->frame().minY(), bar.maxY()) << name;
        EXPECT_LE(page->titleImageView()->frame().maxY(), title.minY()) << name << ": the image is above the title";
        EXPECT_GT(page->titleImageView()->frame().width(), 0) << name;
        // The label is at least as tall as its text needs at this width, so no line of the title
        // is cut off. The body is held to the same rule below.
        EXPECT_GE(title.height(), page->titleLabel()->sizeThatFits({title.width(), 0}).height) << name;
        EXPECT_GE(body.minY(), title.maxY()) << name << ": the body is below the title";
        EXPECT_GE(body.height(), 2 * UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->lineHeight()) << name << ": the body wraps";
        EXPECT_GE(body.height(), page->bodyTextView()->sizeThatFits({body.width(), 0}).height) << name << ": every line of the body";
        EXPECT_LE(body.maxY(), page->buttons().front()->frame().minY()) << name << ": the body ends above the buttons";
        ASSERT_TRUE(page->view()->backgroundColor()) << name << ": nothing of the screen below shows through";
        EXPECT_EQ(page->view()->backgroundColor()->alpha(), 1) << name;
    }
}

TEST_F(QVPathmateFlowTest, TheMedicalIDAndOrganDonationPagesStyleTheBar) {
    const std::vector<std::shared_ptr<XJTitledPathmateViewController>> pages = {
        QVPathmateFlowMedicalIDViewController::initWithProfileMedicalIDData(profile, nullptr),
        QVPathmateFlowOrganDonationViewController::initWithProfileMedicalIDData(profile, nullptr),
    };
    for (const auto& page : pages) {
        const auto& bar = navigation->navigationBar();
        // The bar is given the opposite look before each push. Without that, the second page would
        // pass on the style left behind by the first.
        bar->setBarStyle(1);
        bar->setTranslucent(false);
        bar->setBarTintColor(UXColor::blackColor());
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        const std::string name = page->titleString();
        EXPECT_EQ(bar->barStyle(), 0) << name;
        EXPECT_TRUE(bar->isTranslucent()) << name;
        ASSERT_TRUE(bar->barTintColor()) << name;
        EXPECT_TRUE(bar->barTintColor()->isEqual(*UXColor::whiteColor())) << name;
        ASSERT_TRUE(bar->tintColor()) << name;
        EXPECT_TRUE(bar->tintColor()->isEqual(*XJHealthTintColor())) << name;
    }
}

TEST_F(QVPathmateFlowTest, GettingStartedRecordsTheFirstRunAndEndsTheFlow) {
    // Cleared first, so the true value read at the end has to come from this run of the flow.
    KQUserDefaults::standardUserDefaults()->removeObjectForKey(kXJInternalSettingsKeyCompletePathmate);
    auto owner = std::make_shared<FlowOwner>();
    owner->manager = QVIntroFlowManager::initWithProfileRootViewController(profile, navigation);
    // The delegate is in place before the flow starts, so the manager can already be found when
    // the last page ends the flow.
    UXApplication::sharedApplication()->setDelegate(owner);
    owner->manager->startIntroFlow();
    runUntilIdle();
    auto component = std::dynamic_pointer_cast<QVPathmateIntroFlowComponent>(owner->manager->currentComponent());
    ASSERT_TRUE(component);
    auto flow = component->pathmateNavigationController();
    // Pushes the last page straight onto the component's own navigation controller, so the test
    // need not walk through the pages before it.
    auto getStarted = QVPathmateFlowGetStartedViewController::initWithProfile(profile);
    flow->pushViewControllerAnimated(getStarted, false);
    runUntilIdle();
    EXPECT_TRUE(getStarted->navigationItem()->hidesBackButton());
    EXPECT_EQ(getStarted->bodyString(), std::nullopt) << "a title over its button";
    getStarted->buttonAtIndexTapped(0);
    runUntilIdle();
    // The completion mark is nested: the value stored under the key is a dictionary holding that
    // same key set to true. The standard defaults get a plain boolean under another key, and both
    // are checked.
    const KQValue marker = storedDefault(QVCompletedPathmateUserDefault);
    EXPECT_EQ(marker, KQValue(KQDictionary{{QVCompletedPathmateUserDefault, true}})) << "a dictionary, not a bare boolean";
    EXPECT_TRUE(KQUserDefaults::standardUserDefaults()->boolForKey(kXJInternalSettingsKeyCompletePathmate));
    EXPECT_FALSE(_XJBehavior::shouldShowPathmate());
    EXPECT_FALSE(std::dynamic_pointer_cast<QVPathmateIntroFlowComponent>(owner->manager->currentComponent())) << "the first-run step ended";
    // The application object is shared, so the delegate is removed to keep this test's flow
    // manager out of the tests that follow.
    UXApplication::sharedApplication()->setDelegate(nullptr);
}

// The welcome page's video, served from the test server as the category videos are.
class QVPathmateWelcomeVideoTest : public QVPathmateFlowTest {
protected:
    // Sets up what a fetch of the video address needs: trust for the test certificates, an
    // internal install, and the internal setting that names the test server.
    void SetUp() override {
        QVPathmateFlowTest::SetUp();
        KQTestCertificates::shared().installTrustConfiguration();
        XJHealthStoreTesting::setInstallBehavior(true, false, false, false);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(kServer, kXJInternalSettingsKeyVideoPlaybackServerURL);
    }
    // The manifest lists the languages the video exists in. Only tests that call this get an
    // answer, so leaving it out makes the fetch fail. The reply carries its certificate chain with
    // the leaf first.
    void serveManifest() {
        KQURLSessionTesting::addHandler("GET", kServer + "/onboarding/manifest.json", [](const KQURLTestRequest&) {
            const std::string body = R"({"languages": ["en"]})";
            KQURLTestReply reply;
            reply.body = KQData(body.begin(), body.end());
            reply.serverChain = {KQTestCertificates::shared().evLeafDER, KQTestCertificates::shared().caDER};
            return reply;
        });
    }
    std::shared_ptr<QVPathmateFlowOnboardingViewController> showWelcome() {
        auto page = QVPathmateFlowOnboardingViewController::initWithProfile(profile);
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        return page;
    }
    // Initialized when the fixture is constructed, so it is ready for SetUp although it is
    // declared last.
    const std::string kServer = std::string("https://") + KQTestCertificates::kServerHost + "/videos";
};

TEST_F(QVPathmateWelcomeVideoTest, ThePosterSitsInAnEmbeddedPlayerUnderTheBodyAtTheVideoWidth) {
    auto page = showWelcome();
    auto player = page->videoPlayerViewController();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->parentViewController(), page);
    EXPECT_EQ(player->delegate(), page);
    EXPECT_FALSE(player->dismissWhenPlaybackFinishes());
    EXPECT_TRUE(player->exitsFullScreenWhenPlaybackEnds());
    EXPECT_EQ(player->videoGravity(), MDLayerVideoGravityResizeAspect);
    auto poster = page->videoPosterImageView();
    EXPECT_EQ(poster->displayState(), 2);
    EXPECT_EQ(poster->superview(), player->contentOverlayView());
    const auto views = page->subsequentViews();
    ASSERT_EQ(views.size(), 1u);
    const GRRect playerFrame = player->view()->frame();
    EXPECT_EQ(playerFrame.size.width, QVPathmateFlowOnboardingViewController::kVideoWidth);
    EXPECT_EQ(player->view()->superview(), views[0]);
    // The player sits at the top of its container, which is 24 points taller, so the whole gap
    // falls below the player.
    EXPECT_EQ(views[0]->frame().size.height, playerFrame.size.height + 24) << "24 points kept under the player";
    EXPECT_EQ(playerFrame.origin.y, 0);
    EXPECT_EQ(views[0]->superview(), page->view());
    EXPECT_GE(views[0]->frame().minY(), page->bodyTextView()->frame().maxY()) << "under the body";
}

TEST_F(QVPathmateWelcomeVideoTest, PlayingFetchesTheAddressPlaysInFullScreenAndEndingFullScreenLetsTheVideoGo) {
    serveManifest();
    auto page = showWelcome();
    auto player = page->videoPlayerViewController();
    auto poster = page->videoPosterImageView();
    ASSERT_TRUE(player->lazyPlayButton());
    player->lazyPlayButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Checked before any pending work runs, while the reply is still outstanding. After
    // runUntilIdle the poster would be back in state 2.
    EXPECT_EQ(poster->displayState(), 1) << "spinner while the address is fetched";
    EXPECT_FALSE(player->showsPlaybackControls());
    runUntilIdle();
    ASSERT_TRUE(page->player());
    EXPECT_EQ(player->player(), page->player());
    // The address is put together from the server setting and a language in the manifest, here
    // "en".
    EXPECT_EQ(page->player()->currentItem()->asset()->URL().absoluteString(), kServer + "/onboarding/en/stream.m3u8");
    EXPECT_TRUE(player->isFullScreen());
    EXPECT_EQ(page->player()->rate(), 1.0f) << "played once in full screen";
    EXPECT_EQ(poster->displayState(), 2);
    EXPECT_TRUE(player->showsPlaybackControls());
    EXPECT_EQ(poster->alpha(), 0.0);

    // The argument marks the swipe out of full screen as cancelled, so neither full screen nor the
    // player may be given up.
    player->_endFullScreenInteractively(true);
    runUntilIdle();
    EXPECT_TRUE(player->isFullScreen()) << "a cancelled swipe stays";
    EXPECT_TRUE(page->player());

    // The notification names the item that ended. It is posted while the page still holds its
    // player, since leaving full screen drops the player and its item with it.
    KQNotificationCenter::defaultCenter().postNotificationName(MDPlayerItemDidPlayToEndTimeNotification, page->player()->currentItem().get());
    runUntilIdle();
    EXPECT_FALSE(player->isFullScreen()) << "the end of the video leaves full screen";
    EXPECT_EQ(poster->alpha(), 1.0);
    EXPECT_FALSE(page->player());
    // Both the page and the embedded player controller have to drop the video. A reference left in
    // either one would keep it alive.
    EXPECT_FALSE(player->player()) << "the video is let go";
    EXPECT_FALSE(player->lazyPlayButton()->isHidden()) << "it can be played again";
}

TEST_F(QVPathmateWelcomeVideoTest, NoAddressLeavesThePosterIdleAGonePageIsNotKeptAndAFailedFullScreenIsLoggedAndNotPlayed) {
    {
        auto page = showWelcome();
        page->playButtonTapped();  // nothing is served: the fetch fails
        runUntilIdle();
        EXPECT_EQ(page->videoPosterImageView()->displayState(), 2);
        EXPECT_FALSE(page->player());
        EXPECT_FALSE(page->videoPlayerViewController()->isFullScreen());
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
    // Registered only after the failed fetch above. The two cases below need the address to
    // arrive.
    serveManifest();
    {
        std::weak_ptr<QVPathmateFlowOnboardingViewController> gone;
        {
            auto page = QVPathmateFlowOnboardingViewController::initWithProfile(profile);
            page->view();
            page->playButtonTapped();
            // The weak pointer does not keep the page alive. The inner scope ends before pending
            // work runs, so the reply comes back when the page's last owner here is gone.
            gone = page;
        }
        runUntilIdle();
        EXPECT_TRUE(gone.expired()) << "the fetch does not keep the page";
        EXPECT_EQ(MDPlayerTesting::livePlayerCount(), 0u) << "an address for a page that is gone makes no player";
    }
    // Capturing starts before the tap so that the failure message is caught.
    KQLogCapture log;
    auto page = QVPathmateFlowOnboardingViewController::initWithProfile(profile);
    page->view();  // loaded but in no window: full screen cannot be entered
    page->playButtonTapped();
    runUntilIdle();
    // The player exists because the address was fetched. Only entering full screen failed, so a
    // rate of 0 shows that playback waits for full screen to succeed.
    ASSERT_TRUE(page->player());
    EXPECT_FALSE(page->videoPlayerViewController()->isFullScreen());
    EXPECT_EQ(page->player()->rate(), 0.0f);
    // Matches the message up to the error text, which is left open.
    EXPECT_TRUE(log.contains("Onboarding video failed to enter fullscreen with error: "));
}

}  // namespace
