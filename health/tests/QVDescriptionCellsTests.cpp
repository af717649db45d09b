// The description view of a display type and the small cells of the
// display-type and category pages.

#include <gtest/gtest.h>

#include "platform/ui/UXTableAppearance.h"

#include "health/QVProfile.h"
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDescriptionTableFooterView.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailCells.h"
#include "health/Views/TableView Cells/QVDisplayTypeDescriptionView.h"
#include "health/Views/TableView Cells/QVZeroruZataCategoryTitleTableViewCell.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTableAppearance.h"

namespace {

// Body mass's row with the description keys given.
XJDisplayTypeRef typeWith(const KQDictionary& extra) {
    KQDictionary row = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(4)->dictionaryRepresentation();
    // Removed first and set afterwards: the other way round would drop the keys just given. A test
    // therefore sees only its own description texts, while other keys, such as "favorite", keep
    // body mass's value unless overridden.
    for (const auto& key : {"summary", "summaryForPairedWatch", "summaryAttribution", "summaryAttributionLink", "cautionaryText"})
        row.remove(key);
    for (const auto& [key, value] : extra) row.set(key.stringValue(), value);
    return XJDisplayType::initFromDictionary(row);
}

// Looks at direct children only; a description view nested deeper is not counted.
size_t descriptionViewsIn(UXView& view) {
    size_t count = 0;
    for (const auto& sub : view.subviews()) count += kq::as<QVDisplayTypeDescriptionView>(sub.get()) ? 1 : 0;
    return count;
}

using QVDescriptionCellsTest = KQTestEnvironment;

TEST_F(QVDescriptionCellsTest, TheLayoutStringsFollowTheElementsAndReadWithTheStyleMetrics) {
    const KQDictionary full = {{"summary", "About weight."}, {"summaryAttribution", "Source: the society"},
                               {"summaryAttributionLink", "https://society.example"}, {"cautionaryText", "Not advice."}};
    struct Case {
        const char* name;
        KQDictionary row;
        bool attribution;
        uint64_t style;
        // One horizontal string per element, then a single vertical string that chains them from
        // top to bottom.
        std::vector<std::string> strings;
    } cases[] = {
        {"nothing", {}, true, 0, {"H:|[_descriptionLabel]|", "V:|-M-[_descriptionLabel]-M-|"}},
        {"heading", {{"summary", "About weight."}}, true, 1,
         {"H:|[_descriptionHeadingLabel]|", "H:|[_descriptionLabel]|", "V:|-T-[_descriptionHeadingLabel]-M-[_descriptionLabel]-M-|"}},
        {"all", full, true, 0,
         {"H:|[_descriptionLabel]|", "H:|[_attributionTextView]|", "H:|[_cautionaryLabel]|",
          "V:|-M-[_descriptionLabel]-A-[_attributionTextView]-A-[_cautionaryLabel]-M-|"}},
        {"attribution off", full, false, 0,
         {"H:|[_descriptionLabel]|", "H:|[_cautionaryLabel]|", "V:|-M-[_descriptionLabel]-A-[_cautionaryLabel]-M-|"}},
    };
    // An element without text leaves no gap behind: it drops out of both directions, and its
    // neighbours are joined by the spacing that remains.
    for (const auto& c : cases) {
        auto view = QVDisplayTypeDescriptionView::initWithDisplayTypeShowAttributionTextStyle(typeWith(c.row), c.attribution, c.style);
        EXPECT_EQ(view->layoutStrings(), c.strings) << c.name;
        // Needs both the flag and a text. The last case has the text but the flag is off, so there
        // is no view.
        EXPECT_EQ(view->attributionTextView() != nullptr, c.attribution && c.row.contains(KQValue("summaryAttribution"))) << c.name;
        // The heading depends on the style alone, not on the type's texts.
        EXPECT_EQ(view->descriptionHeadingLabel() != nullptr, c.style == 1) << c.name;
        // Every string reads: a string the format reader cannot take gives no constraints at all.
        for (const auto& format : c.strings)
            EXPECT_FALSE(UXLayoutConstraint::constraintsWithVisualFormat(format, QVDisplayTypeDescriptionView::metricsForStyle(c.style),
                                                                         view->layoutViews())
                             .empty())
                << c.name << " " << format;
    }
    // The names in the strings are looked up here. At style 0 "V:|-M-[_descriptionLabel]-M-|"
    // leaves 10 points above and below the label; at style 1 the heading starts 21 points down.
    EXPECT_EQ(QVDisplayTypeDescriptionView::metricsForStyle(0),
              (QVDisplayTypeDescriptionView::Metrics{{"P", 16}, {"M", 10}, {"D", 28}, {"A", 2}, {"T", 0}}));
    EXPECT_EQ(QVDisplayTypeDescriptionView::metricsForStyle(1),
              (QVDisplayTypeDescriptionView::Metrics{{"P", 10}, {"M", 10}, {"D", 0}, {"A", 2}, {"T", 21}}));
    EXPECT_EQ(QVDisplayTypeDescriptionView::minimumHeightForStyle(0), 42);
    EXPECT_EQ(QVDisplayTypeDescriptionView::minimumHeightForStyle(1), 55);
    // A style other than 0 and 1 has no minimum height.
    EXPECT_EQ(QVDisplayTypeDescriptionView::minimumHeightForStyle(2), 0);
    // The cell shows its view in style 0, hence the same 42.
    EXPECT_EQ(QVDisplayTypeDescriptionTableViewCell::minimumHeight(), 42);
    // The view cannot be made from a frame alone; it has to go through the initialiser that takes
    // a display type.
    EXPECT_THROW(QVDisplayTypeDescriptionView::initWithFrame({}), KQException);
}

TEST_F(QVDescriptionCellsTest, ThePairedWatchSummaryShowsOnlyWhenAWatchIsPairedAndItHasOne) {
    struct Case {
        bool paired;
        const char* watchSummary;
        const char* shown;
    } cases[] = {{true, "On your watch.", "On your watch."}, {true, "", "On your phone."}, {false, "On your watch.", "On your phone."}};
    // An empty watch summary counts as none, so the phone text stands in the second case. In the
    // third the watch text is there, but no watch is paired.
    for (const auto& c : cases) {
        // Set before the view is made, so that the choice of text sees it.
        XJHealthStoreTesting::setPairedWatch(c.paired);
        auto view = QVDisplayTypeDescriptionView::initWithDisplayTypeShowAttributionTextStyle(
            typeWith({{"summary", "On your phone."}, {"summaryForPairedWatch", c.watchSummary}}), true, 0);
        EXPECT_EQ(view->descriptionLabel()->text(), c.shown) << c.paired << c.watchSummary;
    }
}

TEST_F(QVDescriptionCellsTest, ACompanionLinkOpensThroughTheWorkspaceOnlyOnATapAndOnlyWithItsRouteShape) {
    auto view = QVDisplayTypeDescriptionView::initWithDisplayTypeShowAttributionTextStyle(typeWith({}), true, 0);
    auto text = UXTextView::initWithFrame({});
    struct Case {
        const char* url;
        UXTextItemInteraction interaction;
        // The expected return value: true leaves the link to the text view, false means that the
        // text view must not act on it, whether or not the view opened it.
        bool textViewHandles;
        // A zizazi link is opened only by the default action and only with a plain root value. A
        // path may be added, but a path without root, another key such as reset, or an escape or
        // quote in the value stops it. A refused link is not handed back to the text view either.
        bool opened;
    } cases[] = {
        {"https://society.example/about", UXTextItemInteraction::InvokeDefaultAction, true, false},
        {"zizazi:root=HEALTH&path=PRIVACY", UXTextItemInteraction::Preview, false, false},
        {"zizazi:root=HEALTH&path=PRIVACY", UXTextItemInteraction::PresentActions, false, false},
        {"zizazi:root=HEALTH&path=PRIVACY", UXTextItemInteraction::InvokeDefaultAction, false, true},
        {"zizazi:root=HEALTH", UXTextItemInteraction::InvokeDefaultAction, false, true},
        {"zizazi:path=PRIVACY", UXTextItemInteraction::InvokeDefaultAction, false, false},
        {"zizazi:root=HEALTH&reset=ALL", UXTextItemInteraction::InvokeDefaultAction, false, false},
        {"zizazi:root=HE%20A\"LTH", UXTextItemInteraction::InvokeDefaultAction, false, false},
    };
    // Started before the loop, so it covers the log lines of all the cases.
    KQLogCapture capture;
    for (const auto& c : cases) {
        // Empties the list of requests, so the count below belongs to this case alone.
        KQApplicationTesting::reset();
        auto url = KQURL::URLWithString(c.url);
        // Each address parses, even the last one with its quote, so a refusal comes from the view
        // and not from a bad URL.
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(view->textViewShouldInteractWithURLInRangeInteraction(*text, *url, {0, 1}, c.interaction), c.textViewHandles) << c.url;
        const auto requests = KQApplicationTesting::requests();
        // Stops the test on a wrong count, because requests[0] is read next.
        ASSERT_EQ(requests.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened) {
            // The address is passed on exactly as the row gave it.
            EXPECT_EQ(requests[0].url, c.url);
            EXPECT_TRUE(requests[0].options.get("TrustedURL").boolValue());
        }
    }
    // The log names the scheme, never the address the row was given.
    // (The launcher's own line about the open is the platform's.)
    for (const auto& line : capture.lines())
        if (line.fullText.find("link") != std::string::npos) {
            EXPECT_EQ(line.fullText.find("HEALTH"), std::string::npos) << line.fullText;
        }
    // This line contains "link" as well, so the loop above had at least one line to check.
    EXPECT_TRUE(capture.containsLine("Opening a zizazi link"));
}

TEST_F(QVDescriptionCellsTest, TheDescriptionCellHoldsOneViewPerTypeAndTheFooterTheHeadingStyle) {
    auto cell = QVDisplayTypeDescriptionTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "d");
    EXPECT_TRUE(cell->showAttributionText());
    // No view is built until a type is set.
    EXPECT_EQ(descriptionViewsIn(*cell->contentView()), 0u);
    auto type = typeWith({{"summary", "About weight."}, {"summaryAttribution", "Source"}});
    cell->setDisplayType(type);
    EXPECT_EQ(descriptionViewsIn(*cell->contentView()), 1u);
    // Kept so that the view built later can be compared with this one.
    auto first = cell->descriptionView();
    cell->setShowAttributionText(false);
    // Changing the flag leaves the present view as it is; the new value counts from the next
    // setDisplayType().
    EXPECT_NE(first->attributionTextView(), nullptr);
    // The same type again still rebuilds the view. The old one has to be taken out, or the count
    // would be 2.
    cell->setDisplayType(type);
    EXPECT_EQ(descriptionViewsIn(*cell->contentView()), 1u);
    EXPECT_NE(cell->descriptionView(), first);
    EXPECT_EQ(cell->descriptionView()->attributionTextView(), nullptr);
    EXPECT_EQ(cell->descriptionView()->style(), 0u);

    // The footer uses the heading style and shows the attribution without being told to.
    auto footer = QVDisplayTypeDescriptionTableFooterView::initWithDisplayType(type);
    EXPECT_EQ(footer->descriptionView()->style(), 1u);
    EXPECT_NE(footer->descriptionView()->attributionTextView(), nullptr);
    EXPECT_EQ(footer->descriptionLabel()->text(), "About weight.");
}

TEST_F(QVDescriptionCellsTest, TitleBaselinesAreThirtyFourOrFiftyTwoPointsAndScaleWithTheTextSize) {
    auto regular = QVZeroruZataCategoryTitleTableViewCell::initWithHeaderTypeReuseIdentifier(0, "TitleTableViewCell");
    auto tall = QVZeroruZataCategoryTitleTableViewCell::initWithHeaderTypeReuseIdentifier(1, "TitleTallTableViewCell");
    EXPECT_EQ(regular->topConstraint()->constant(), 34);
    EXPECT_EQ(tall->topConstraint()->constant(), 52);
    EXPECT_EQ(regular->bottomConstraint()->constant(), 8);
    // The mask holds two bits, 32768 and 2. Comparing with the whole mask asks for both, where a
    // test for nonzero would pass with either one.
    EXPECT_EQ(regular->titleLabel()->font()->fontDescriptor().symbolicTraits & 32770u, 32770u);
    // Both constraints can be changed after creation: the bottom one takes the distance as given,
    // and the top one follows the header type from 34 to 52.
    regular->setLastBaselineToBottomDistance(13);
    EXPECT_EQ(regular->bottomConstraint()->constant(), 13);
    regular->setHeaderType(1);
    EXPECT_EQ(regular->topConstraint()->constant(), 52);
    regular->setTitleText("TODAY");
    EXPECT_EQ(regular->titleLabel()->text(), "TODAY");

    // Read before the change, because the cell is handed the former traits and has to find the new
    // size itself.
    const auto previous = UXApplication::sharedApplication()->preferredContentSizeCategory();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraExtraExtraLarge);
    tall->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    // Only growth is checked, since the exact distance depends on how the font scales at this
    // size.
    EXPECT_GT(tall->topConstraint()->constant(), 52);
    EXPECT_GT(tall->bottomConstraint()->constant(), 8);
    // A title cell needs a header type, so the general cell initialiser throws.
    EXPECT_THROW(QVZeroruZataCategoryTitleTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "t"), KQException);

    auto noData = QVZeroruZataCategoryNoDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "n");
    noData->setDisplayTypeText("Steps");
    EXPECT_EQ(noData->textLabel()->text(), "Steps");
    EXPECT_EQ(noData->displayTypeText(), "Steps");
    EXPECT_EQ(UXLabelHyphenationFactor(*noData->textLabel()), 0.55);
}

TEST_F(QVDescriptionCellsTest, TheFavouriteSwitchFollowsTheControllerOnlyForTypesThatCanBecomeFavourites) {
    auto profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    auto favorites = profile->favoriteDisplayTypesController();
    struct Case {
        const char* name;
        XJDisplayTypeRef type;
        // Both types come from the same row and differ only in "favorite", so the switch cannot
        // react to anything else.
        bool follows;
    } cases[] = {{"can become a favourite", typeWith({}), true}, {"cannot", typeWith({{"favorite", false}}), false}};
    for (const auto& c : cases) {
        auto cell = XJFavoriteSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "f");
        // The controller is in place before the type, so the cell can follow it as soon as it
        // knows which type to ask about.
        cell->setFavoriteDisplayTypesController(favorites);
        cell->setDisplayType(c.type);
        cell->setDisplayType(c.type);  // a second set keeps one registration
        EXPECT_FALSE(cell->isOn()) << c.name;
        // Set on the controller, not on the cell, and for both types. The switch of a type that
        // cannot become a favourite must stay off even then.
        favorites->setIsFavoritedDisplayType(true, c.type);
        // The change reaches the cell through queued work, so the queue has to run before the
        // switch is read.
        runUntilIdle();
        EXPECT_EQ(cell->isOn(), c.follows) << c.name;
        // Shows that the switch also goes off again, and leaves the shared controller without
        // favourites for the next case.
        favorites->setIsFavoritedDisplayType(false, c.type);
        runUntilIdle();
        EXPECT_FALSE(cell->isOn()) << c.name;
    }
}

}  // namespace
