// The sharing set-up page: its layout values per screen, phases and their
// texts, the cross-fade, where the button, link and description sit, what
// a tap reports, the button's highlight and what every appearance does.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendsSetupViewController.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/media/MDAudioSession.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Writes down each callback in the order it arrives, so a test can compare the whole exchange with
// one list. The transition member is the answer given to the page, and a test may change it
// between taps.
struct SetupDelegate : QYFriendsSetupViewControllerDelegate {
    bool transition = true;
    std::vector<std::string> calls;
    bool friendsSetupViewControllerShouldTransitionToCirrockSignInPhase(QYFriendsSetupViewController&) override {
        // The question is recorded before it is answered, so its place after "completed 0" can be
        // checked.
        calls.push_back("should transition");
        return transition;
    }
    void friendsSetupViewControllerDidCompletePhase(QYFriendsSetupViewController&, QYFriendsSetupPhase phase) override {
        // The phase is written as its number: 0 for the introduction, 1 for the sign-in and 2 for
        // the watch upgrade.
        calls.push_back("completed " + std::to_string(phase));
    }
    void friendsSetupViewControllerDidCompleteSetup(QYFriendsSetupViewController&) override { calls.push_back("set up"); }
};

// A description far longer than the room above the privacy link.
std::string longDescription() {
    std::string text;
    // 200 times five characters gives 1000, trailing space included. The tests compare label text
    // with this same function, so the space does no harm.
    for (int i = 0; i < 200; ++i) text += "word ";
    return text;
}

class FriendsSetupTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        // The base class goes first because the bundle is installed with the environment's root().
        KQTestEnvironment::SetUp();
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", strings}}));
    }
    void TearDown() override {
        // The main bundle is global, so it is cleared before the environment goes and does not
        // leak into the next test.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    // The page in a navigation controller in the first tab, on screen.
    std::shared_ptr<QYFriendsSetupViewController> showPage() {
        auto page = QYFriendsSetupViewController::init();
        // The delegate is in place before the page reaches the screen, so no callback can be
        // missed.
        page->setDelegate(delegate);
        tabs->setViewControllers({UXNavigationController::initWithRootViewController(page)});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        // Layout is forced here so that callers can read frames as soon as the function returns.
        UXTestDriver::layout(*window);
        return page;
    }
    static size_t crossFades() {
        size_t count = 0;
        // A cross-fade is recognised by its duration alone. Comparing doubles with == works
        // because the recorded value is expected to be the very same constant, but another
        // animation of equal length would be counted too.
        for (const auto& r : UXAnimationTesting::records()) count += r.duration == QYFriendsSetupViewController::kCrossFadeDuration;
        return count;
    }
    // These are the texts the tests expect to read on the page. The user name replaces %@ in the
    // restricted wording, and the variant without a user name has no placeholder to fill.
    KQDictionary strings{{"SHARING_SETUP_CIRROCK_DESCRIPTION", "Sign in to share."},
                         {"SHARING_SETUP_CIRROCK_DESCRIPTION_RESTRICTED", "Managed by %@."},
                         {"SHARING_SETUP_CIRROCK_DESCRIPTION_RESTRICTED_NO_USERNAME", "Managed."},
                         {"SHARING_SETUP_UPGRADE_WATCH_DESCRIPTION", "Upgrade your watch."},
                         {"SHARING_SETUP_UPGRADE_WATCH_BUTTON_TITLE", "Update Watch"},
                         {"SHARING_SETUP_PRIMARY_DESCRIPTION", longDescription()}};
    // The fixture holds the delegate for the whole test, so its calls can be read and cleared
    // between taps.
    std::shared_ptr<SetupDelegate> delegate = std::make_shared<SetupDelegate>();
    std::shared_ptr<UXTabBarController> tabs = UXTabBarController::init();
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

TEST_F(FriendsSetupTest, LayoutValuesFollowTheReferenceHeight) {
    struct Case { double height; QYFriendsSetupLayout layout; };
    // The heights probe the edges of the table. 568 and 666.5 give the same values, 667 already
    // gives the next set, and 736 differs from 667 only in the first and last value.
    for (const auto& c : {Case{568, {114.0, 128.25, 152.25, 33.0, 28.0, 14.0}}, Case{666.5, {114.0, 128.25, 152.25, 33.0, 28.0, 14.0}},
                          Case{667, {153.5, 171.0, 203.0, 48.0, 32.0, 27.0}}, Case{736, {171.0, 171.0, 203.0, 48.0, 32.0, 37.0}}}) {
        const auto l = QYFriendsSetupLayout::layoutForReferenceHeight(c.height);
        // The fields are compared one by one, so a failure names the value that is off as well as
        // the height.
        EXPECT_EQ(l.chasingTheSausageCenterY, c.layout.chasingTheSausageCenterY) << c.height;
        EXPECT_EQ(l.chasingTheSausageWidth, c.layout.chasingTheSausageWidth) << c.height;
        EXPECT_EQ(l.chasingTheSausageHeight, c.layout.chasingTheSausageHeight) << c.height;
        EXPECT_EQ(l.titleLeadingValue, c.layout.titleLeadingValue) << c.height;
        EXPECT_EQ(l.descriptionLeadingValue, c.layout.descriptionLeadingValue) << c.height;
        EXPECT_EQ(l.descriptionHorizontalInset, c.layout.descriptionHorizontalInset) << c.height;
    }
}

TEST_F(FriendsSetupTest, APhaseSetBeforeLoadShowsOnLoadAndLaterChangesCrossFade) {
    // The page is never put in a window here. Loading its view by hand is enough to reach the
    // labels and the button.
    auto page = QYFriendsSetupViewController::init();
    EXPECT_EQ(page->phase(), QYFriendsSetupPhaseIntroduction);
    // Animation is requested, but there is no view yet and so no old text to fade from. The count
    // of zero cross-fades below confirms that the request has no such effect.
    page->setPhaseAnimated(QYFriendsSetupPhaseUpgradeWatch, true);
    page->loadViewIfNeeded();
    EXPECT_EQ(page->currentDescriptionLabel()->text(), "Upgrade your watch.");
    EXPECT_EQ(page->nextButton()->titleForState(UXControlState::Normal), "Update Watch");
    EXPECT_EQ(page->currentDescriptionLabel()->alpha(), 1);
    // The second label exists already but stays out of the view until a change of phase needs it.
    EXPECT_EQ(page->nextDescriptionLabel()->superview(), nullptr);
    EXPECT_EQ(crossFades(), 0u);
    EXPECT_TRUE(page->navigationController() == nullptr);

    // The label is remembered by pointer to show that the page keeps two labels and swaps their
    // roles: the one shown now must be the spare one after the fade.
    auto before = page->currentDescriptionLabel();
    page->setPhaseAnimated(QYFriendsSetupPhaseIntroduction, true);
    EXPECT_EQ(crossFades(), 1u);
    // The fade has to finish before the labels are inspected, because the old one leaves the view
    // at its end.
    runUntilIdle();
    EXPECT_EQ(page->currentDescriptionLabel()->text(), longDescription());
    EXPECT_EQ(page->nextDescriptionLabel(), before);
    EXPECT_EQ(before->superview(), nullptr);
    EXPECT_EQ(page->currentDescriptionLabel()->superview(), page->view());
}

TEST_F(FriendsSetupTest, SignInWordingFollowsAManagedAccountAndItsUserName) {
    struct Case {
        std::optional<std::string> username;  // none: no account
        bool managed;
        std::string text;
    };
    // The rows cover no account, an ordinary account, a managed account with a user name and a
    // managed one whose name is empty. The first two must read the same.
    for (const auto& c : {Case{std::nullopt, false, "Sign in to share."}, Case{"ann@x.y", false, "Sign in to share."},
                          Case{"ann@x.y", true, "Managed by ann@x.y."}, Case{"", true, "Managed."}}) {
        // The default store outlives each round, so it is emptied first and holds at most one
        // account when the page looks at it.
        auto store = ATAccountStore::defaultStore();
        for (const auto& a : store->accounts()) store->removeAccount(a);
        if (c.username) {
            auto account = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, *c.username);
            account->setManagedAccount(c.managed);
            store->addAccount(account);
        }
        // Each row needs a new page, since the text is read right after loading and an earlier
        // page would have been loaded under the previous account.
        auto page = QYFriendsSetupViewController::init();
        page->setPhaseAnimated(QYFriendsSetupPhaseCirrockSignIn, false);
        page->loadViewIfNeeded();
        EXPECT_EQ(page->currentDescriptionLabel()->text(), c.text) << c.username.value_or("no account");
    }
    // The log is searched once after all the rows, so this shows that a managed account was
    // noticed, not which row noticed it.
    EXPECT_TRUE(log().containsLine("Orvane ID is a managed account, reverting to unsigned-in behavior"));
}

TEST_F(FriendsSetupTest, ButtonLinkAndVideoSitAboveTheTabBarAndTheDescriptionStopsAtTheLink) {
    auto page = showPage();
    // The vertical positions are measured from this edge in the page's coordinates. The lookup
    // result is dereferenced, so the page must already sit in the tab bar controller, as showPage
    // arranges.
    const double tabTop = UXTabBarFrameSeenFromController(*page)->minY();
    const GRRect button = page->nextButton()->frame();
    EXPECT_EQ(button.size, GRSize(277, 50));
    // The chain runs upwards. Were the tab bar to start at 618, the button would end at 574 and
    // begin at 524, and the link would end at 494.
    EXPECT_DOUBLE_EQ(button.maxY(), tabTop - 44);
    EXPECT_DOUBLE_EQ(button.midX(), page->view()->bounds().midX());
    const GRRect link = page->privacyLink()->view()->frame();
    EXPECT_DOUBLE_EQ(link.maxY(), button.minY() - 30);
    EXPECT_EQ(link.width(), page->view()->bounds().width());
    EXPECT_EQ(page->privacyLink()->bundleIdentifier(), "com.orvane.onboarding.activity");
    EXPECT_TRUE(page->privacyLink()->presentedViewControllerShouldUseDarkMode());

    const GRRect description = page->currentDescriptionLabel()->frame();
    EXPECT_GT(description.height(), 0);
    // The introduction text is far too long for its room, so this limit is really put to use. Half
    // a point is allowed for rounding.
    EXPECT_LE(description.maxY(), link.minY() + 0.5);
    // 27 is the horizontal inset for a reference height of 667, taken once on each side, so the
    // text is at least 54 points narrower than the page.
    EXPECT_LE(description.width(), page->view()->bounds().width() - 2 * 27);

    // Width 171, height 203 and centre 153.5 are the values of the 667 row in the layout test, so
    // this test counts on a screen of that class.
    EXPECT_EQ(page->chasingTheSausageLayer()->frame().size, GRSize(171, 203));
    EXPECT_DOUBLE_EQ(page->chasingTheSausageLayer()->frame().midY(), 153.5);
    // It comes first among the sublayers, ahead of those that belong to the labels, the button and
    // the link.
    EXPECT_EQ(page->view()->layer()->sublayers().front(), page->chasingTheSausageLayer());
    EXPECT_TRUE(page->navigationController()->isNavigationBarHidden());
}

TEST_F(FriendsSetupTest, TapReportsThePhaseAndOnlyTheIntroductionMovesOn) {
    auto page = showPage();
    page->nextButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // The page reports the finished phase first and then asks whether to go on. The delegate says
    // yes, which is why the phase checked next is the sign-in.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"completed 0", "should transition"}));
    EXPECT_EQ(page->phase(), QYFriendsSetupPhaseCirrockSignIn);
    EXPECT_EQ(crossFades(), 1u);

    delegate->calls.clear();
    page->nextButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // The tap before this left the page in the sign-in phase, so the test moves it on by hand.
    // Neither of these two taps asks the transition question.
    page->setPhaseAnimated(QYFriendsSetupPhaseUpgradeWatch, false);
    page->nextButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"completed 1", "completed 2"}));
    EXPECT_EQ(page->phase(), QYFriendsSetupPhaseUpgradeWatch);

    delegate->calls.clear();
    // With the transition refused, the introduction is the last step: the page reports that set-up
    // is complete and keeps its phase.
    delegate->transition = false;
    page->setPhaseAnimated(QYFriendsSetupPhaseIntroduction, false);
    page->nextButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"completed 0", "should transition", "set up"}));
    EXPECT_EQ(page->phase(), QYFriendsSetupPhaseIntroduction);
    // Lets work still queued by the taps and the fade finish before the fixture is torn down.
    runUntilIdle();
}

// The app builds its tabs, and so this page, before its window takes the app's tint.
TEST_F(FriendsSetupTest, TheButtonTakesTheTintTheWindowHasWhenThePageShows) {
    window->makeKeyAndVisible();
    auto page = QYFriendsSetupViewController::init();
    tabs->setViewControllers({UXNavigationController::initWithRootViewController(page)});
    // The view is loaded before the tint is set on purpose. A page that copied the tint while
    // loading would keep the earlier colour and fail at the end.
    page->loadViewIfNeeded();
    const auto tint = UXColor::colorWithRedGreenBlueAlpha(1.0, 19 / 255.0, 83 / 255.0, 1);
    window->setTintColor(tint);
    window->setRootViewController(tabs);
    UXTestDriver::layout(*window);
    EXPECT_EQ(page->nextButton()->backgroundColor(), tint);
}

TEST_F(FriendsSetupTest, HighlightDimsAtOnceAndRecoversOverAFifthOfASecond) {
    // The button stands alone without a page or a window, since its highlight depends on nothing
    // else.
    auto button = QYFriendsSetupButton::initWithFrame({});
    button->setHighlighted(true);
    EXPECT_DOUBLE_EQ(button->alpha(), 0.7);
    // Dimming leaves no animation record, so the press shows at once.
    EXPECT_TRUE(UXAnimationTesting::recordsChanging(*button, "alpha").empty());
    button->setHighlighted(false);
    auto records = UXAnimationTesting::recordsChanging(*button, "alpha");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].duration, 0.2);
    EXPECT_EQ(records[0].delay, 0);
    // Starting from the current state keeps a quick press and release from jumping to another
    // alpha first.
    EXPECT_EQ(records[0].options, UXViewAnimationOptions::BeginFromCurrentState);
    // The property already holds its final value although nothing has run the animation to its
    // end.
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
}

TEST_F(FriendsSetupTest, EveryAppearanceSetsTheAmbientCategoryAndPlays) {
    auto page = showPage();
    EXPECT_EQ(MDAudioSession::sharedInstance()->category(), MDAudioSessionCategoryAmbient);
    auto player = page->chasingTheSausageLayer()->player();
    EXPECT_EQ(player->rate(), 1);
    // Without this pause the player would still be running from the first appearance, and the
    // check below would prove nothing.
    player->pause();
    // Calling the method by hand acts as a second appearance without having to leave the page.
    page->viewDidAppear(false);
    EXPECT_EQ(player->rate(), 1) << "every appearance plays again";
}

}  // namespace
