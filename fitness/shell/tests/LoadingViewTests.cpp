// The start-up views: the splash fades in once and its link opens the URL.

#include <gtest/gtest.h>

#include "fitness/shell/LoadingView.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXScreenTesting.h"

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
    auto fades = UXAnimationTesting::recordsChanging(*splash, "transform");
    ASSERT_EQ(fades.size(), 1u) << "shown once";
    EXPECT_DOUBLE_EQ(fades[0].duration, 0.5);
    EXPECT_EQ(std::get<GRAffineTransform>(fades[0].changeOf(*splash, "transform")->from), GRAffineTransform::scale(0.9, 0.9));
    ASSERT_TRUE(fades[0].changeOf(*splash, "alpha"));
    EXPECT_DOUBLE_EQ(std::get<double>(fades[0].changeOf(*splash, "alpha")->from), 0);
}

TEST_F(LoadingViewTest, TheSplashLayoutFollowsNarrowAndWideScreensAndMirrorsRightToLeft) {
    struct Case {
        const char* name;
        double width;
        bool rtl;
        double margin, iconY, x0;
    };
    const Case cases[] = {
        {"narrow", 320, false, 30, 115, 36},
        {"wide", 414, false, 36, 142, 43},
        {"narrow, right to left", 320, true, 30, 115, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UXScreenTesting::configureMainScreen({c.width, 736}, 2);
        KQIntlTesting::setCurrentLocaleIdentifier(c.rtl ? "ar_SA" : "en_US");
        auto splash = SplashMessageView::initWithFrame({0, 0, c.width, 736});
        splash->layoutSubviews();
        GRRect icon = splash->fitnessRingView()->frame(), title = splash->titleLabel()->frame();
        EXPECT_DOUBLE_EQ(icon.minY(), c.iconY);
        EXPECT_DOUBLE_EQ(c.rtl ? c.width - icon.maxX() : icon.minX(), c.margin);
        EXPECT_DOUBLE_EQ(c.rtl ? c.width - title.maxX() : title.minX(), c.x0);
        // The message starts beside the title; its width is its text's (the toolkit's labels do not wrap words).
        EXPECT_DOUBLE_EQ(splash->messageLabel()->frame().minX(), c.x0);
        EXPECT_LE(splash->learnMoreTextView()->frame().maxY(), 736 - 32);
    }
    KQIntlTesting::resetCurrentLocale();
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
