/*
 * Drives the opt-in pages through the shared fixture and checks what a tap writes, how a page lays
 * itself out, which artwork it picks and what it tells the UI automation. Interaction tests set
 * the location switch, show a page, send touch events to its buttons and then compare the engine's
 * calls and the watch choices with exact lists, so an extra write fails as surely as a missing
 * one. Layout tests use small page classes defined here, whose overrides return chosen answers.
 * Settings have to be in place before a page is shown, and registry changes are followed by
 * runUntilIdle before anything reads them.
 */
#include <gtest/gtest.h>

#include "companion/optins/ZEBDiagnosticsOptinViewController.h"
#include "companion/optins/ZEBLocationOptinViewController.h"
#include "companion/optins/ZEBHealthChoiceViewController.h"
#include "companion/optins/ZEBOrvaneIDSkippedBenefitsViewController.h"
#include "companion/optins/ZEBPasscodePages.h"
#include "companion/optins/ZEBSOSPages.h"
#include "companion/optins/ZEBTocksetAppsChoiceViewController.h"
#include "companion/optins/ZEBUnifiedOptinFYIViewController.h"
#include "companion/optins/ZEBUnlockPages.h"
#include "companion/optins/ZEBVokraOptinViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/settings/ZEBAboutTextViewController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/location/KQLocation.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class ZEBOptinPatternTests : public ZEBOptinTest {};

// The driver taps by title, so the index only serves to look the title up, and it is checked first
// because actions() is indexed without a bounds check. A failed ASSERT returns from this helper
// alone; the calling test carries on.
void tapAction(UXAlertController& alert, size_t index) {
    ASSERT_LT(index, alert.actions().size());
    ASSERT_TRUE(UXTestDriver::tapAlertAction(alert, alert.actions()[index]->title()));
}

TEST_F(ZEBOptinPatternTests, CancellingTheConfirmationWritesNothingAndConfirmingWritesEveryPlaceThenOneDone) {
    // Starts switched off, so that the switch being on at the end can only come from the confirmed
    // tap.
    KQLocationTesting::setLocationServicesEnabled(false);
    auto page = show<ZEBLocationOptinViewController>();
    // Set before any tap because it runs from inside the engine's done call. That makes it a check
    // on order: a write that came after done would still be absent here, even if it showed up by
    // the end of the test.
    engine->onDone = [&] {
        // Every write lands before the page reports itself done.
        EXPECT_TRUE(KQLocationManager::locationServicesEnabled());
        EXPECT_EQ(watchChoices(), std::vector<std::string>{"locationChoice 1"});
    };
    // The second round shows that cancelling leaves the page usable: the same button has to raise
    // a fresh alert, and again nothing may be written.
    for (int round = 0; round < 2; ++round) {
        page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        auto alert = alertOver(page);
        // Stops the test before the dereference below if no alert came up.
        ASSERT_TRUE(alert);
        tapAction(*alert, 0);  // cancel
        runUntilIdle();
        EXPECT_FALSE(alertOver(page));
        EXPECT_TRUE(engine->calls.empty());
        EXPECT_TRUE(watchChoices().empty());
        EXPECT_FALSE(KQLocationManager::locationServicesEnabled());
    }
    page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Action 1 is the confirming one, next to cancel at 0.
    tapAction(*alertOver(page), 1);
    runUntilIdle();
    // The list covers all three taps, so it also proves that the two cancelled rounds added no
    // call of their own.
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle),
              KQAuthorizationStatus::AuthorizedWhenInUse);
}

TEST_F(ZEBOptinPatternTests, DecliningWritesNoWithoutAnAlert) {
    // Starts switched on, the reverse of the confirming test, so the final check proves that
    // declining really turns the switch off.
    KQLocationTesting::setLocationServicesEnabled(true);
    auto page = show<ZEBLocationOptinViewController>();
    page->alternateChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_FALSE(alertOver(page));
    // There is no runUntilIdle after the tap: declining has to finish within the touch event
    // itself, as no alert stands in between.
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_EQ(watchChoices(), std::vector<std::string>{"locationChoice 0"});
    EXPECT_FALSE(KQLocationManager::locationServicesEnabled());
    // Declining leaves the watch faces bundle undecided; it does not record a refusal for it.
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle),
              KQAuthorizationStatus::NotDetermined);
}

TEST_F(ZEBOptinPatternTests, TheAboutPageOpensAndClosesAnyNumberOfTimesChangingNothing) {
    KQLocationTesting::setLocationServicesEnabled(false);
    // Redirects the Wi-Fi key to its WLAN variant, which is why the header expected below speaks
    // of WLAN networks. It has to be set before the about page reads its text.
    LocalizableZQStringKeySetVariantForTesting("ABOUT_LOCATION_SERVICES_TEXT_WIFI", "ABOUT_LOCATION_SERVICES_TEXT_WLAN");
    auto page = show<ZEBLocationOptinViewController>();
    for (int round = 0; round < 3; ++round) {
        page->learnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        // The cast gives null both when nothing is presented and when the presented page is of
        // another class, so the next check covers both.
        auto about = std::dynamic_pointer_cast<ZEBAboutTextViewController>(page->presentedViewController());
        ASSERT_TRUE(about);
        EXPECT_EQ(about->titleString(), "About Location Services");
        EXPECT_EQ(about->headerString(),
                  "Location Services use GPS, Bluetooth and the locations of nearby WLAN networks and cell towers to find where you are.");
        ASSERT_EQ(about->bullets().size(), 8u);
        EXPECT_EQ(about->bullets().front(), "Traffic");
        EXPECT_EQ(about->bullets().back(), "Significant Locations");
        EXPECT_EQ(about->footerString(), "You can turn Location Services off at any time in Privacy settings.");
        // It shows them: the glyph, the title, the header, each bullet and the footer, one under the other.
        about->view()->setFrame({0, 0, 375, 667});
        // Layout is run by hand after the frame is set, because the positions compared below
        // depend on that width.
        about->viewDidLayoutSubviews();
        const auto& shown = about->textViews();
        ASSERT_EQ(shown.size(), 1 + 1 + 1 + 8 + 1u);
        EXPECT_TRUE(std::dynamic_pointer_cast<UXImageView>(shown.front())->image());
        std::vector<std::string> texts;
        for (size_t i = 1; i < shown.size(); ++i) {
            auto label = std::dynamic_pointer_cast<UXLabel>(shown[i]);
            ASSERT_TRUE(label);
            texts.push_back(label->text().value_or(""));
            EXPECT_GT(label->frame().height(), 0);
            // Each view starts at or below the end of the one before it: gaps are allowed,
            // overlaps are not. The loop starts at 1, so shown[i - 1] exists, and the first label
            // is measured against the glyph.
            EXPECT_GE(label->frame().y(), shown[i - 1]->frame().maxY());
        }
        EXPECT_EQ(texts.front(), "About Location Services");
        // texts begins at shown[1], so its indexes are one lower: texts[0] is the title, texts[1]
        // the header, texts[2] the first bullet (shown[3]) and texts[10] the footer. The bullet
        // sign and two spaces are added for display; bullets() holds the bare word.
        EXPECT_EQ(texts[2], "\u2022  Traffic");
        EXPECT_EQ(texts.back(), about->footerString());
        // The scrollable area has to reach the end of the footer, or the last lines could not be
        // scrolled into view.
        EXPECT_GE(about->scrollView()->contentSize().height, shown.back()->frame().maxY());
        // The first round closes the page through its button and the later ones call the handler
        // directly, so both ways have to dismiss it and leave it ready to open again.
        if (round == 0)
            about->doneButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        else
            about->donePressed();
        runUntilIdle();
        EXPECT_FALSE(page->presentedViewController());
    }
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(watchChoices().empty());
    EXPECT_FALSE(KQLocationManager::locationServicesEnabled());
}

// A page whose image answer is present but empty, unlike a page that gives no image answer, and
// whose OK title is looked up under a key that has no text.
class EmptyImagePage : public ZEBOptinViewController {
    KQ_CLASS(EmptyImagePage, ZEBOptinViewController)

public:
    static std::shared_ptr<EmptyImagePage> init() {
        auto page = std::shared_ptr<EmptyImagePage>(new EmptyImagePage());
        // Runs on the finished object rather than in a constructor, so any virtual method it calls
        // reaches this class's overrides. In a base constructor the base versions would answer.
        page->_initOptinPageWithStyle(96);
        return page;
    }
    std::optional<std::string> imageResource() override { return std::string(); }
    std::optional<std::string> okayButtonTitle() override { return ZEBOptinString("OK_TITLE_KEY_ABSENT"); }
};
KQ_REGISTER_CLASS(EmptyImagePage)

TEST_F(ZEBOptinPatternTests, NoOrEmptyImageLeavesTheImageOutAndAMissingTextShowsItsKey) {
    auto empty = show<EmptyImagePage>();
    EXPECT_FALSE(empty->imageView());
    EXPECT_EQ(empty->style(), 96u);
    // value_or(true) turns a missing answer into a failure: the page has to say false explicitly.
    EXPECT_FALSE(empty->holdBeforeDisplaying().value_or(true));
    ASSERT_TRUE(empty->okayButton());
    EXPECT_EQ(empty->okayButton()->titleForState(UXControlState::Normal), "OK_TITLE_KEY_ABSENT");
    auto locating = show<ZEBLOCTOptinViewController>();
    EXPECT_FALSE(locating->imageView());
    // The counterpart: a page that does name artwork gets an image view, so the missing ones above
    // are not just how every page looks.
    EXPECT_TRUE(show<ZEBDiagnosticsOptinViewController>()->imageView());
}

// What a layout case's page answers: its style, texts, buttons and layout hooks.
struct LayoutAnswers {
    // The order of these members matters, because the layout cases fill them by position: style,
    // heading, the suggested, alternate, learn-more and OK titles, body, then the five distances.
    // Trailing members left out keep the defaults given here, so a case that stops after the OK
    // title has a 16 point side and 12 point paddings.
    uint64_t style = 86;
    std::optional<std::string> heading, suggested, alternate, learnMore, okay;
    std::string body = "Body";
    double side = 16, titleInset = 0, imagePadding = 12, okayPadding = 12, alternatePadding = 12;
};

class LayoutPage : public ZEBOptinViewController {
    KQ_CLASS(LayoutPage, ZEBOptinViewController)

public:
    using Answers = LayoutAnswers;
    // Hands the answers to the next page made, since init takes no arguments. A test has to set it
    // before show; as a static it keeps its value from one page to the next.
    static inline Answers next;
    static std::shared_ptr<LayoutPage> init() {
        auto page = std::shared_ptr<LayoutPage>(new LayoutPage());
        // Copied before the page is initialised, so that overrides called during that step already
        // give this case's answers rather than the defaults. The copy also keeps a page unchanged
        // when next is set for a later one.
        page->answers_ = next;
        page->_initOptinPageWithStyle(next.style);
        return page;
    }
    std::optional<std::string> titleString() override { return std::string("Title"); }
    std::optional<std::string> detailTitleString() override { return answers_.heading; }
    std::optional<std::string> detailString() override { return answers_.body; }
    std::optional<std::string> imageResource() override { return ZEBDeviceAssetPath("Screen-Diagnostics"); }
    std::optional<std::string> suggestedButtonTitle() override { return answers_.suggested; }
    std::optional<std::string> alternateButtonTitle() override { return answers_.alternate; }
    std::optional<std::string> learnMoreButtonTitle() override { return answers_.learnMore; }
    std::optional<std::string> okayButtonTitle() override { return answers_.okay; }
    double sidePadding() const override { return answers_.side; }
    double verticalTitleInset() const override { return answers_.titleInset; }
    double imageDetailPadding() const override { return answers_.imagePadding; }
    double okayButtonTopPadding() const override { return answers_.okayPadding; }
    double alternateButtonDetailTextPaddingWithImage() const override { return answers_.alternatePadding; }

private:
    Answers answers_;
};
KQ_REGISTER_CLASS(LayoutPage)

TEST_F(ZEBOptinPatternTests, TheKitLaysOutHeadingBodyImageAndAFilledChoiceOverPlainOnesAtThePagesFoot) {
    const std::string longBody(900, 'w');
    struct Case {
        std::string name;
        LayoutPage::Answers answers;
        std::vector<std::string> shown;  // the buttons top to bottom, the filled one first
        bool atFoot;                     // else right below the image, the first at its least gap
    };
    // The first two cases answer every title and differ in style: 86 drops the OK button, while 96
    // drops everything but OK. The long-body cases give the OK and alternate paddings different
    // values (31 and 0, then 31 and 12), so using the wrong one shows.
    const std::vector<Case> cases{
        {"a confirmed opt-in", {86, "What Is This?", "Accept", "Decline", "About", "OK"}, {"Accept", "Decline", "About"}, true},
        {"a notice offers its OK alone", {96, "Not Available", "Accept", "Decline", "About", "OK"}, {"OK"}, true},
        {"no suggested choice: the plain ones alone", {86, std::nullopt, std::nullopt, "Later", std::nullopt, std::nullopt},
         {"Later"}, true},
        {"a long body pushes the buttons below the image at its gap",
         {86, std::nullopt, std::nullopt, "Later", "About", std::nullopt, longBody, 40, 9, 5, 31, 0}, {"Later", "About"}, false},
        {"an OK below a long body at its own gap", {96, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "OK", longBody, 16, 0, 12, 31},
         {"OK"}, false},
    };
    // Default answers have a title inset of 0, which makes this page's title position the baseline
    // for every case. Setting them also clears whatever next held before.
    LayoutPage::next = {};
    const double plainTitleY = show<LayoutPage>()->titleLabel()->frame().y();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutPage::next = c.answers;
        auto page = show<LayoutPage>();
        // Laid out twice: the title inset must not add up.
        page->viewDidLayoutSubviews();
        const LayoutPage::Answers& a = c.answers;
        // With an inset of 9 the title has to sit exactly 9 below the baseline; an inset applied
        // on each layout pass would put it at least 18 below.
        EXPECT_EQ(page->titleLabel()->frame().y(), plainTitleY + a.titleInset);
        const GRRect detail = page->detailLabel()->frame();
        EXPECT_EQ(page->detailLabel()->text(), a.body) << "the heading is not part of the body";
        EXPECT_EQ(page->detailLabel()->font()->pointSize(), 15);
        EXPECT_EQ(detail.x(), a.side);
        // The side padding is taken off both edges: 375 - 2 * 16 = 343, or 295 with a side of 40.
        EXPECT_EQ(detail.width(), 375 - 2 * a.side);
        // An assertion, because the branch below dereferences the heading label whenever a heading
        // was given.
        ASSERT_EQ(bool(page->detailTitleLabel()), a.heading.has_value());
        if (a.heading) {
            EXPECT_EQ(page->detailTitleLabel()->text(), a.heading);
            EXPECT_GT(page->detailTitleLabel()->font()->pointSize(), page->detailLabel()->font()->pointSize());
            EXPECT_EQ(page->detailTitleLabel()->font()->weight(), UXFontWeight::Semibold);
            // A heading goes between title and body, 12 below the title and 4 above the body.
            // Without one, the body takes over the 12 point gap.
            EXPECT_EQ(page->detailTitleLabel()->frame().maxY() + 4, detail.y());
            EXPECT_EQ(page->detailTitleLabel()->frame().y(), page->titleLabel()->frame().maxY() + 12);
        } else {
            EXPECT_EQ(detail.y(), page->titleLabel()->frame().maxY() + 12);
        }
        ASSERT_TRUE(page->imageView());
        const GRRect image = page->imageView()->frame();
        EXPECT_EQ(image.y(), detail.maxY() + a.imagePadding);
        std::vector<std::shared_ptr<UXButton>> buttons;
        // Listed in the order the buttons should appear from top to bottom. Buttons the page did
        // not make are null and skipped, and the more-options button is included so that an
        // unexpected one breaks the count.
        for (const auto& b : {page->okayButton(), page->suggestedChoiceButton(), page->alternateChoiceButton(),
                              page->learnMoreButton(), page->moreOptionsButton()})
            if (b) buttons.push_back(b);
        // The counts have to agree before the loop, which uses one index for both lists.
        ASSERT_EQ(buttons.size(), c.shown.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(c.shown[i]);
            const GRRect frame = buttons[i]->frame();
            EXPECT_EQ(buttons[i]->titleForState(UXControlState::Normal), c.shown[i]);
            // The centre is 187.5, which a frame moved to whole points can miss by a half: a 288
            // wide button at x = 43 has its centre at 187.
            EXPECT_NEAR(frame.midX(), 375.0 / 2, 1);
            const bool filled = bool(buttons[i]->backgroundImageForState(UXControlState::Normal));
            EXPECT_EQ(filled, c.shown[i] == "Accept" || c.shown[i] == "OK");
            if (filled) {
                EXPECT_EQ(frame.size, (GRSize{288, XKTPillButtonHeight}));
            }
            if (i > 0) {
                EXPECT_EQ(frame.y(), buttons[i - 1]->frame().maxY() + 12);
            }
        }
        // The gap between the image and the first button tells the two placements apart. At the
        // foot, the last button ends 40 above the content's bottom edge and this gap is larger
        // than 12. Below a long body it is exactly the page's own padding: 0 above Later, 31 above
        // OK.
        const double lead = buttons.front()->frame().y() - image.maxY();
        if (c.atFoot) {
            EXPECT_EQ(buttons.back()->frame().maxY(), page->contentView()->bounds().height() - 40);
            EXPECT_GT(lead, 12);
        } else {
            EXPECT_EQ(lead, page->okayButton() ? a.okayPadding : a.alternatePadding);
        }
    }
}

// The suffix is that of the newest artwork not later than the watch's version, and each name has
// its own set. For 7.1, Loopra takes -v4 while Vokra stays at -v3; 2.0 comes before both and gets
// the plain name, and Location has no versions at all.
TEST_F(ZEBOptinPatternTests, ArtworkTakesTheWatchGenerationSuffix) {
    struct Case {
        std::string version, loopra, vokra;
    };
    for (const Case& c : std::vector<Case>{{"2.0", "Screen-Loopra", "Screen-Vokra"},
                                           {"3.2", "Screen-Loopra-v3", "Screen-Vokra-v3"},
                                           {"4.0", "Screen-Loopra-v4", "Screen-Vokra-v3"},
                                           {"7.1", "Screen-Loopra-v4", "Screen-Vokra-v3"}}) {
        SCOPED_TRACE(c.version);
        registry->setSystemVersion(watch, c.version);
        runUntilIdle();
        EXPECT_EQ(ZEBOptinVersionedImageResource("Screen-Loopra"), ZEBDeviceAssetPath(c.loopra));
        EXPECT_EQ(ZEBOptinVersionedImageResource("Screen-Vokra"), ZEBDeviceAssetPath(c.vokra));
        EXPECT_EQ(ZEBOptinVersionedImageResource("Screen-Location"), ZEBDeviceAssetPath("Screen-Location"));
    }
}

// Each opt-in page's artwork ships for every watch generation it names one for, at the size the page lays it out.
template <class... Pages>
std::vector<std::pair<std::string, std::shared_ptr<XKTSetupOptinViewController>>> pagesOf(ZEBOptinPatternTests&, auto show) {
    // Expands to one name and page pair per type, in the order the types are listed. The template
    // keyword is needed because the type of show depends on a template parameter.
    return {{std::string(Pages::kqClass()->name()), show.template operator()<Pages>()}...};
}

TEST_F(ZEBOptinPatternTests, EveryPagesArtworkShipsForEachWatchGeneration) {
    for (const std::string version : {"1.0", "2.0", "3.2", "4.0", "7.1"}) {
        SCOPED_TRACE(version);
        registry->setSystemVersion(watch, version);
        runUntilIdle();
        // The declared return type brings every page to one base pointer, so that different
        // classes fit in the same vector.
        auto made = [this]<class Page>() -> std::shared_ptr<XKTSetupOptinViewController> { return show<Page>(); };
        // The whole vector is built first, so every page has been shown for this version before
        // the first one is checked.
        for (const auto& [name, page] :
             pagesOf<ZEBDiagnosticsOptinViewController, ZEBLocationOptinViewController, ZEBFitnessRouteOptinViewController,
                     ZEBVokraOptinViewController, ZEBDictationOptinViewController, ZEBUnifiedOptinFYIViewController,
                     ZEBPasscodeChoiceViewController, ZEBPasscodeAdvancedViewController, ZEBUnlockPlaceholderViewController,
                     ZEBTocksetAppsChoiceViewController, ZEBHealthChoiceViewController, ZEBOrvaneIDSkippedBenefitsViewController,
                     ZEBLegacySOSController>(*this, made)) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(page->imageView());
            const UXImageRef image = page->imageView()->image();
            ASSERT_TRUE(image);
            // An image can be present and still be a placeholder, so a non-null check would not
            // notice missing artwork. The placeholder's name is printed to tell which asset was
            // wanted.
            EXPECT_FALSE(image->isPlaceholder()) << image->placeholderName();
            // The image view has to take the artwork's own size, with no scaling.
            EXPECT_EQ(page->imageView()->frame().size, image->size());
        }
    }
}

TEST_F(ZEBOptinPatternTests, EachPageDescribesItsScreensForTheAutomation) {
    struct Case {
        std::string className, description;
        // Also tells the two kinds of page apart below: 3 for pages with a confirmation alert, 2
        // for the one that goes straight on.
        size_t subViews;
    };
    for (const Case& c : std::vector<Case>{
             {"ZEBLocationOptinViewController", "Location view controller.  Inherits from OptinViewController", 3},
             {"ZEBLOCTOptinViewController", "Locate my Telvar view controller.  Inherits from OptinViewController", 3},
             {"ZEBDiagnosticsOptinViewController", "Analytics view controller.  Inherits from OptinViewController", 3},
             {"ZEBFitnessRouteOptinViewController", "Rorovuz view controller.  Inherits from OptinViewController", 2}}) {
        SCOPED_TRACE(c.className);
        const KQDictionary d = UXAutomationManager::descriptionOfClassNamed(c.className);
        EXPECT_EQ(d[UXAutomationDocumentationDescriptionSelector].stringValue(), c.description);
        EXPECT_EQ(d[UXAutomationSnagbookComponentSelector].stringValue(), "THIS IS THE SNAGBOOK COMPONENT");
        EXPECT_EQ(d[UXAutomationSubViewsSelector].arrayValue().size(), c.subViews);
        const KQDictionary views = d[UXAutomationViewsAndActionsSelector].dictionaryValue();
        const KQDictionary buttons = views[QDRZizaziDefaultView].dictionaryValue()[QDRZizaziButtonsKey].dictionaryValue();
        EXPECT_EQ(buttons[QDRZizaziAboutButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue(),
                  "ZEBAboutTextViewController:DefaultView");
        const std::string alternateLeadsTo =
            buttons[QDRZizaziAlternateChoiceButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue();
        // The alternate choice leads directly to the next view on every page, even where the
        // suggested one asks for confirmation first.
        EXPECT_EQ(alternateLeadsTo, QDRZizaziNextView);
        const std::string suggestedLeadsTo =
            buttons[QDRZizaziSuggestedChoiceButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue();
        if (c.subViews == 3) {
            // The confirmation alert: OK goes on, cancel comes back.
            const std::string alertView = suggestedLeadsTo.substr(suggestedLeadsTo.find(':') + 1);
            const KQDictionary alert = views[alertView].dictionaryValue()[QDRZizaziButtonsKey].dictionaryValue();
            EXPECT_EQ(alert[QDRZizaziOKButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue(),
                      QDRZizaziNextView);
            EXPECT_EQ(alert[QDRZizaziCancelButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue(),
                      c.className + ":DefaultView");
        } else {
            EXPECT_EQ(suggestedLeadsTo, QDRZizaziNextView);
        }
    }
}

}  // namespace
