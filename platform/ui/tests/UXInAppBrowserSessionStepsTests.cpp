// The browser-redirect session step: the redirect carries the sheet's own
// query item, reaches the app as an address of its scheme, and can be replayed.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXInAppBrowserViewController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXView.h"

namespace {

// Keeps the addresses the app is asked to open, in order of arrival, and answers true for handled.
// The first test compares this list with what the redirects should have delivered.
struct Opener : UXApplicationDelegate {
    std::vector<std::string> opened;
    bool applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary&) override {
        opened.push_back(url.absoluteString());
        return true;
    }
};

class UXInAppBrowserSessionStepsTests : public KQTestEnvironment {
protected:
    // The base set-up comes first, then the launch, so that an opened address has a delegate to
    // reach. The pushed page makes the navigation controller's top page differ from its root page.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXTestDriver::launch(app);
        window = UXWindow::init();
        auto page = UXViewController::init();
        navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
        navigation->pushViewControllerAnimated(page, false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    // Made together with the fixture, because SetUp already hands it to the launch.
    std::shared_ptr<Opener> app = std::make_shared<Opener>();
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<UXNavigationController> navigation;
};

TEST_F(UXInAppBrowserSessionStepsTests, TheRedirectCarriesTheSheetsStateToTheAppAndCanBeReplayed) {
    const char* redirect = R"([{"step": "browserRedirect", "url": "app://login?code=C", "carry": "state"}])";
    EXPECT_NE(UXSession::play(redirect).error.find("no in-app browser shows"), std::string::npos);

    // Presented by a page inside the navigation controller, not by the root.
    auto browser = UXInAppBrowserViewController::initWithURLConfiguration(*KQURL::URLWithString("https://login.example.test/a?state=s%2B1&x=2"), nullptr);
    navigation->topViewController()->presentViewControllerAnimatedCompletion(browser, false, nullptr);
    auto outcome = UXSession::play(redirect);
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    // A replay gives no address of its own and delivers the previous redirect again, hence two
    // equal entries in the list below.
    outcome = UXSession::play(R"([{"step": "browserRedirect", "replay": true}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(app->opened, (std::vector<std::string>{"app://login?code=C&state=s%2B1", "app://login?code=C&state=s%2B1"}));

    // Three steps that must be refused: one carries an item the sheet's address lacks, one gives
    // both a replay and an address, one gives neither.
    for (const char* bad : {R"([{"step": "browserRedirect", "url": "app://login", "carry": "nonce"}])",
                            R"([{"step": "browserRedirect", "replay": true, "url": "app://x"}])", R"([{"step": "browserRedirect"}])"})
        EXPECT_FALSE(UXSession::play(bad).succeeded) << bad;
}

}  // namespace

#include "platform/ui/UXButton.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXLabel.h"

namespace {

// The sheet draws as a browser: its dismiss button by style, the page's host in the address field, the labelled
// box where the page would be; its button closes it as the user would.
TEST_F(UXInAppBrowserSessionStepsTests, TheSheetShowsItsBarWithTheHostAndDismissButtonOverThePagesBox) {
    struct Delegate : UXInAppBrowserViewControllerDelegate {
        int finished = 0;
        void inAppBrowserViewControllerDidFinish(UXInAppBrowserViewController&) override { ++finished; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto sheet = UXInAppBrowserViewController::initWithURLConfiguration(*KQURL::URLWithString("https://login.example.test/authorize?client=a"),
                                                                        nullptr);
    sheet->setDelegate(delegate);
    sheet->setDismissButtonStyle(UXInAppBrowserDismissButtonStyleCancel);
    navigation->presentViewControllerAnimatedCompletion(sheet, false, nullptr);
    // The presentation has to settle and the window be laid out before the frames below mean
    // anything.
    runUntilIdle();
    window->layoutIfNeeded();
    // The host alone is shown: the scheme, the path /authorize and the query are left off.
    EXPECT_EQ(sheet->addressLabel()->text(), "login.example.test");
    EXPECT_EQ(sheet->dismissButton()->titleForState(UXControlState::Normal), "Cancel");
    EXPECT_GE(sheet->pageView()->frame().minY(), sheet->dismissButton()->frame().maxY()) << "the page under the bar";
    // An assertion, not an expectation, since the next lines index the first sublayer.
    ASSERT_EQ(sheet->pageView()->layer()->sublayers().size(), 1u);
    EXPECT_EQ(sheet->pageView()->layer()->sublayers()[0]->_undrawnContentLabel(), "Web page");
    EXPECT_EQ(sheet->pageView()->layer()->sublayers()[0]->frame().size.height, sheet->pageView()->bounds().height());
    // The test does not dismiss the sheet itself: the button's action has to tell the delegate
    // once and also take the sheet down.
    sheet->dismissButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_FALSE(navigation->presentedViewController());
}

}  // namespace
