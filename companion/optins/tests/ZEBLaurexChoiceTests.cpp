/*
 * Checks the page that offers the partner app: when it runs, which state it takes from the
 * installed version, what a purchase does to its buttons, and how its picture, layout and
 * navigation bar behave. The installed app is faked by a property list under the test root, and
 * the store by lookup entries and an injected purchase error. The state is decided when the page
 * appears, so tests write the list first and then call the appearance methods by hand. Finishing
 * is seen as a "done" in the engine's calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "companion/optins/ZEBLaurexChoiceViewController.h"
#include "companion/optins/ZEBOptinViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "platform/core/KQClassHooks.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/storeservices/KQStorePurchase.h"
#include "platform/plist/KQPlist.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXNavigationBarOpacity.h"
#include "platform/ui/UXNavigationController.h"

namespace {

using State = ZEBLaurexChoiceViewController::State;

class ZEBLaurexChoiceTests : public ZEBOptinTest {
protected:
    void TearDown() override {
        // The screen class is set for the whole process, so it is cleared here, or the next test
        // would lay out for the last class used.
        XKTSetScreenClass(std::nullopt);
        ZEBOptinTest::TearDown();
    }
    // The partner app installed at `version` (none: without a version), or not at all.
    static void installed(std::optional<std::optional<std::string>> version) {
        const std::string path = KQRoot::resolve("/etc/installed-applications.plist");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        KQArray apps;
        // With no app an empty list is still written, which replaces whatever an earlier call left
        // in the file.
        if (version) {
            KQDictionary info;
            if (*version) info.set(ZEBAppShortVersionKey, **version);
            apps.add(KQDictionary{{"BundleIdentifier", ZEBLaurexAppBundleID()}, {"InfoDictionary", info}});
        }
        ASSERT_TRUE(KQPlist::write(apps, path, KQPlistFormat::XML));
    }
    // Registers consecutive identifiers from the partner app's own upwards, all with its bundle
    // identifier. With 1, only the identifier that the page buys is known.
    static void storeHasTheApp(int items) {
        for (int i = 0; i < items; ++i)
            KQStoreLookupTesting::setItemForItemIdentifier(ZEBLaurexStoreID() + i, {{"bundleId", ZEBLaurexAppBundleID()}});
    }
    // A null button is reported and the helper returns before using it. The assertion leaves only
    // this helper, so the calling test goes on.
    static void tap(const std::shared_ptr<UXButton>& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    }
};

TEST_F(ZEBLaurexChoiceTests, RunsForThePartnerEditionUnlessInstallingAppsIsForbidden) {
    auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
    // Behavior 2 is the only one that runs, and of the restriction values only 2 holds it back,
    // while 0 and 1 let it through. The cases with behaviors 0 and 1 have no ban on installing, so
    // it is the behavior alone that keeps the page away there.
    struct Case {
        uint64_t behavior;
        int32_t allowed;
        bool runs;
    };
    for (const Case& c : std::vector<Case>{{2, 0, true}, {2, 1, true}, {2, 2, false}, {0, 1, false}, {1, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.behavior << " " << c.allowed);
        attributes->setHardwareBehavior(c.behavior);
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowAppInstallation, c.allowed);
        // The question is asked by selector name, so this also fails if the hook isn't registered
        // under that name, which a direct C++ call wouldn't notice.
        EXPECT_EQ(KQClassHooks::performClassSelector(ZEBLaurexChoiceViewController::kqClass(), "controllerNeedsToRun")
                      .boolValue(),
                  c.runs);
    }
    // Written by the {2, 2} case, the only one with the right edition and installing forbidden.
    EXPECT_TRUE(log().contains("Laurex Watch YES / Installing Apps Allowed NO"));
}

TEST_F(ZEBLaurexChoiceTests, VersionsCompareTheirDigitRunsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // "5.9" against "5.10" gives -1 because 9 is less than 10, where comparing characters would
    // put "5.9" last. Leading zeros don't count, so "05.1" equals "5.1". When one string runs out
    // first, the longer is greater, as with "5.1.1", and letters after equal digits are compared
    // as letters.
    for (const Case& c : std::vector<Case>{{"5.0", "5.1", -1}, {"5.1", "5.1", 0}, {"5.10", "5.1", 1}, {"5.9", "5.10", -1},
                                           {"10", "9", 1}, {"5.1.1", "5.1", 1}, {"05.1", "5.1", 0}, {"5.1b", "5.1a", 1}})
        EXPECT_EQ(ZEBCompareVersionStrings(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST_F(ZEBLaurexChoiceTests, TheStateFollowsTheInstalledVersionAndIsDecidedOnEveryAppearance) {
    // The line between Update and Continue is 5.1: "5.0" is below it, and "5.10" is above it
    // because its second part is read as ten. An app without a version counts as recent enough.
    // `second` tells whether there is a skip button, which Continue doesn't have.
    struct Case {
        const char* name;
        std::optional<std::optional<std::string>> version;
        State state;
        bool second;
    };
    for (const Case& c : std::vector<Case>{{"not installed", std::nullopt, State::Install, true},
                                           {"5.0", std::optional<std::string>("5.0"), State::Update, true},
                                           {"5.1", std::optional<std::string>("5.1"), State::Continue, false},
                                           {"5.10", std::optional<std::string>("5.10"), State::Continue, false},
                                           {"no version", std::optional<std::string>(), State::Continue, false}}) {
        SCOPED_TRACE(c.name);
        installed(c.version);
        auto page = show<ZEBLaurexChoiceViewController>();
        page->viewWillAppear(false);
        EXPECT_EQ(page->state(), c.state);
        EXPECT_EQ(bool(page->skipButton()), c.second);
        EXPECT_EQ(page->acceptButton()->superview(), page->view());
        EXPECT_EQ(page->descriptionLabel()->text(), ZEBOptinString("LAUREX_DESCRIPTION", "BrasmoorLocalizable-laurex"));
    }
    // From here one page object appears twice, with the app installed in between, to show that the
    // state isn't kept from the first appearance.
    installed(std::nullopt);
    auto page = show<ZEBLaurexChoiceViewController>();
    page->viewWillAppear(false);
    auto firstButton = page->acceptButton();
    installed(std::optional<std::string>("6.0"));
    page->viewDidDisappear(false);
    page->viewWillAppear(false);
    EXPECT_EQ(page->state(), State::Continue) << "installed in the meantime";
    // The first button is still held by the test, so its missing superview shows that it was taken
    // out of the view and not reused.
    EXPECT_FALSE(firstButton->superview()) << "the buttons are made anew";
    // In the Continue state the button finishes the page at once, without a purchase or a wait.
    tap(page->acceptButton());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
}

TEST_F(ZEBLaurexChoiceTests, InstallBuysOnceAndASuccessfulStartFinishesWhileAFailureReenables) {
    installed(std::optional<std::string>("4.2"));
    auto page = show<ZEBLaurexChoiceViewController>();
    page->viewWillAppear(false);
    ASSERT_EQ(page->state(), State::Update);
    // The error is set and the item made known to the store before the tap, so the lookup succeeds
    // and it is the purchase that fails.
    KQStorePurchaseTesting::setPurchaseError(KQError::make(KQStorePurchaseErrorDomain, 3));
    storeHasTheApp(1);
    tap(page->acceptButton());
    // Checked before any queued work has run: the tap itself disables both buttons, so a second
    // tap can't start another purchase while the first is under way.
    EXPECT_FALSE(page->acceptButton()->isEnabled());
    EXPECT_FALSE(page->skipButton()->isEnabled());
    runUntilIdle();
    EXPECT_TRUE(page->acceptButton()->isEnabled() && page->skipButton()->isEnabled()) << "a failed purchase";
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(log().contains("Purchase Did Fail Error: "));

    // The same page is used again after its failure, which shows that a retry works. The list of
    // purchases then holds one identifier, so the failed attempt left no entry.
    KQStorePurchaseTesting::setPurchaseError(nullptr);
    tap(page->acceptButton());
    runUntilIdle();
    EXPECT_EQ(KQStorePurchaseTesting::purchasedItemIdentifiers(), std::vector<int64_t>{ZEBLaurexStoreID()});
    // The list of installed apps still says 4.2 at this point; starting the purchase is enough to
    // finish.
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"}) << "the download is not awaited";
}

TEST_F(ZEBLaurexChoiceTests, AStoreWithoutTheItemReenablesTheButtons) {
    installed(std::nullopt);
    auto page = show<ZEBLaurexChoiceViewController>();
    page->viewWillAppear(false);
    // No lookup entry has been registered, so the attempt ends before a purchase is made. The page
    // stays, with its buttons enabled again, and can still be left through the skip button.
    tap(page->acceptButton());
    runUntilIdle();
    EXPECT_TRUE(page->acceptButton()->isEnabled());
    EXPECT_TRUE(KQStorePurchaseTesting::purchasedItemIdentifiers().empty());
    tap(page->skipButton());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"}) << "later";
}

TEST_F(ZEBLaurexChoiceTests, TheBackgroundFollowsTheScreenClassAndTheBarComesBackOnLeaving) {
    EXPECT_EQ(ZEBLaurexBackgroundResourceForScreenType(1), "LaurexBackground-568h@2x");
    EXPECT_EQ(ZEBLaurexBackgroundResourceForScreenType(2), "LaurexBackground-667h@2x");
    EXPECT_EQ(ZEBLaurexBackgroundResourceForScreenType(3), "LaurexBackground-736h@3x");
    EXPECT_EQ(ZEBLaurexBackgroundResourceForScreenType(4), "LaurexBackground-812-M71@3x");
    // 5 and 0 are the values just outside the range 1 to 4 on either side; both give no resource
    // rather than the nearest one.
    EXPECT_EQ(ZEBLaurexBackgroundResourceForScreenType(5), std::nullopt);
    EXPECT_EQ(ZEBLaurexBackgroundResourceForScreenType(0), std::nullopt);

    // The shipped picture of each screen class, at that screen's pixels and size in points; none past the four.
    struct Case {
        // A width of 0 marks a class that has no picture. Pixels divided by the scale give the
        // points: 640 by 1136 at 2 is 320 by 568, and 1242 by 2208 at 3 is 414 by 736.
        XKTScreenClass screenClass;
        uint32_t width, height;  // pixels
        double scale;
    };
    for (const Case& c : std::vector<Case>{{XKTScreenClass::Compact, 640, 1136, 2},
                                           {XKTScreenClass::Regular, 750, 1334, 2},
                                           {XKTScreenClass::Plus, 1242, 2208, 3},
                                           {XKTScreenClass::Tall, 1125, 2436, 3},
                                           {XKTScreenClass::TallPlus, 0, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.screenClass));
        // Set before the page is made, because the picture is chosen while the page is being built
        // and loaded.
        XKTSetScreenClass(c.screenClass);
        auto shown = ZEBLaurexChoiceViewController::init();
        shown->view();
        const auto& background = shown->backgroundView();
        ASSERT_TRUE(background);
        EXPECT_EQ(background->contentMode(), UXViewContentMode::ScaleAspectFill);
        // The first subview is the one drawn first, so it lies behind all its siblings.
        EXPECT_EQ(shown->view()->subviews().front(), background) << "the picture lies under everything";
        if (c.width == 0) {
            // The background view exists for this class too; only its image is missing. The checks
            // below would dereference that image, hence the early continue.
            EXPECT_FALSE(background->image());
            continue;
        }
        const auto image = background->image();
        ASSERT_TRUE(shipped(image));
        ASSERT_TRUE(image->bitmap());
        EXPECT_EQ(image->bitmap()->width, c.width);
        EXPECT_EQ(image->bitmap()->height, c.height);
        EXPECT_EQ(image->scale(), c.scale);
        EXPECT_TRUE(image->isOpaque());
        // A picture, not a flat fill: the glow behind the logo is lighter than the foot of the screen.
        auto brightness = [&](uint32_t x, uint32_t y) {
            const uint8_t* px = image->bitmap()->pixels.data() + (size_t(y) * c.width + x) * 4;
            return int(px[0]) + int(px[1]) + int(px[2]);
        };
        // Both samples lie on the vertical middle line, one an eighth of the way down and one in
        // the last row. The margin of 30 keeps tiny differences in a flat colour from passing.
        EXPECT_GT(brightness(c.width / 2, c.height / 8), brightness(c.width / 2, c.height - 1) + 30);
    }

    XKTSetScreenClass(XKTScreenClass::Regular);
    installed(std::nullopt);
    auto page = ZEBLaurexChoiceViewController::init();
    page->setDelegate(engine);
    // The page becomes the root of a real navigation controller, because the checks that follow
    // are about the bar it changes while it is on screen.
    auto navigation = UXNavigationController::initWithRootViewController(page);
    // The layout numbers below follow from this size: the button's top is 667 - 150 = 517 and its
    // width 375 - 88 = 287, which leaves 44 on each side.
    page->view()->setFrame({0, 0, 375, 667});
    page->viewWillAppear(false);
    const auto& bar = *navigation->navigationBar();
    EXPECT_EQ(UXNavigationBarBackgroundOpacity(bar), 0);
    EXPECT_TRUE(UXColorEqual(bar.tintColor(), UXColor::whiteColor()));
    // Called by hand once the frame is set and the buttons have been made by the appearance, since
    // it places both against the view's bounds.
    page->viewDidLayoutSubviews();
    EXPECT_EQ(page->backgroundView()->frame(), page->view()->bounds());
    const GRRect main = page->acceptButton()->frame();
    EXPECT_EQ(main.origin, (GRPoint{44, 667 - 150}));
    EXPECT_EQ(main.size.width, 375 - 88);
    const GRRect skip = page->skipButton()->frame();
    // The skip button is centred in the space under the main one, rounded down to whole points. If
    // the main button ended at 567 and the skip button were 30 high, the gap would be (667 - 567 -
    // 30) / 2 = 35 and its top 602.
    EXPECT_EQ(skip.minY(), main.maxY() + std::floor((667 - main.maxY() - skip.size.height) / 2));
    EXPECT_EQ(page->laurexLogoFloating()->frame().minY(), 68);
    EXPECT_TRUE(shipped(page->laurexLogoFloating()->image()));
    EXPECT_EQ(page->titleLabel()->frame().minY(), page->laurexLogoFloating()->frame().maxY() + 4);

    // Disabled on purpose before leaving, so that the last check proves that leaving enables the
    // buttons again.
    page->setButtonEnabled(false);
    // Leaving has two steps. The bar's tint must be back once the page is about to go; its opacity
    // and the buttons are checked after the page has gone.
    page->viewWillDisappear(false);
    EXPECT_TRUE(UXColorEqual(bar.tintColor(), XKTSetupTintColor()));
    page->viewDidDisappear(false);
    EXPECT_EQ(UXNavigationBarBackgroundOpacity(bar), 1);
    EXPECT_TRUE(page->acceptButton()->isEnabled() && page->skipButton()->isEnabled());
}

}  // namespace
