// The start-up views: the splash fades in once and its link opens the URL.

#include <gtest/gtest.h>

#include "fitness/shell/LoadingView.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplicationTesting.h"

namespace {

class LoadingViewTest : public KQTestEnvironment {
protected:
    void SetUp() override { KQTestEnvironment::SetUp(); }
};

TEST_F(LoadingViewTest, TheSplashFadesInOnceFromScaleNineTenthsAndStopsTheSpinner) {
    auto loading = LoadingView::initWithFrame({0, 0, 375, 667});
    loading->indicatorView()->startAnimating();
    loading->showSplashMessageIfNeeded();
    auto splash = loading->splashMessageView();
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->superview().get(), loading.get());
    EXPECT_FALSE(loading->indicatorView()->isAnimating());
    loading->showSplashMessageIfNeeded();
    EXPECT_EQ(loading->splashMessageView(), splash);
    advance(0.6);
    EXPECT_DOUBLE_EQ(splash->alpha(), 1);
    EXPECT_TRUE(splash->transform().isIdentity());
}

TEST_F(LoadingViewTest, TheSplashLayoutTakesTheSizesOfTheScreenWidth) {
    struct Case {
        double width, iconY, x0;
    };
    // Sizes follow the 375-point screen, between the narrow and wide values.
    for (const Case& c : std::vector<Case>{{375, 131, 40}, {300, 131, 40}}) {
        auto splash = SplashMessageView::initWithFrame({0, 0, c.width, 700});
        splash->layoutSubviews();
        EXPECT_DOUBLE_EQ(splash->fitnessRingView()->frame().minY(), c.iconY) << c.width;
        EXPECT_DOUBLE_EQ(splash->messageLabel()->frame().minX(), c.x0) << c.width;
        EXPECT_DOUBLE_EQ(splash->titleLabel()->frame().minX(), c.x0) << c.width;
        EXPECT_LE(splash->learnMoreTextView()->frame().maxY(), 700 - 32) << c.width;
    }
}

TEST_F(LoadingViewTest, ALinkTapOpensTheURLAndAnswersFalse) {
    auto splash = SplashMessageView::initWithFrame({0, 0, 375, 667});
    auto text = splash->learnMoreTextView()->attributedText();
    ASSERT_TRUE(text);
    UXTextAttributes link;
    link.link = "https://example.com/watch";
    auto linked = UXMutableAttributedString::initWithString(text->string());
    linked->addAttributesRange(link, {0, linked->length()});
    splash->learnMoreTextView()->setAttributedText(linked);
    EXPECT_FALSE(splash->textViewShouldInteractWithURLInRangeInteraction(*splash->learnMoreTextView(), *KQURL::URLWithString("https://x"),
                                                                         {0, 1}, UXTextItemInteraction{}));
    runUntilIdle();
    EXPECT_EQ(UXApplicationTesting::openedURLs(), std::vector<std::string>{"https://example.com/watch"});
}

}  // namespace
