// The embedded player page's full screen: when it can be entered, and how
// leaving it tells the delegate and ends, cancelled or not.

#include <gtest/gtest.h>

#include "platform/kits/mediaui/MDPlayerViewController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXView.h"

namespace {

struct Delegate : MDPlayerViewControllerDelegate {
    int told = 0;
    std::vector<bool> ended;  // each completion's cancelled flag
    void playerViewControllerWillEndFullScreenPresentationWithAnimationCoordinator(MDPlayerViewController&,
                                                                                 MDPlayerFullScreenTransition& coordinator) override {
        ++told;
        coordinator.animateAlongsideTransitionCompletion(nullptr, [this](const MDPlayerFullScreenTransition& context) {
            ended.push_back(context.isCancelled());
        });
    }
};

class MDPlayerViewControllerTest : public KQTestEnvironment {
protected:
    struct Result {
        int calls = 0;
        bool success = false;
        int64_t code = 0;
    };
    Result enter() {
        auto result = std::make_shared<Result>();
        page->enterFullScreenAnimatedCompletionHandler(true, [result](bool success, KQErrorRef error) {
            ++result->calls;
            result->success = success;
            result->code = error ? error->code() : 0;
        });
        runUntilIdle();
        return *result;
    }
    void showInWindow() {
        window->setRootViewController(UXViewController::init());
        window->rootViewController()->view()->addSubview(page->view());
        window->makeKeyAndVisible();
    }
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<MDPlayerViewController> page = MDPlayerViewController::init();
};

TEST_F(MDPlayerViewControllerTest, FullScreenIsEnteredOnlyInAWindowAndOnce) {
    const Result outside = enter();
    EXPECT_EQ(outside.calls, 1);
    EXPECT_FALSE(outside.success);
    EXPECT_EQ(outside.code, int64_t(MDPlayerViewControllerError::NotInWindow));
    EXPECT_FALSE(page->isFullScreen());

    showInWindow();
    const Result first = enter();
    EXPECT_TRUE(first.success);
    EXPECT_TRUE(page->isFullScreen());
    const Result again = enter();
    EXPECT_FALSE(again.success);
    EXPECT_EQ(again.code, int64_t(MDPlayerViewControllerError::AlreadyFullScreen));
}

TEST_F(MDPlayerViewControllerTest, LeavingTellsTheDelegateEachTimeAndACancelledSwipeStaysFullScreen) {
    auto delegate = std::make_shared<Delegate>();
    page->setDelegate(delegate);
    page->exitFullScreenAnimatedCompletionHandler(true, nullptr);
    runUntilIdle();
    EXPECT_EQ(delegate->told, 0) << "not full screen: nothing to leave";

    showInWindow();
    enter();
    page->_endFullScreenInteractively(true);
    runUntilIdle();
    EXPECT_TRUE(page->isFullScreen());
    bool left = false;
    page->exitFullScreenAnimatedCompletionHandler(true, [&](bool success, KQErrorRef) { left = success; });
    runUntilIdle();
    EXPECT_FALSE(page->isFullScreen());
    EXPECT_TRUE(left);
    EXPECT_EQ(delegate->told, 2);
    EXPECT_EQ(delegate->ended, (std::vector<bool>{true, false}));
}

TEST_F(MDPlayerViewControllerTest, TheVideosBoxLiesUnderThePlayButtonAndTheLineUnderItTellsThePlayersState) {
    page->setPlayButtonHandler([] {});
    page->view()->setFrame({0, 0, 320, 180});
    page->view()->layoutIfNeeded();
    ASSERT_TRUE(page->playerLayer());
    EXPECT_EQ(page->playerLayer()->_undrawnContentLabel(), "Video") << "a picture draws the labelled box in its place";
    EXPECT_EQ(page->playerLayer()->frame().size.width, 320);
    EXPECT_EQ(page->view()->layer()->sublayers().front(), page->playerLayer()) << "under the overlay and the controls";
    EXPECT_FALSE(page->lazyPlayButton()->isHidden());
    EXPECT_TRUE(page->statusLabel()->isHidden()) << "nothing to tell before anything happens";

    page->setStatusText("Loading Video…");
    EXPECT_EQ(page->statusLabel()->text(), "Loading Video…");
    EXPECT_FALSE(page->statusLabel()->isHidden());
    page->setStatusText(std::nullopt);

    auto player = MDPlayer::playerWithURL(*KQURL::URLWithString("file:///tmp/film.m3u8"));
    page->setPlayer(player);
    EXPECT_TRUE(page->lazyPlayButton()->isHidden());
    EXPECT_EQ(page->playerLayer()->player(), player);
    EXPECT_EQ(page->statusLabel()->text(), "Paused");
    player->play();
    runUntilIdle();
    EXPECT_EQ(page->statusLabel()->text(), "Loading\u2026") << "playing, as soon as the film it has no file for loads";
    page->setPlayer(nullptr);
    EXPECT_TRUE(page->statusLabel()->isHidden());
    EXPECT_FALSE(page->lazyPlayButton()->isHidden()) << "Play again";
}

}  // namespace
