/*
 * Tests the controls of a watch-app row: the link cell with its inline install button and progress
 * spinner, and the separate four-state install button. Rows are built by hand with an install
 * state; the cell reads that state from the row, and a tap writes the new state back to it before
 * the asynchronous request to the watch has finished. Install progress arrives by notification and
 * goes into a cache shared by all cells, keyed by app. Simulated watch records and update requests
 * show what a tap really caused, and the geometry tests check frames and drawn pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/update-and-apps/ZEBAppInstallButton.h"
#include "companion/update-and-apps/ZEBApplicationLinkCell.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQException.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"
#include "platform/kits/storeservices/KQWatchAppUpdateService.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXRotationAnimation.h"

namespace {

using State = KQAppConduitInstallState;
constexpr const char kContainer[] = "com.example.zed";
// The watch app's own identifier, which keys the watch's records and the progress cache;
// kContainer is the phone app it belongs to.
constexpr const char kWatchApp[] = "com.example.zed.tocksetapp";

std::string localizable(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

// Makes rows, cells, watch records and progress notifications for the tests, on top of the
// settings-list fixture that supplies the simulated watch.
class ZEBAppRowsTests : public ZEBSettingsListTestBase {
protected:
    // A watch-app row as the settings list makes it; `section` none: a row without inline controls.
    static XTSpecifierRef row(int64_t state, std::optional<int64_t> section = 3, const char* app = kWatchApp, bool beta = false) {
        auto appRow = XTSpecifier::init();
        appRow->setName("Zed");
        appRow->setPropertyForKey(state, ZEBHandmoteInstallationState);
        if (section) appRow->setPropertyForKey(*section, ZEBHandmoteAppSectionKey);
        // Without an app the section info is left out entirely, and the cell then reports "none"
        // as its app ID.
        if (app)
            appRow->setPropertyForKey(KQValue(std::static_pointer_cast<KQObject>(KQBulletinSectionInfo::initWithSectionID(app))),
                                    ZEBNotificationAppPWSectionInfo);
        appRow->setPropertyForKey(beta, ZEBApplicationIsBeta);
        appRow->setPropertyForKey(true, XTEnabledKey);
        return appRow;
    }
    // Goes through the steps a table would: create, size, refresh from the row, lay out. The
    // layout has to come last, since the tests read control visibility and frames straight
    // afterwards. The geometry test relies on the 320 by 44 size.
    static std::shared_ptr<ZEBApplicationLinkCell> cell(const XTSpecifierRef& appRow) {
        auto made = ZEBApplicationLinkCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle::Value1, "app", appRow);
        made->setFrame({0, 0, 320, 44});
        made->refreshCellContentsWithSpecifier(appRow, KQValue());
        made->layoutSubviews();
        return made;
    }
    // The watch's records then hold this one app. A test that skips this leaves the app unknown to
    // the watch, which makes an install fail.
    void seed(KQDictionary record) {
        KQAppConduitTesting::setApplications(watch->pairingID()->UUIDString(), KQDictionary{{kWatchApp, record}});
    }
    static void progress(const std::string& app, double value) {
        KQNotificationCenter::defaultCenter().postNotificationName(ZEBInstallProgressNotificationName, nullptr,
                                                                 KQDictionary{{"appid", app}, {"progress", value}, {"phase", int64_t(1)}});
    }
    static double cached(const std::string& app) { return ZEBApplicationLinkCell::cachedInstalledProgressByAppID().get(app).doubleValue(); }
};

TEST_F(ZEBAppRowsTests, TheInstallStateShowsAsTextOrAsInlineControls) {
    struct Case {
        int64_t state;
        bool inlineUI;
        std::string detail;
        bool button, spinner;
    };
    // Inline rows replace text with controls: state 1 shows the spinner, 3 and 7 show the button,
    // and 2 shows nothing at all. Plain rows use text for 1 and 2 and leave 3 empty. State 4 is
    // text in both, as there is nothing to tap while an app is being removed.
    const std::vector<Case> cases{
        {1, true, "", false, true},   {2, true, "", false, false},
        {3, true, "", true, false},   {4, true, localizable("TROVIK_APP_UNINSTALLING"), false, false},
        {7, true, "", true, false},   {1, false, localizable("TROVIK_APP_INSTALLING"), false, false},
        {2, false, localizable("INSTALLED"), false, false}, {3, false, "", false, false},
        {4, false, localizable("TROVIK_APP_UNINSTALLING"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << (c.inlineUI ? " inline" : " plain"));
        auto made = cell(row(c.state, c.inlineUI ? std::optional<int64_t>(3) : std::nullopt));
        EXPECT_EQ(made->useInlineInstallButtonUI(), c.inlineUI);
        EXPECT_EQ(made->detailText(), c.detail);
        // A plain row may have no button at all, so a null button counts as not shown.
        EXPECT_EQ(made->installButton() && !made->installButton()->isHidden(), c.button);
        EXPECT_EQ(made->installSpinnerButton() && !made->installSpinnerButton()->isHidden(), c.spinner);
    }
    EXPECT_EQ(cell(row(3, 3, nullptr))->appID(), "none");
    EXPECT_EQ(cell(row(3))->appID(), kWatchApp);
    EXPECT_FALSE(cell(row(3))->labelAccessoryView());
    auto beta = cell(row(3, 3, kWatchApp, true))->labelAccessoryView();
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->type(), 1);
    ASSERT_TRUE(beta->dotView());
    // The dot ships with the app: the toolkit's crossed placeholder would stand in for a missing one.
    const auto dot = beta->dotView()->image();
    ASSERT_TRUE(dot);
    EXPECT_FALSE(dot->isPlaceholder());
    EXPECT_LE(dot->size().width, 8);
    EXPECT_LE(dot->size().height, 8);
    // The accessory view cannot be restored from an archive; trying to do so raises an exception.
    EXPECT_THROW(ZEBApplicationLabelAccessoryView::initWithCoder(), KQException);
}

TEST_F(ZEBAppRowsTests, TheProgressCacheOutlivesCellsAndFollowsOnlyItsOwnApp) {
    auto first = cell(row(1));
    // The foreign app's value must neither reach this cell nor enter the cache, which is checked
    // again below.
    progress("com.example.other", 40);
    EXPECT_FALSE(first->installSpinnerButton()->progressIndicator()) << "another app's progress";
    progress(kWatchApp, 30);
    ASSERT_TRUE(first->installSpinnerButton()->progressIndicator());
    EXPECT_EQ(first->installSpinnerButton()->progressIndicator()->progress(), 30);
    EXPECT_EQ(cached(kWatchApp), 30);
    EXPECT_FALSE(ZEBApplicationLinkCell::cachedInstalledProgressByAppID().contains("com.example.other"));

    // Nothing is posted after this cell is made, so its 30 can only come from the cache.
    auto second = cell(row(1));
    EXPECT_EQ(second->installSpinnerButton()->progressIndicator()->progress(), 30) << "a new cell shows the last progress at once";
    EXPECT_FALSE(second->installSpinnerButton()->showingSpinner());
    // Making a cell for the app in state 2, installed, drops the cached progress, so a later
    // install does not begin with the old value.
    cell(row(2, 2));
    EXPECT_FALSE(ZEBApplicationLinkCell::cachedInstalledProgressByAppID().contains(kWatchApp)) << "made in another state";

    // A refresh request only asks for layout.
    second->layoutSubviews();
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBInstallProgressNotificationName);
    EXPECT_TRUE(second->needsLayout());
}

TEST_F(ZEBAppRowsTests, InstallingChecksWhetherTheWatchAppNeedsANewerPhoneApp) {
    struct Case {
        const char* name;
        bool capability;
        int64_t compatibility;
        bool beta;
        bool failFetch;
        std::vector<std::string> updates;
        int64_t stateAfter;  // of the record on the watch
    };
    // An update of the phone app is requested only if the watch has the capability, the record's
    // compatibility is 2 and the app is no beta. The watch app is then not installed and its
    // record stays at 3. The other cases install directly and end at 2, except for the failed
    // fetch, which does neither.
    const std::vector<Case> cases{
        {"no capability", false, 2, false, false, {}, 2},
        {"needs the phone app", true, 2, false, false, {"com.example.zed user"}, 3},
        {"beta is installed directly", true, 2, true, false, {}, 2},
        {"compatible", true, 1, false, false, {}, 2},
        {"fetch fails", true, 1, false, true, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a watch with its own capabilities, so the old watch and registry are
        // released before a new one starts.
        watch.reset();
        registry.reset();
        startWatch(c.capability ? std::set<std::string>{XKTAppMigrationCapabilityKey} : std::set<std::string>{});
        ASSERT_TRUE(watch);
        KQDictionary record = KQAppConduitTesting::record(kContainer, "Zed", State::NotInstalled);
        record.set(KQAppConduitArchitectureCompatibilityKey, c.compatibility);
        record.set(KQAppConduitIsBetaKey, c.beta);
        seed(record);
        // The list of update requests grows across the cases, so only entries added after this
        // count belong to the current one.
        const size_t updatesBefore = KQWatchAppUpdateServiceTesting::requests().size();
        // Only the next fetch fails, which is the one the tap causes; the test's own fetch further
        // down has to succeed.
        if (c.failFetch) KQAppConduitTesting::failNextFetch();
        auto appRow = row(3);
        auto made = cell(appRow);
        made->installButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        // Checked before the queues run: the tap itself changes the row, without waiting for the
        // watch.
        EXPECT_EQ(appRow->propertyForKey(ZEBHandmoteInstallationState).integerValue(), 1) << "the row shows installing at once";
        runUntilIdle();
        auto requests = KQWatchAppUpdateServiceTesting::requests();
        EXPECT_EQ(std::vector<std::string>(requests.begin() + long(updatesBefore), requests.end()), c.updates);
        std::optional<KQDictionary> apps;
        KQAppConduitDeviceConnection::sharedDeviceConnection()->fetchInstalledApplicationsWithDeviceWithErrorCompletion(
            watch, [&](const std::optional<KQDictionary>& answer, const KQErrorRef&) { apps = answer; });
        runUntilIdle();
        ASSERT_TRUE(apps);
        EXPECT_EQ(apps->get(kWatchApp).dictionaryValue().get(KQAppConduitServerStatusKey).integerValue(), c.stateAfter);
        EXPECT_EQ(appRow->propertyForKey(ZEBHandmoteInstallationState).integerValue(), 1) << "the list corrects the row later";
    }
    EXPECT_TRUE(log().contains("determineArchitectureCompatibility failed with error"));
    EXPECT_TRUE(log().contains("Beta App (com.example.zed.tocksetapp) doesn't get updated"));

    // Stopping marks the row as being removed and removes the app.
    seed(KQAppConduitTesting::record(kContainer, "Zed", State::Installing));
    auto appRow = row(1);
    auto made = cell(appRow);
    // While an app is installing, the spinner doubles as the stop button.
    made->installSpinnerButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(appRow->propertyForKey(ZEBHandmoteInstallationState).integerValue(), 4);
    EXPECT_EQ(made->detailText(), localizable("TROVIK_APP_UNINSTALLING"));
}

// The install failed (here: the watch's records lack the app), so the list has nothing to apply: the row offers the install again.
TEST_F(ZEBAppRowsTests, AFailedInstallOffersTheAppAgain) {
    startWatch();
    ASSERT_TRUE(watch);
    auto appRow = row(3);
    auto made = cell(appRow);
    // No record was seeded for the app, so the watch refuses this install.
    made->installButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Progress arrives before the failure is delivered, so there is a cached value that the
    // failure has to remove.
    progress(kWatchApp, 40);
    EXPECT_EQ(cached(kWatchApp), 40);
    runUntilIdle();
    // The controls follow the row's state only at layout, so the cell is laid out again before
    // they are checked.
    made->layoutSubviews();
    EXPECT_EQ(appRow->propertyForKey(ZEBHandmoteInstallationState).integerValue(), 3);
    EXPECT_FALSE(made->installButton()->isHidden());
    EXPECT_TRUE(made->installSpinnerButton()->isHidden());
    EXPECT_FALSE(ZEBApplicationLinkCell::cachedInstalledProgressByAppID().contains(kWatchApp)) << "a new attempt starts from nothing";
    EXPECT_TRUE(log().contains("installApplication com.example.zed.tocksetapp error: (Error Domain=com.orvane.appconduit Code=3"));
}

TEST_F(ZEBAppRowsTests, InstallButtonAndSpinnerGeometry) {
    auto made = cell(row(3));
    const GRRect button = made->installButton()->frame();
    const GRSize fit = made->installButton()->titleLabel()->sizeThatFits({1e6, 1e6});
    // With a title of 40 by 15, the button would be 55 wide and 21 high, at x = 320 - 55 - 15 =
    // 250 and y = floor(11.5) = 11. Its trailing edge therefore stays at 305 whatever the title's
    // length, and flooring keeps y on a whole point.
    EXPECT_EQ(button.size.width, fit.width + 10 + 5);
    EXPECT_EQ(button.size.height, fit.height + 10 - 4);
    EXPECT_EQ(button.origin.x, 320 - button.size.width - 15);
    EXPECT_EQ(button.origin.y, std::floor((44 - button.size.height) / 2));
    // The spinner is hidden in this state but is laid out all the same, so it appears in the right
    // place when the row switches to installing.
    const GRRect spinner = made->installSpinnerButton()->frame();
    EXPECT_EQ(spinner.origin.x + spinner.size.width, button.origin.x + button.size.width) << "aligned to the button's trailing edge";
    EXPECT_EQ(made->installButton()->layer()->cornerRadius(), 3);
    EXPECT_EQ(made->installButton()->layer()->borderWidth(), 1);

    auto spin = ZEBInstallSpinnerButton::initWithFrame({0, 0, 29, 29});
    spin->layoutSubviews();
    // The 30-point spinner is centred in 29 points, which gives an origin of (29 - 30) / 2 = -0.5.
    // The 9-point square starts at 14.5 - 4.5 = 10.
    EXPECT_EQ(spin->spinnerView()->frame(), (GRRect{-0.5, -0.5, 30, 30}));
    EXPECT_EQ(spin->squareView()->frame(), (GRRect{10, 10, 9, 9})) << "centred on (14.5, 14.5) without an indicator";
    // Both calls must return the same image object, so it is drawn once and shared.
    EXPECT_EQ(ZEBInstallSpinnerButton::applicationSpinnerView(), ZEBInstallSpinnerButton::applicationSpinnerView());

    // The image is an orange ring with a gap on its right, so its turning shows; on white.
    auto window = UXWindow::initWithFrame({0, 0, 27, 27});
    window->setBackgroundColor(UXColor::whiteColor());
    window->addSubview(UXImageView::initWithImage(ZEBInstallSpinnerButton::applicationSpinnerView()));
    auto picture = UXViewPictureImage(*window);
    ASSERT_TRUE(picture && picture->bitmap());
    const double scale = picture->bitmap()->scale;
    // Cairo's order puts blue first: orange has almost none, white all; a 1-point ring may cover half a pixel.
    auto blue = [&](double x, double y) {
        // Points become pixels through the scale, and each pixel takes four bytes. At scale 2,
        // with a bitmap 54 pixels wide, the point (1, 13.5) is column 2 of row 27, so its blue
        // byte is at (27 * 54 + 2) * 4 = 5840.
        return int(picture->bitmap()->pixels[(size_t(y * scale) * picture->bitmap()->width + size_t(x * scale)) * 4]);
    };
    const struct { double x, y; bool ring; const char* where; } points[] = {
        {13.5, 1, true, "the top of the ring"}, {1, 13.5, true, "its left"}, {13.5, 26, true, "its bottom"},
        {13.5, 13.5, false, "the centre"}, {26, 12.5, false, "the gap"},
    };
    // Below 200 counts as ring. The margin under white's 255 leaves room for a thin ring that is
    // blended with the background.
    for (const auto& p : points) EXPECT_EQ(blue(p.x, p.y) < 200, p.ring) << p.where;
    UXReleasePictureCaches();
}

TEST_F(ZEBAppRowsTests, TheSpinnerTurnsUntilProgressAboveZeroArrives) {
    auto spin = ZEBInstallSpinnerButton::initWithFrame({0, 0, 29, 29});
    spin->showProgressAnimation();
    EXPECT_TRUE(spin->showingSpinner());
    auto rotation = UXRotationAnimationForKey(spin->spinnerView()->layer(), ZEBRotationAnimationKey);
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->keyPath, "transform.rotation.z");
    // This is 4π, two full turns in the two-second duration, so the spinner makes one turn per
    // second. Ending on whole turns lets the repeats join without a jump.
    EXPECT_NEAR(rotation->toValue, 12.566371, 1e-6);
    EXPECT_EQ(rotation->duration, 2);
    EXPECT_TRUE(rotation->repeatsForever && rotation->cumulative && !rotation->removedOnCompletion);
    // Zero progress counts as no progress yet: the spinner keeps turning and no indicator is
    // created.
    spin->setProgressAnimated(0, true);
    EXPECT_TRUE(spin->showingSpinner());
    EXPECT_FALSE(spin->progressIndicator());
    // The first value above zero switches over: the spinner is hidden, its animation is removed
    // and the indicator takes its place.
    spin->setProgressAnimated(0.1, true);
    EXPECT_FALSE(spin->showingSpinner());
    EXPECT_TRUE(spin->spinnerView()->isHidden());
    ASSERT_TRUE(spin->progressIndicator());
    EXPECT_FALSE(spin->progressIndicator()->isHidden());
    EXPECT_FALSE(UXRotationAnimationForKey(spin->spinnerView()->layer(), ZEBRotationAnimationKey));
    spin->showProgressAnimation();
    EXPECT_FALSE(spin->showingSpinner()) << "progress is shown once it is above zero";
}

TEST_F(ZEBAppRowsTests, TheFourStateButtonTakesTapsOnlyToInstallAndFramesTheVisibleLabel) {
    auto button = ZEBAppInstallButton::initWithFrame({0, 0, 120, 40});
    button->layoutSubviews();
    // Install comes last, so the button also has to become enabled again after three modes that
    // disable it.
    for (auto mode : {ZEBAppInstallButtonMode::Installed, ZEBAppInstallButtonMode::Unavailable, ZEBAppInstallButtonMode::Installing,
                      ZEBAppInstallButtonMode::Install}) {
        SCOPED_TRACE(static_cast<int>(mode));
        button->setModeAnimated(mode, true);
        EXPECT_EQ(button->isEnabled(), mode == ZEBAppInstallButtonMode::Install);
        EXPECT_EQ(button->lastAnimationDuration(), 0.5);
        auto shown = button->labelForMode(mode);
        // All four labels stay in place and are switched by alpha, so exactly one is visible in
        // each mode.
        for (auto each : {ZEBAppInstallButtonMode::Install, ZEBAppInstallButtonMode::Installed, ZEBAppInstallButtonMode::Unavailable,
                          ZEBAppInstallButtonMode::Installing})
            EXPECT_EQ(button->labelForMode(each)->alpha(), each == mode ? 1 : 0);
        const GRRect f = shown->frame();
        // The outline reaches 11 points past the label on the left, 9 on the right and 3.5 above
        // and below. A label at (50, 10) of 60 by 18 gets an outline at (39, 6.5) of 80 by 25.
        EXPECT_EQ(button->outline()->frame(), (GRRect{f.origin.x - 11, f.origin.y - 3.5, f.size.width + 20, f.size.height + 7}));
    }
    // The value 9 matches no mode, so no label is found and the outline is computed from an empty
    // frame instead of failing.
    button->updateOutlineEnabledForMode(true, static_cast<ZEBAppInstallButtonMode>(9));
    EXPECT_EQ(button->outline()->frame(), (GRRect{-11, -3.5, 20, 7})) << "no label: the zero rectangle";
    // The preferred size covers the widest and the tallest label, not just the visible one, so it
    // stays the same when the mode changes. The size passed in does not limit it, as the call with
    // (0, 0) shows.
    GRSize widest{0, 0};
    for (auto each : {button->installLabel(), button->installedLabel(), button->unavailableLabel(), button->installingLabel()}) {
        widest.width = std::max(widest.width, each->sizeThatFits({1e6, 1e6}).width);
        widest.height = std::max(widest.height, each->sizeThatFits({1e6, 1e6}).height);
    }
    EXPECT_EQ(button->sizeThatFits({0, 0}), (GRSize{widest.width + 20, widest.height + 7}));
}

}  // namespace
