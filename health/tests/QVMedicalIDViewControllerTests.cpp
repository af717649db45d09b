// The Medical ID tab over the store's and the contacts' test faces: loading
// shows nothing, the call-to-action page and organ donation by availability,
// registrant and demo mode, create then cancel or an outside dismissal, save
// and delete, the change notification, and the viewer pushed once.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/MedicalID/QVMedicalIDViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

namespace {

namespace T = XJHealthStoreTesting;
using Screen = QVMedicalIDViewController;
using Donation = XJOrganDonationConnectionManager;

// Each test gets its own profile, built over a fresh health store, and its own window. The screen
// sits at the root of a navigation controller, so a viewer pushed over it shows up as a second
// entry in viewControllers(). Fetches and presentations finish inside runUntilIdle(); what a test
// checks before that call is the state in between.
class QVMedicalIDViewControllerTest : public KQTestEnvironment {
protected:
    // The me contact and the stored registrant are set through static calls, not on the profile,
    // so a value from another test could outlive its fixture. Both are cleared before any screen
    // is built.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        PCContactStoreTesting::setMeContact(std::nullopt);
        profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
        Donation::setStoredRegistrant(std::nullopt);
    }
    // Returns before the first fetch is answered, so a caller can still look at the loading state.
    // Calling it again replaces the navigation controller and the window's root, which gives the
    // organ donation test a new screen for each case.
    std::shared_ptr<Screen> show() {
        auto screen = Screen::initWithProfile(profile);
        navigation = XJNavigationController::initWithRootViewController(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        return screen;
    }
    int64_t sections(Screen& s) { return s.numberOfSectionsInTableView(*s.tableView()); }
    // Null when no editor is held, so callers assert on the result before using it.
    std::shared_ptr<XJMedicalIDViewController> editorPage(Screen& s) {
        auto editor = s.medicalIDEditor();
        return editor ? std::dynamic_pointer_cast<XJMedicalIDViewController>(editor->viewControllers().front()) : nullptr;
    }
    // Waits until idle after the write, so a screen already on show has also worked off the change
    // notification when this returns.
    void storeMedicalID(const std::string& name) {
        auto data = _XJMedicalIDData::init();
        data->name = name;
        XJUpdateMedicalIDData(profile->healthStore(), data, nullptr);
        runUntilIdle();
    }
    // The callback writes into a local by reference, so the wait has to come before the return.
    // The result stays null when the store holds no card.
    XJMedicalIDDataRef stored() {
        XJMedicalIDDataRef found;
        XJFetchMedicalIDData(profile->healthStore(), [&](XJMedicalIDDataRef data, KQErrorRef) { found = data; });
        runUntilIdle();
        return found;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so callers still check
    // for the editor or the new card afterwards. The final wait also delivers a fetch that was
    // pending before the tap.
    void tapCreate(Screen& s) {
        auto cell = kq::as<XJMedicalIDCallToActionTableViewCell>(s.tableViewCellForRowAtIndexPath(*s.tableView(), {0, 0}));
        ASSERT_TRUE(cell);
        cell->actionButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        runUntilIdle();
    }

    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    std::shared_ptr<XJNavigationController> navigation;
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

TEST_F(QVMedicalIDViewControllerTest, NoMedicalIDShowsTheCallToActionAndCreateThenCancelDropsTheNewCard) {
    auto card = PCMutableContact::initWithIdentifier("me");
    card->setGivenName("Ada");
    card->setFamilyName("Lovelace");
    PCContactStoreTesting::seedContacts({card});
    PCContactStoreTesting::setMeContact("me");
    // The new card is filled from two places: the name from the me contact, the birth date and
    // blood type from the store's characteristics. All are seeded before the tap that creates the
    // card.
    T::setCharacteristics({.dateOfBirth = XJDateComponents{1970, 3, 3}, .bloodType = 5});

    auto screen = show();
    EXPECT_EQ(sections(*screen), 0) << "no sections while loading";
    runUntilIdle();
    EXPECT_EQ(sections(*screen), 1);
    EXPECT_EQ(screen->medicalIDData(), nullptr);
    {
        // The text, then the button under it starting where the text starts.
        auto call = kq::as<XJMedicalIDCallToActionTableViewCell>(screen->tableViewCellForRowAtIndexPath(*screen->tableView(), {0, 0}));
        ASSERT_TRUE(call);
        // The cell comes straight from the data source method, so the test gives it a frame and
        // lays it out itself; without that the positions compared below would mean nothing.
        call->setFrame({0, 0, 375, 240});
        call->layoutIfNeeded();
        const GRRect text = call->textLabel()->frame(), button = call->actionButton()->frame();
        EXPECT_GE(button.minY(), text.maxY()) << "below the text, not over it";
        EXPECT_EQ(button.minX(), text.minX());
        EXPECT_LE(button.maxY(), 240);
    }

    tapCreate(*screen);
    EXPECT_TRUE(screen->medicalIDIsNew());
    // The page is fetched from the editor before any check, since every expectation below reads
    // through it.
    auto page = editorPage(*screen);
    ASSERT_TRUE(page);
    EXPECT_EQ(screen->presentedViewController(), screen->medicalIDEditor());
    EXPECT_TRUE(page->inEditMode());
    EXPECT_FALSE(page->inBuddy());
    EXPECT_TRUE(page->organDonationSignupAvailable());
    EXPECT_FALSE(page->showsDeleteButton()) << "a new card";
    EXPECT_EQ(page->healthStore(), profile->healthStore());
    ASSERT_TRUE(page->medicalID());
    // Given and family name are joined with a space: "Ada" and "Lovelace" become "Ada Lovelace".
    EXPECT_EQ(page->medicalID()->name, "Ada Lovelace");
    EXPECT_EQ(page->medicalID()->birthdate, (XJDateComponents{1970, 3, 3}));
    EXPECT_EQ(page->medicalID()->bloodType, 5);

    // Cancelling has to clear the card, the new flag and the editor together, and leave the store
    // empty: the new card existed only in memory.
    page->_userCancel();
    runUntilIdle();
    EXPECT_EQ(screen->medicalIDData(), nullptr);
    EXPECT_FALSE(screen->medicalIDIsNew());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(screen->medicalIDEditor(), nullptr);
    EXPECT_EQ(stored(), nullptr);
}

TEST_F(QVMedicalIDViewControllerTest, TheCallToActionPageIsPortraitOnlyAndDrawsNoSeparators) {
    auto screen = show();
    runUntilIdle();
    // The navigation controller is asked, not the screen, so the check covers the answer of the
    // container that the window holds.
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(navigation), UXInterfaceOrientationMask::Portrait);
    EXPECT_EQ(screen->tableView()->metrics().separatorStyle, 0);
}

TEST_F(QVMedicalIDViewControllerTest, AFetchThatFindsNoCardKeepsTheOneBeingCreated) {
    auto screen = show();
    // The card is created while the fetch is pending, and the wait inside tapCreate then delivers
    // the empty answer. That answer must end the loading state without replacing the card, or the
    // editor would be working on a card the screen no longer holds.
    tapCreate(*screen);  // before the first fetch has answered
    EXPECT_FALSE(screen->loadingMedicalID());
    ASSERT_TRUE(screen->medicalIDData()) << "the new card survives the empty answer";
    EXPECT_TRUE(screen->medicalIDIsNew());
    EXPECT_EQ(screen->presentedViewController(), screen->medicalIDEditor());
    // Compares references, not fields: editor and screen share one card.
    EXPECT_EQ(editorPage(*screen)->medicalID(), screen->medicalIDData());
}

TEST_F(QVMedicalIDViewControllerTest, AnEditorThatLeavesWithoutACallbackDropsTheNewCard) {
    auto screen = show();
    runUntilIdle();
    tapCreate(*screen);
    ASSERT_TRUE(screen->medicalIDEditor());
    // Gone from outside: the screen, covered by the full-screen editor, comes into sight again.
    screen->dismissViewControllerAnimatedCompletion(false, nullptr);
    // No cancel or save callback arrives on this path, so the screen must clear its editor, its
    // card and the new flag when it appears again.
    runUntilIdle();
    EXPECT_EQ(screen->medicalIDEditor(), nullptr);
    EXPECT_EQ(screen->medicalIDData(), nullptr);
    EXPECT_FALSE(screen->medicalIDIsNew());
}

TEST_F(QVMedicalIDViewControllerTest, SaveShowsTheViewerOnceAndDeleteReturnsToTheCallToAction) {
    auto screen = show();
    runUntilIdle();
    tapCreate(*screen);
    auto page = editorPage(*screen);
    ASSERT_TRUE(page);
    // The note is written into the card the page holds, and _userSave then stores that card.
    page->medicalID()->medicalNotes = "Asthma";
    ASSERT_TRUE(page->_userSave());
    runUntilIdle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->medicalNotes, "Asthma");
    // Nothing here asks for the viewer. The save changes the store, the change triggers a reload,
    // and the reload pushes the viewer.
    auto viewer = screen->currentMedicalIDViewController();
    ASSERT_TRUE(viewer) << "the change notification reloads and shows the viewer";
    // Two entries: the screen itself and one viewer.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_FALSE(viewer->inEditMode());
    EXPECT_TRUE(viewer->allowsEditing());
    EXPECT_TRUE(viewer->showsHints());
    EXPECT_TRUE(viewer->showsDeleteButton());
    EXPECT_EQ(viewer->title(), screen->navigationItem()->title());
    EXPECT_FALSE(screen->medicalIDIsNew());
    EXPECT_FALSE(screen->shouldReloadMedicalIDData()) << "cleared once the reload is done";

    // Deleting takes the same route back: the reload finds no card, so the viewer leaves the stack
    // and the one call-to-action section returns.
    EXPECT_TRUE(viewer->_userDelete());
    runUntilIdle();
    EXPECT_EQ(stored(), nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back to the call-to-action page";
    EXPECT_EQ(sections(*screen), 1);
}

TEST_F(QVMedicalIDViewControllerTest, AChangeElsewhereReloadsEvenWithDataHeld) {
    storeMedicalID("Ada");
    auto screen = show();
    runUntilIdle();
    ASSERT_TRUE(screen->medicalIDData());
    EXPECT_EQ(screen->medicalIDData()->name, "Ada");
    // The screen already holds a card, so this second write proves that a change forces a new
    // fetch. The stack stays at two entries because the viewer already there is kept.
    storeMedicalID("Grace");
    EXPECT_EQ(screen->medicalIDData()->name, "Grace");
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the viewer is not pushed again";

    // Without a change, an appearance does not fetch again.
    screen->viewWillAppear(false);
    // Checked without running the queue, since a fetch started by the appearance would still be
    // pending here and show as loading.
    EXPECT_FALSE(screen->loadingMedicalID());
}

TEST_F(QVMedicalIDViewControllerTest, OrganDonationSectionsByAvailabilityRegistrantAndDemoMode) {
    // Makes the second section appear; its rows are read at section index 1 below.
    Donation::_setAvailable(true);
    struct Case {
        const char* name;
        bool registrant, demo;
        int64_t rows;
    } cases[] = {{"neither", false, false, 1}, {"registrant", true, false, 2}, {"demo", false, true, 2}};
    // A registrant or demo mode each give two rows, and neither gives one. The bar button follows
    // the registrant alone, so the demo case has two rows and no button.
    for (const auto& c : cases) {
        Donation::setStoredRegistrant(c.registrant ? std::optional<XJOrganDonationRegistrant>({"Ada", "Lovelace"}) : std::nullopt);
        KQDeviceTesting::setAnswer("StoreDemoMode", c.demo ? KQValue(true) : KQValue());
        auto screen = show();
        runUntilIdle();
        // Asserted, not expected, because the next lines read section 1 and need it to exist.
        ASSERT_EQ(sections(*screen), 2) << c.name;
        EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*screen->tableView(), 1), c.rows) << c.name;
        EXPECT_EQ(bool(screen->navigationItem()->rightBarButtonItem()), c.registrant) << c.name;
        if (c.rows == 2) {
            auto review = kq::as<XJIDRegisteredReviewCell>(screen->tableViewCellForRowAtIndexPath(*screen->tableView(), {1, 0}));
            ASSERT_TRUE(review) << c.name;
            EXPECT_EQ(review->sectionLocation(), 2);
            EXPECT_EQ(review->separatorStyle(), 1);
            EXPECT_TRUE(kq::as<XJOrganDonationRegisteredTableViewCell>(screen->tableViewCellForRowAtIndexPath(*screen->tableView(), {1, 1})));
        }
    }
    // The last case left demo mode on, under which row 0 of this section is the review cell. It
    // has to be off again for the sign-up cell to be there.
    KQDeviceTesting::setAnswer("StoreDemoMode", KQValue());
    Donation::setStoredRegistrant(std::nullopt);

    auto screen = show();
    runUntilIdle();
    auto signUp = kq::as<XJOrganDonationCallToActionTableViewCell>(screen->tableViewCellForRowAtIndexPath(*screen->tableView(), {1, 0}));
    ASSERT_TRUE(signUp);
    signUp->actionButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    auto presented = std::dynamic_pointer_cast<XJNavigationController>(screen->presentedViewController());
    ASSERT_TRUE(presented);
    auto registerPage = std::dynamic_pointer_cast<XJOrganDonationRegisterViewController>(presented->viewControllers().front());
    ASSERT_TRUE(registerPage);
    // Registering must store the registrant, dismiss the page and bring the same screen from one
    // row to two, without a new show().
    registerPage->_userRegister({"Ada", "Lovelace"});
    runUntilIdle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(Donation::storedRegistrant());
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*screen->tableView(), 1), 2);
}

TEST_F(QVMedicalIDViewControllerTest, TheViewerIsPushedOnceAfterARunningTransition) {
    storeMedicalID("Ada");
    auto screen = show();
    // A push under way when the data arrives: the viewer waits for its end.
    navigation->pushViewControllerAnimated(UXViewController::init(), true);
    ASSERT_TRUE(navigation->transitionCoordinator());
    screen->_handleFetchedMedicalIDData(stored());
    // Asks for the viewer again after the data has been handled; the two requests must still end
    // in one push.
    screen->_showMedicalIDView();
    runUntilIdle();
    int viewers = 0;
    // Counts through the whole stack by adding 1 for each viewer, because a second viewer lying
    // under the top one would not be seen by looking at the top alone.
    for (const auto& c : navigation->viewControllers()) viewers += bool(std::dynamic_pointer_cast<XJMedicalIDViewController>(c));
    EXPECT_EQ(viewers, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<XJMedicalIDViewController>(navigation->topViewController())) << "after the running push";
}

}  // namespace
