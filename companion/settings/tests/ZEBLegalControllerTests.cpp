/*
 * Checks which legal rows a watch gets, how a row tapped before the documents arrive behaves, and
 * what the opened pages show and do. A test describes a watch by its properties and capabilities,
 * opens the pane on a navigation stack, taps a row or passes documents or an error to the pane's
 * handler, and then reads the page's web view. Several tests create a page directly once the pane
 * has its documents, because the page finds them without being handed them.
 */
#include <gtest/gtest.h>

#include "companion/settings/legal/ZEBLegalController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/intl/KQLocale.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// The notices mix an anchor within the page, a script, a web link and a javascript link, so one
// document serves the text, script and link tests. The flag says whether the SAR statement already
// contains the pointer to its web page.
KQDictionary documents(bool sarURLAdded = false) {
    return KQDictionary{{kJUSLegalDocumentsLegalNoticesKey, "<p>Notices <a href=\"#part2\">below</a></p><script>steal()</script>"
                                                            "<p>Visit <a href=\"https://example.com/x\">us</a> or "
                                                            "<a href=\"javascript:run()\">this</a>.</p>"},
                        {kJUSLegalDocumentsLicenseKey, "<p>License text</p>"},
                        {kJUSLegalDocumentsSarStatementKey, "<p>SAR statement</p>"},
                        {kJUSLegalDocumentsSarUrlAddedKey, sarURLAdded},
                        {kJUSLegalDocumentsBuiltinAppsKey, "<p>Apps</p>"}};
}

// Keeps the opened pane and its navigation stack as members, so tap() and top() work on whatever
// open() made last.
class ZEBLegalControllerTests : public ZEBSettingsListTestBase {
protected:
    // No watch is started here, because each test chooses its own properties first. The long
    // timeout keeps a pending request alive until the test answers it.
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        JUSManagerTesting::setTimeout(60);
    }
    // Hides the base class's function of the same name so that properties can be given too. The
    // device is registered before the active watch is read back from the shared registry.
    void startWatch(KQDictionary properties = {}, std::set<std::string> capabilities = {}) {
        VXTestRegistryDevice device;
        device.properties = std::move(properties);
        device.capabilities = std::move(capabilities);
        registry = VXTestRegistry::initListeningWithDevice(device);
        watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    }
    std::shared_ptr<ZEBLegalController> open() {
        pane_ = ZEBLegalController::init();
        nav_ = UXNavigationController::initWithRootViewController(XTListController::init());
        nav_->pushViewControllerAnimated(pane_, false);
        pane_->specifiers();
        pane_->table()->numberOfSections();
        return pane_;
    }
    // Needs open() to have run and the row to exist. The assertion inside a helper ends only the
    // helper, so the test itself goes on after a failed tap.
    void tap(const std::string& id) {
        ASSERT_TRUE(UXTestDriver::selectRow(*pane_->table(), *pane_->indexPathForSpecifier(pane_->specifierForID(id))));
    }
    template <class Page>
    std::shared_ptr<Page> top() {
        // Gives null when the page on top is of another class, which lets a test check for a page
        // by its type.
        return kq::as<Page>(nav_->topViewController());
    }
    std::shared_ptr<ZEBLegalController> pane_;
    std::shared_ptr<UXNavigationController> nav_;
};


// This and the next test differ in the system version alone, 4.0 against 3.2, which decides
// whether the built-in apps row appears.
TEST_F(ZEBLegalControllerTests, AMossleafWatchOnFourHasTheBuiltinAppsRowBeforeRFExposure) {
    startWatch(KQDictionary{{VXDevicePropertyMossleafDevice, true}, {VXDevicePropertySystemVersion, "4.0"}});
    open();
    EXPECT_EQ(ids(pane_->specifiers()),
              (std::vector<std::string>{"[]", "LEGAL_NOTICES", "LICENSE", "WARRANTY_POINTER", "BUILTIN_APPS", "RF_EXPOSURE"}));
}

TEST_F(ZEBLegalControllerTests, AMossleafWatchBeforeFourHasFourRows) {
    startWatch(KQDictionary{{VXDevicePropertyMossleafDevice, true}, {VXDevicePropertySystemVersion, "3.2"}});
    open();
    EXPECT_EQ(ids(pane_->specifiers()), (std::vector<std::string>{"[]", "LEGAL_NOTICES", "LICENSE", "WARRANTY_POINTER", "RF_EXPOSURE"}));
}

TEST_F(ZEBLegalControllerTests, ARowTappedBeforeTheAnswerSpinsAndOpensOnIt) {
    startWatch();
    open();
    // A table 2000 points high has room for every row, so the cell for the tapped row exists. It
    // is fetched before the tap, so the same cell can be watched gaining and losing its spinner.
    pane_->table()->setFrame({0, 0, 375, 2000});
    pane_->table()->layoutSubviews();
    const auto row = *pane_->indexPathForSpecifier(pane_->specifierForID("LEGAL_NOTICES"));
    auto cell = pane_->table()->cellForRowAtIndexPath(row);
    ASSERT_TRUE(cell);
    tap("LEGAL_NOTICES");
    EXPECT_EQ(pane_->remoteLoadingSpecifier(), pane_->specifierForID("LEGAL_NOTICES"));
    // Nothing is pushed yet: the page waits for the documents.
    EXPECT_EQ(nav_->topViewController(), pane_);
    // The tapped row spins white in place of its disclosure arrow until the answer comes.
    auto spinner = kq::as<UXActivityIndicatorView>(cell->accessoryView());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::None);
    // The answer clears the waiting row, puts the cell back and opens the page in a single step.
    pane_->handleLegalDocumentsError(documents(), nullptr);
    EXPECT_FALSE(pane_->remoteLoadingSpecifier());
    EXPECT_FALSE(cell->accessoryView());
    auto page = top<ZEBLegalNoticesPane>();
    ASSERT_TRUE(page);
    // Links are reduced to their words and the script's content does not show up in the text.
    EXPECT_EQ(page->webView()->text(), "Notices below\nVisit us or this.");
    // The tap joined the request already under way and did not send a second one.
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageLegalDocuments), 1);
    // A document reads as part of the dark page: no zoom on a double tap, loaded at once, light indicators.
    const UXWebViewOptions& options = page->webView()->options();
    EXPECT_FALSE(options.doubleTapZoom);
    EXPECT_TRUE(options.loadsSynchronously);
    EXPECT_TRUE(options.whiteScrollIndicator);
    EXPECT_FALSE(options.opaque);
    EXPECT_FALSE(options.dataDetectors);
}

// No documents are handed over in this test, so the warranty page cannot be waiting for them. The
// region code DE selects the two-year text.
TEST_F(ZEBLegalControllerTests, TheWarrantyOpensAtOnceAndFollowsTheRegion) {
    startWatch(KQDictionary{{VXDevicePropertyRegionCode, "DE"}});
    open();
    tap("WARRANTY_POINTER");
    auto page = top<ZEBWarrantyPointerPane>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webView()->text(), "Your watch carries a two-year limited warranty.");
}

TEST_F(ZEBLegalControllerTests, AOneYearRegionGetsTheOneYearWarranty) {
    // Only the region info is given, without a region code, and this region gets the one-year
    // text.
    startWatch(KQDictionary{{VXDevicePropertyRegionInfo, "ZZ/Z"}});
    open();
    EXPECT_EQ(ZEBWarrantyPointerPane::init()->webView()->text(), "Your watch carries a one-year limited warranty.");
}

// After an error the licence page still opens, with a text that names the watch's version and has
// one link, and an alert reports the failure.
TEST_F(ZEBLegalControllerTests, AnErrorOpensAWaitingLicenceWithItsFallbackAlertsAndTheNextTapAsksAgain) {
    startWatch(KQDictionary{{VXDevicePropertySystemVersion, "5.1"}});
    open();
    tap("LICENSE");
    pane_->handleLegalDocumentsError(std::nullopt, KQError::errorWithDomain(JUSErrorDomain, 1));
    auto page = top<ZEBLicensePane>();
    ASSERT_TRUE(page);
    EXPECT_NE(page->webView()->text().find("5.1"), std::string::npos);
    ASSERT_EQ(page->webView()->links().size(), 1u);
    auto alert = kq::as<UXAlertController>(pane_->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().value_or("").find("Legal Controller Loading"), std::string::npos);
    ASSERT_TRUE(alert->_tapActionTitled("OK"));
    // The licence page is popped so that the next tap starts from the pane, and the last check can
    // tell whether a page was pushed over it.
    nav_->popViewControllerAnimated(false);
    runUntilIdle();
    // Counting from here shows that the error made the pane ask again. The notices page stays
    // closed, since that new request has no answer yet.
    const int64_t before = JUSManagerTesting::requestCount(JUSMessageLegalDocuments);
    tap("LEGAL_NOTICES");
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageLegalDocuments), before + 1);
    EXPECT_EQ(nav_->topViewController(), pane_);
}

TEST_F(ZEBLegalControllerTests, TheRFPointerIsAddedOnceOverASecureAddressWithTheEnglishFallback) {
    startWatch(KQDictionary{{VXDevicePropertyProductType, "TK-42"}}, {XKTCellularDataCapabilityUUID});
    // No text exists for this made-up locale, so the address has to end in the English folder.
    KQLocale::setCurrentLocaleIdentifier("xx_ZZ");
    open();
    // The statement arrives without its pointer, so the page adds one built from the product type,
    // TK-42.
    pane_->handleLegalDocumentsError(documents(false), nullptr);
    auto markup = ZEBRFExposurePane::init()->markupString().value_or("");
    EXPECT_NE(markup.find("<a href=\"https://www.orvane.com/legal/rfexposure/TK-42/en/\">"), std::string::npos) << markup;
    EXPECT_NE(markup.find(KQBundle::mainBundle()->localizedStringForKey("CELLULAR_INFO", {}, "Tidora")), std::string::npos);

    // This time the watch says the pointer is already there, so adding it would show it twice. The
    // cellular paragraph does not depend on that flag and appears in both cases.
    pane_->handleLegalDocumentsError(documents(true), nullptr);
    markup = ZEBRFExposurePane::init()->markupString().value_or("");
    EXPECT_EQ(markup.find("rfexposure"), std::string::npos);
    EXPECT_NE(markup.find(KQBundle::mainBundle()->localizedStringForKey("CELLULAR_INFO", {}, "Tidora")), std::string::npos);
}

TEST_F(ZEBLegalControllerTests, PagesRunOnlyTheAppsStylingAndOnlyTheWarrantyFlipsRightToLeft) {
    startWatch();
    open();
    pane_->handleLegalDocumentsError(documents(), nullptr);
    // The pages take the layout direction when they are created, so it is set just before and put
    // back straight after, leaving the rest of the run left to right.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    auto notices = ZEBLegalNoticesPane::init();
    auto warranty = ZEBWarrantyPointerPane::init();
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
    const std::string& css = notices->webView()->userStyleSheet();
    // Position 0 means that the style sheet begins with the link rule, ahead of the body rule.
    EXPECT_EQ(css.find("a:link"), 0u);
    EXPECT_LT(css.find("a:link"), css.find("body {font: 12px"));
    EXPECT_EQ(css.find("rtl"), std::string::npos);
    EXPECT_NE(warranty->webView()->userStyleSheet().find("body {direction: rtl !important; }"), std::string::npos);
    const auto& scripts = notices->webView()->evaluatedScripts();
    // Three scripts from the app ran, the first two setting the background and text colours, while
    // the single script in the document was dropped and counted.
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].find("document.body.style.backgroundColor="), 0u);
    EXPECT_EQ(scripts[1].find("document.body.style.color="), 0u);
    EXPECT_EQ(notices->webView()->droppedPageScripts(), 1u);
}

TEST_F(ZEBLegalControllerTests, ATappedLinkLeavesTheAppOnlyForAWebAddressAndAnchorsStayInThePage) {
    startWatch();
    open();
    pane_->handleLegalDocumentsError(documents(), nullptr);
    auto page = ZEBLegalNoticesPane::init();
    auto web = page->webView();
    ASSERT_EQ(web->links().size(), 3u);
    // All three taps are accepted, but they end differently: the first moves to an anchor in the
    // page, the second opens outside the app, and the third, a javascript address, opens nothing.
    ASSERT_TRUE(web->_tapLinkAtIndex(0));
    ASSERT_TRUE(web->_tapLinkAtIndex(1));
    ASSERT_TRUE(web->_tapLinkAtIndex(2));
    EXPECT_EQ(UXApplicationTesting::openedURLs(), (std::vector<std::string>{"https://example.com/x"}));
    EXPECT_EQ(web->fragment(), "part2");
}

}  // namespace
