// The add-data page base over a small test form: rows mapped to items,
// Add disabled at once, the out-of-range alert, the dismissal after a save
// and the form kept open after a failed one, the default editing item and
// the metadata and initialisers of the base.

#include <gtest/gtest.h>

#include <functional>

#include "health/QVProfile.h"
#include "health/ViewControllers/AddData/QVAddDataViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/core/KQAbstractMethod.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

namespace {

// Drives the add-data page through a subclass whose sections, validation answer and objects are
// plain fields, so a test changes the page's input by assignment. A form goes into a navigation
// controller on the fixture's presenter; a tap on Add then runs validation, an alert if the answer
// is negative, and the save of the generated objects. Results are read from the presenter, from
// the form's own alert and from the store's object count. The queue has to run until idle after a
// tap that saves, because the dismissal comes later on the main queue. A second subclass overrides
// nothing, which exposes the base's own defaults.
class TestForm : public QVAddDataViewController {
public:
    std::vector<std::vector<QVAddDataManualEntryItemRef>> sections;
    QVAddDataManualEntryItemRef editingItem;
    int validations = 0;
    std::optional<ValidationCompletion> heldValidation;  // answered by the test when set to hold
    bool holdValidation = false;
    bool valid = true;
    std::optional<std::string> message;
    std::vector<XJObjectRef> objects;

    // The object is already held by a shared_ptr when the initialiser runs on it; the constructor
    // alone does not give a usable form. The unit controller comes from the same profile, so both
    // agree on units.
    static std::shared_ptr<TestForm> make(const XJDisplayTypeRef& type, const std::shared_ptr<QVProfile>& profile) {
        auto form = std::shared_ptr<TestForm>(new TestForm());
        form->_initWithDisplayTypeProfileUnitControllerInitialStartDate(type, profile, profile->unitController(), KQDate::now());
        return form;
    }
    int64_t numberOfSections() override { return int64_t(sections.size()); }
    // The checked at() throws for a section outside the vector, and a negative index becomes a
    // huge size_t, so it throws too instead of reading stray memory.
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t s) override { return sections.at(size_t(s)); }
    QVAddDataManualEntryItemRef defaultEditingItem() override { return editingItem; }
    // Answers before returning unless holdValidation is set. The fields valid and message are read
    // at the time of the call, so a test can change them between two taps. A held completion is
    // moved out, and a second held call would replace the first.
    void validateDataWithCompletion(ValidationCompletion completion) override {
        ++validations;
        if (holdValidation)
            heldValidation = std::move(completion);
        else
            completion(valid, message);
    }
    std::vector<XJObjectRef> generateXJObjects() override { return objects; }
};

class Bare : public QVAddDataViewController {
public:
    // Passes no display type and no start date, since the tests of this form only call hooks and
    // never load its view.
    static std::shared_ptr<Bare> make(const std::shared_ptr<QVProfile>& profile) {
        auto form = std::shared_ptr<Bare>(new Bare());
        form->_initWithDisplayTypeProfileUnitControllerInitialStartDate(nullptr, profile, profile->unitController(), std::nullopt);
        return form;
    }
};

// The top of the activity chain the forms report under.
class Root : public UXViewController, public QVUserActivityResponder {
public:
    void applyChangeActivity(const KQDictionary&) override {}
    // Null ends the chain here: no further responder takes the transition.
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override { return nullptr; }
};

class QVAddDataViewControllerTest : public KQTestEnvironment {
protected:
    // The profile is a member initialiser, so it exists before this runs. The root has to be set
    // before a test presents a form that reports activity.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        profile->userActivityManager()->setRootViewController(std::make_shared<Root>());
    }
    // Members initialise in declaration order, and the profile is built from the store, so the
    // store must stay above it.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    XJDisplayTypeRef heartRate = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(6);
    // Its presentedViewController tells the tests whether the form is open: set while it shows,
    // null once it has been dismissed.
    std::shared_ptr<UXViewController> presenter = UXViewController::init();

    // Makes a new item on each call, so two results never compare equal and the mapping checks can
    // tell them apart.
    static QVAddDataManualEntryItemRef number() {
        return QVAddDataManualEntryItem::numericItemWithManualEntryTypeNumberFormatter(QVManualDataEntryTypeInteger, XJIntegerFormatter());
    }
    // A form of [two-part date and time, number] and a section whose item has no rows, presented in a navigation controller.
    std::shared_ptr<TestForm> presentedForm() {
        // Sections are filled before the form is presented, so the items are there when the view
        // loads. The editing item stays null, so no row has been chosen for editing yet.
        auto form = TestForm::make(heartRate, profile);
        form->sections = {{QVAddDataManualEntryItem::twoPartDateTimeItemWithMaximumDate(std::nullopt), number()},
                          {QVAddDataManualEntryItem::multiSelectItemWithEntriesSelectedIndex({}, 0)}};
        presenter->presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(form), false, nullptr);
        form->loadViewIfNeeded();
        runUntilIdle();
        return form;
    }
    // The form presents the alert itself, while the presenter holds the form's navigation
    // controller; asking the presenter would find the wrong object. Tests assert the result before
    // using it.
    std::shared_ptr<UXAlertController> alertOf(TestForm& form) { return kq::as<UXAlertController>(form.presentedViewController()); }
};

TEST_F(QVAddDataViewControllerTest, RowsMapContiguouslyToTheirItemsAndAnItemWithoutRowsStillMakesItsSection) {
    auto form = presentedForm();
    auto& table = *form->tableView();
    EXPECT_EQ(form->navigationItem()->title(), heartRate->displayName());
    ASSERT_EQ(table.numberOfSections(), 2);
    // Two rows from the date and time item plus one from the number make three, so row 2 is the
    // first that belongs to the second item.
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(table.numberOfRowsInSection(1), 0);
    // A reference into sections[0], valid only until that vector is replaced further down; don't
    // read it after that.
    const auto& first = form->sections[0][0];
    EXPECT_EQ(form->_manualEntryItemAtIndexPath({0, 0}), first);
    EXPECT_EQ(form->_manualEntryItemAtIndexPath({0, 1}), first);
    EXPECT_EQ(form->_manualEntryItemAtIndexPath({0, 2}), form->sections[0][1]);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1}), first->tableViewCells()[1]) << "the items' own cells, never others";

    // Rebuilt without a reload: the table is not told, the map is already new.
    table.clearUpdates();
    // One single-row item replaces three rows, so {0, 0} has to give the new item and {0, 1} has
    // to give none.
    form->sections[0] = {number()};
    form->reloadManualEntryItemsAndReloadTableView(false);
    EXPECT_TRUE(table.updates().empty());
    EXPECT_EQ(form->_manualEntryItemAtIndexPath({0, 0}), form->sections[0][0]);
    EXPECT_FALSE(form->_manualEntryItemAtIndexPath({0, 1}));
    // Without the argument the table is told as well, which shows as exactly one recorded update.
    form->reloadManualEntryItems();
    EXPECT_EQ(table.updates().size(), 1u);

    // A tap goes to the row's item: an entry row begins editing.
    UXTestDriver::selectRow(table, {0, 0});
    EXPECT_TRUE(kq::as<QVManualDataEntryTableViewCell>(form->sections[0][0]->tableViewCells()[0])->valueField()->isEditing());
}

TEST_F(QVAddDataViewControllerTest, AddIsDisabledAtOnceSoADoubleTapValidatesOnce) {
    auto form = presentedForm();
    // The held completion is never answered, so the page stays between tap and answer for the rest
    // of the test. An immediate answer would move on before the second tap could be tried.
    form->holdValidation = true;
    EXPECT_TRUE(form->savingEnabled());
    EXPECT_TRUE(form->addButton()->_tap());
    EXPECT_FALSE(form->savingEnabled());
    EXPECT_FALSE(form->addButton()->_tap()) << "disabled";
    EXPECT_EQ(form->validations, 1);

    // Cancel and Add are plain buttons; Add's title is the bold system font of 17 points.
    EXPECT_EQ(form->cancelButton()->style(), UXBarButtonItemStyle::Plain);
    EXPECT_EQ(form->addButton()->style(), UXBarButtonItemStyle::Plain);
    ASSERT_TRUE(form->addButton()->normalTitleFont());
    EXPECT_EQ(form->addButton()->normalTitleFont()->pointSize(), 17);
    EXPECT_EQ(form->addButton()->normalTitleFont()->weight(), UXFontWeight::Bold);
}

TEST_F(QVAddDataViewControllerTest, OutOfRangeValuesAskFirstConfirmSavesAnywayAndCancelReturnsToTheForm) {
    auto form = presentedForm();
    // A negative answer leads to the question instead of the save, and the message becomes the
    // alert's text.
    form->valid = false;
    form->message = "250 BPM";
    form->objects = {QVTestHeartRate(250, KQDate::now())};
    form->addButton()->_tap();
    auto alert = alertOf(*form);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Unusual Value");
    EXPECT_EQ(alert->message(), "250 BPM");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Save");
    EXPECT_EQ(alert->actions()[1]->style(), UXAlertActionStyle::Cancel);
    alert->_tapActionTitled("Cancel");
    runUntilIdle();
    EXPECT_TRUE(form->savingEnabled());
    EXPECT_TRUE(presenter->presentedViewController()) << "still open";

    // valid is still false, so the second tap asks again, this time without a message.
    form->message.reset();
    form->addButton()->_tap();
    // Fetched again because the variable still holds the alert that Cancel closed.
    alert = alertOf(*form);
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->message()) << "the title alone";
    alert->_tapActionTitled("Save");
    runUntilIdle();
    EXPECT_FALSE(presenter->presentedViewController()) << "saved, then dismissed on the main queue";
    // One object after two rounds: the cancelled round stored nothing and the confirmed one stored
    // the value once.
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 1u);
}

TEST_F(QVAddDataViewControllerTest, AFailedSaveLogsKeepsTheFormOpenWithAddEnabledAndSaysSo) {
    KQLogCapture capture;
    auto form = presentedForm();
    form->objects = {QVTestHeartRate(70, KQDate::now())};
    // Fails the next save only, which is why the second tap can succeed without any reset.
    // Validation is left positive, so the alert below can only come from the failed save.
    XJHealthStoreTesting::failNext(XJStoreCall::Save, KQError::errorWithDomain("test", 7));
    form->addButton()->_tap();
    runUntilIdle();
    EXPECT_TRUE(presenter->presentedViewController()) << "what was entered is not lost";
    EXPECT_TRUE(form->savingEnabled());
    auto alert = alertOf(*form);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "The Data Could Not Be Saved");
    bool logged = false;
    // Searches the whole line, not just its start, because other text stands before the colon.
    for (const auto& line : capture.lines()) logged |= line.fullText.find(": Error saving XJObjects: ") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 0u);
    // Closes the alert before Add is tapped again, so the second round starts from the form alone.
    alert->_tapActionTitled("OK");
    form->addButton()->_tap();
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 1u) << "the second try saves";
    EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(QVAddDataViewControllerTest, TheDefaultItemEditsOnAppearingAndDisappearingEndsEditing) {
    auto form = presentedForm();
    // Set after loading, since the page asks for the default item when it appears. The appearance
    // methods are called directly to fix that moment.
    form->editingItem = form->sections[0][1];
    auto field = kq::as<QVManualDataEntryTableViewCell>(form->editingItem->tableViewCells()[0])->valueField();
    form->viewDidAppear(false);
    EXPECT_TRUE(field->isEditing());
    form->viewWillDisappear(false);
    EXPECT_FALSE(field->isEditing());
}

TEST_F(QVAddDataViewControllerTest, ATextSizeChangeReachesTheRowsOfAnOpenForm) {
    auto form = presentedForm();
    auto row = kq::as<QVManualDataEntryTableViewCell>(form->sections[0][1]->tableViewCells()[0]);
    // A copy rather than a reference, so the old category survives the change and can be put back.
    // Restoring it also checks the way back to the regular arrangement.
    const std::string regular = UXApplication::sharedApplication()->preferredContentSizeCategory();
    EXPECT_FALSE(row->usesLargeTextArrangement());
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    runUntilIdle();
    EXPECT_TRUE(row->usesLargeTextArrangement());
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(regular);
    runUntilIdle();
    EXPECT_FALSE(row->usesLargeTextArrangement());
}

TEST_F(QVAddDataViewControllerTest, MetadataHooksAndInitialisersOfTheBase) {
    auto form = TestForm::make(heartRate, profile);
    EXPECT_EQ(form->defaultMetadata(), (KQDictionary{{KQValue(XJMetadataKeyWasUserEntered), KQValue(true)}}));
    auto bare = Bare::make(profile);
    // Returns the exception's name and reason, or two empty strings when nothing is thrown, so a
    // hook that stops raising fails the name check below.
    const auto raised = [](const std::function<void()>& call) -> std::pair<std::string, std::string> {
        try {
            call();
        } catch (const KQException& e) {
            return {e.name(), e.reason()};
        }
        return {};
    };
    for (const auto& [selector, call] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"manualEntryItemsForSection:", [&] { bare->manualEntryItemsForSection(0); }}, {"generateXJObjects", [&] { bare->generateXJObjects(); }}}) {
        const auto [name, reason] = raised(call);
        EXPECT_EQ(name, KQAbstractMethodException) << selector;
        // Only the end of the reason is compared; the part before the selector is left open.
        EXPECT_TRUE(reason.ends_with(" " + selector + "] must be overridden by a subclass")) << reason;
    }
    bool valid = false;
    // The flag starts false and becomes true only for a positive answer without a message, so a
    // completion that is not called before the check also fails.
    bare->validateDataWithCompletion([&](bool v, std::optional<std::string> m) { valid = v && !m; });
    EXPECT_TRUE(valid);
    struct Case {
        const char* reason;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"The -initWithStyle: method is not available on QVAddDataViewController",
         [] { QVAddDataViewController::initWithStyle(UXTableViewStyle::Grouped); }},
        {"The -initWithLayoutName:bundle: method is not available on QVAddDataViewController",
         [] { QVAddDataViewController::initWithLayoutNameBundle(std::nullopt, nullptr); }},
    };
    for (const auto& c : cases) {
        try {
            c.make();
            // Without this line an initialiser that returned normally would pass unnoticed,
            // because the checks sit in the catch block.
            ADD_FAILURE() << "no exception";
        } catch (const KQException& e) {
            EXPECT_EQ(std::string(e.name()), KQInvalidArgumentException);
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
}

}  // namespace
