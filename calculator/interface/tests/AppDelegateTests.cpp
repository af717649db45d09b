/*
 * Drives the delegate through launch, URL opening, quick actions and life-cycle events, and reads
 * the effects from the display text, pasteboard, shortcut items and user defaults. Tests that need
 * a known number on the display put it there by opening a calculator URL after launch, so they
 * also depend on URL handling.
 */
#include <gtest/gtest.h>

#include "calculator/interface/tests/CalculatorTestSupport.h"
#include "calculator/interface/CalculatorGeometry.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXMenuController.h"

class AppDelegateTests : public CalculatorAppTest {};

TEST_F(AppDelegateTests, LaunchBuildsTheBlackSecureWindowAndRestoresTheSavedState)
{
    // The value must be stored before launch, since launching is what restores it.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue("77"), kDisplayValueKey);
    launch();
    auto window = delegate_->window();
    // Asserted rather than expected, because the lines below dereference the window.
    ASSERT_TRUE(window && delegate_->controller());
    EXPECT_EQ(window->rootViewController(), delegate_->controller());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(window->_isSecure());
    EXPECT_EQ(window->frame(), UXScreen::mainScreen()->bounds());
    ASSERT_TRUE(window->backgroundColor());
    EXPECT_EQ(window->backgroundColor()->red(), 0);
    EXPECT_EQ(shown(), "77");
}

TEST_F(AppDelegateTests, OpenURLTakesOnlyAHostThatIsANumber)
{
    launch();
    auto& app = *UXApplication::sharedApplication();
    struct Case {
        const char* url;
        bool answer;
        const char* shown;
    };
    // The cases share one display and run in order: the two refused URLs must leave the 42 of the
    // first in place. The last shows that the host is parsed as a number, 1e3 becoming 1,000.
    const Case cases[] = {
        {"calculator://42", true, "42"},
        {"calculator:", false, "42"},
        {"calculator://abc", false, "42"},
        {"calculator://1e3", true, "1,000"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        auto url = KQURL::URLWithString(k.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(delegate_->applicationOpenURLOptions(app, *url, {}), k.answer);
        EXPECT_EQ(shown(), k.shown);
    }
    // Without a controller the request is still answered yes.
    auto bare = AppDelegate::init();
    EXPECT_TRUE(bare->applicationOpenURLOptions(app, *KQURL::URLWithString("calculator://5"), {}));
}

TEST_F(AppDelegateTests, TheCopyQuickActionFillsThePasteboardAndEveryTypeCompletesTrue)
{
    launch();
    auto& app = *UXApplication::sharedApplication();
    delegate_->applicationOpenURLOptions(app, *KQURL::URLWithString("calculator://42"), {});
    auto pasteboard = UXPasteboard::generalPasteboard();
    // An unknown type runs first, while the pasteboard is still empty, which proves that its true
    // answer involves no copy.
    auto other = UXApplicationShortcutItem::initWithTypeLocalizedTitle("com.orvane.calculator.other", "Other");
    EXPECT_EQ(app._performShortcutItem(*other), true);
    EXPECT_EQ(pasteboard->string(), std::nullopt);
    auto copy = UXApplicationShortcutItem::initWithTypeLocalizedTitle(kCopyResultShortcutItemType, "Copy");
    EXPECT_EQ(app._performShortcutItem(*copy), true);
    EXPECT_EQ(pasteboard->string(), "42");
}

TEST_F(AppDelegateTests, BackgroundSavesAndRefreshesWhileResigningOnlyRefreshes)
{
    launch();
    auto& app = *UXApplication::sharedApplication();
    auto defaults = KQUserDefaults::standardUserDefaults();
    delegate_->applicationOpenURLOptions(app, *KQURL::URLWithString("calculator://8"), {});
    // Resigning refreshes the shortcut subtitle to 8 but must not write 8 to the defaults.
    app._resignActive();
    ASSERT_EQ(app.shortcutItems().size(), 1u);
    EXPECT_EQ(app.shortcutItems()[0]->localizedSubtitle(), "8");
    EXPECT_NE(defaults->stringForKey(kDisplayValueKey), "8");

    // A different number is shown before entering the background, so a subtitle of 9 can only come
    // from a second refresh and not from the earlier one.
    delegate_->applicationOpenURLOptions(app, *KQURL::URLWithString("calculator://9"), {});
    app._enterBackground();
    EXPECT_EQ(defaults->stringForKey(kDisplayValueKey), "9");
    EXPECT_EQ(app.shortcutItems()[0]->localizedSubtitle(), "9");
}
