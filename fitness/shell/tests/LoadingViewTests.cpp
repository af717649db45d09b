// The start-up views: the splash fades in once and its link opens the URL.

#include <gtest/gtest.h>

#include "fitness/shell/LoadingView.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/fs/KQBundle.h"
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
    // The spinner is started first, since otherwise the check that it has stopped would pass
    // without the splash doing anything.
    loading->indicatorView()->startAnimating();
    loading->showSplashMessageIfNeeded();
    auto splash = loading->splashMessageView();
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->superview().get(), loading.get());
    EXPECT_FALSE(loading->indicatorView()->isAnimating());
    // The second request comes before the clock has moved, while the first fade is still running.
    // It must neither replace the splash nor start another animation.
    loading->showSplashMessageIfNeeded();
    EXPECT_EQ(loading->splashMessageView(), splash);
    // Past the 0.5 s duration, so alpha and transform have reached their final values.
    advance(0.6);
    EXPECT_DOUBLE_EQ(splash->alpha(), 1);
    EXPECT_TRUE(splash->transform().isIdentity());
    auto fades = UXAnimationTesting::recordsChanging(*splash, "transform");
    ASSERT_EQ(fades.size(), 1u) << "shown once";
    EXPECT_DOUBLE_EQ(fades[0].duration, 0.5);
    EXPECT_EQ(std::get<GRAffineTransform>(fades[0].changeOf(*splash, "transform")->from), GRAffineTransform::scale(0.9, 0.9));
    // Asserted before the next line reads through the result, which would be empty if alpha were
    // not part of the same animation.
    ASSERT_TRUE(fades[0].changeOf(*splash, "alpha"));
    EXPECT_DOUBLE_EQ(std::get<double>(fades[0].changeOf(*splash, "alpha")->from), 0);
}

TEST_F(LoadingViewTest, TheSplashLayoutFollowsNarrowAndWideScreensAndMirrorsRightToLeft) {
    // Expected values for one screen width. Horizontal values are distances from the leading edge,
    // and linkBottom is the gap between the link text and the bottom of the view.
    struct Case {
        const char* name;
        double width;
        bool rtl;
        double margin, iconY, x0, titleGap, messageGap, linkBottom;
    };
    const Case cases[] = {
        {"narrow", 320, false, 30, 115, 36, 20, 5, 33},
        {"wide", 414, false, 36, 142, 43, 30, 10, 32},
        {"narrow, right to left", 320, true, 30, 115, 36, 20, 5, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Screen and locale are set before the splash is made, because its sizes depend on the
        // screen's width and its direction on the language.
        UXScreenTesting::configureMainScreen({c.width, 736}, 2);
        KQIntlTesting::setCurrentLocaleIdentifier(c.rtl ? "ar_SA" : "en_US");
        auto splash = SplashMessageView::initWithFrame({0, 0, c.width, 736});
        splash->layoutSubviews();
        GRRect icon = splash->fitnessRingView()->frame(), title = splash->titleLabel()->frame();
        EXPECT_DOUBLE_EQ(icon.minY(), c.iconY);
        // Right to left, the distance is taken from the right edge, so one expected margin serves
        // both directions. At width 320 and margin 30 the icon must end at 290.
        EXPECT_DOUBLE_EQ(c.rtl ? c.width - icon.maxX() : icon.minX(), c.margin);
        EXPECT_DOUBLE_EQ(c.rtl ? c.width - title.maxX() : title.minX(), c.x0);
        // The message starts beside the title; its width is its text's (the toolkit's labels do not wrap words).
        EXPECT_DOUBLE_EQ(splash->messageLabel()->frame().minX(), c.x0);
        EXPECT_DOUBLE_EQ(title.minY(), icon.maxY() + c.titleGap);
        EXPECT_DOUBLE_EQ(splash->messageLabel()->frame().minY(), title.maxY() + c.messageGap);
        // The link line keeps the left column in either direction, its last line the fixed gap above the bottom.
        EXPECT_DOUBLE_EQ(splash->learnMoreTextView()->frame().minX(), c.x0);
        // With a height of 736 the link ends at 736 - 33 = 703 on the narrow screen and at 736 -
        // 32 = 704 on the wide one.
        EXPECT_DOUBLE_EQ(splash->learnMoreTextView()->frame().maxY(), 736 - c.linkBottom);
    }
    // Undoes the Arabic locale left by the last case.
    KQIntlTesting::resetCurrentLocale();
}

TEST_F(LoadingViewTest, TheSplashLayoutTakesTheSizesOfTheScreenWidth) {
    struct Case {
        double width, iconY, x0;
    };
    // Sizes follow the 375-point screen, between the narrow and wide values.
    for (const Case& c : std::vector<Case>{{375, 131, 40}, {300, 131, 40}}) {
        // The 300-point view gets the same numbers as the 375-point one, so the screen's width
        // picks the sizes and not the view's own frame.
        auto splash = SplashMessageView::initWithFrame({0, 0, c.width, 700});
        splash->layoutSubviews();
        EXPECT_DOUBLE_EQ(splash->fitnessRingView()->frame().minY(), c.iconY) << c.width;
        EXPECT_DOUBLE_EQ(splash->messageLabel()->frame().minX(), c.x0) << c.width;
        EXPECT_DOUBLE_EQ(splash->titleLabel()->frame().minX(), c.x0) << c.width;
        EXPECT_LE(splash->learnMoreTextView()->frame().maxY(), 700 - 32) << c.width;
    }
}

// The splash answers for its own link: every kind of interaction opens the watch page once, and the
// toolkit's own action (or menu) never follows.
TEST_F(LoadingViewTest, TheLinkOpensTheWatchPageForEveryInteractionAndAnswersFalse) {
    // The strings must be in place before the splash is made, since it builds its text from them.
    // The display string fills the placeholder, while the separate URL string becomes the link's
    // target.
    ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"LEARN_MORE", "Learn more at %@"},
                                                                              {"WATCH_URL_DISPLAY", "example.com/watch"},
                                                                              {"WATCH_URL", "https://example.com/watch"}}}}));
    auto splash = SplashMessageView::initWithFrame({0, 0, 375, 667});
    auto textView = splash->learnMoreTextView();
    EXPECT_EQ(textView->delegate().get(), static_cast<UXTextViewDelegate*>(splash.get()));
    const auto text = textView->attributedText();
    ASSERT_TRUE(text);
    // Searching for the display text avoids a fixed index. Here it starts at 14, after "Learn more
    // at ", so the index 16 used below falls inside the link.
    const auto range = text->rangeOfString("example.com/watch");
    ASSERT_TRUE(range);
    EXPECT_EQ(text->attributesAtIndex(range->location).link, std::optional<std::string>("https://example.com/watch"));
    size_t opened = 0;
    for (auto interaction : {UXTextItemInteraction::InvokeDefaultAction, UXTextItemInteraction::PresentActions, UXTextItemInteraction::Preview}) {
        // False tells the text view not to carry on with its own action. The splash has already
        // opened the page itself, so true would let a second reaction follow.
        EXPECT_FALSE(textView->_interactWithLinkAtIndex(range->location + 2, interaction));
        runUntilIdle();
        const auto urls = UXApplicationTesting::openedURLs();
        // The expected count rises by one per pass, to 1, 2 and 3, so an interaction that opened
        // the page twice or not at all fails at once.
        ASSERT_EQ(urls.size(), ++opened) << int(interaction);
        EXPECT_EQ(urls.back(), "https://example.com/watch");
    }
    // Takes the test strings out again by clearing the main bundle.
    KQBundle::setMainBundle(nullptr);
}

}  // namespace
