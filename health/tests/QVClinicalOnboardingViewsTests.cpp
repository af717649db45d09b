// Onboarding views: typed words highlighted in search results, location
// texts, the location-services-off view, the learn-more page's Done button,
// the gateway row's logo position and the connected-account message row.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "platform/kits/healthinterface/XJBrandImageManager.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTextView.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// Builds each onboarding view by hand, feeds it data and reads back its labels, constraints and
// frames. SetUp makes a new records store and a data provider over it, and the cells receive that
// provider along with the object they show. Two static helpers keep the cases short: one fixes the
// colours and fonts for highlighting, the other fixes a search result's title and brand.
// Highlighting is checked first on the bare function and then through the search cell. Tests that
// compare geometry set a frame and force layout first, because frames say nothing before that.
class QVClinicalOnboardingViewsTest : public KQTestEnvironment {
protected:
    // The base environment comes up first so that the store is created inside it; the provider is
    // built last because it takes the store.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        records = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());
        provider = QVClinicalSourcesDataProvider::initWithHealthRecordsStore(records);
    }
    // Each colour role gets a different colour: red for the base, grey for the text around
    // matches, black for a match. A test can therefore tell from the colour alone which argument
    // was applied.
    static std::shared_ptr<UXMutableAttributedString> highlight(const std::string& text, const std::vector<std::string>& terms) {
        return qv_stringWithStringHighlightingStringsBaseColorBaseFontHighlightingBaseColorHighlightColorHighlightFont(
            text, terms, UXColor::redColor(), regular, UXColor::systemGrayColor(), UXColor::blackColor(), bold);
    }
    // Title and brand never vary, so a test differs just in the optional texts it passes. In the
    // title, "Saint" starts at index 0 and "Mary" at index 6, the two places the highlighting
    // tests look at.
    static std::shared_ptr<const XJClinicalProviderSearchResult> result(std::optional<std::string> subtitle, std::optional<std::string> locality,
                                                                        std::optional<std::string> region) {
        XJClinicalProviderSearchResult::Fields fields;
        fields.externalID = "r1";
        fields.title = "Saint Mary Hospital";
        fields.subtitle = std::move(subtitle);
        fields.locality = std::move(locality);
        fields.region = std::move(region);
        // The logo test seeds its image under this same identifier; change both together.
        fields.brand = XJClinicalBrand::brandWithExternalIDTitle("brand-kept", "Saint Mary");
        return XJClinicalProviderSearchResult::resultWithFields(fields);
    }
    // Both fonts are 15 points, so weight alone separates a match from the rest.
    static inline const UXFontRef regular = UXFont::systemFontOfSize(15);
    static inline const UXFontRef bold = UXFont::systemFontOfSizeWeight(15, UXFontWeight::Bold);
    std::shared_ptr<XJHealthRecordsStore> records;
    std::shared_ptr<QVClinicalSourcesDataProvider> provider;
};

TEST_F(QVClinicalOnboardingViewsTest, MatchedTermsAreBoldAndBlackAndTheRestTakesTheHighlightingBaseColour) {
    // The lower-case term has to find "Mary", so matching ignores case. The empty term beside it
    // must neither match anything nor switch the text to the plain base colour.
    auto text = highlight("Saint Mary", {"mary", ""});
    // Index 0 is the first letter and index 5 the space right before the match, so the second
    // probe catches a highlight that starts one character early.
    for (size_t i : {0u, 5u}) {
        EXPECT_TRUE(text->attributesAtIndex(i).font->isEqual(*regular)) << i;
        EXPECT_TRUE(UXColorEqual(text->attributesAtIndex(i).foregroundColor, UXColor::systemGrayColor())) << i;
    }
    // Filled with the extent of the attributes found at index 6. "Saint " occupies 0 to 5, so the
    // match is four characters from 6.
    UXRange run;
    auto marked = text->attributesAtIndex(6, &run);
    EXPECT_EQ(run, (UXRange{6, 4}));
    EXPECT_TRUE(marked.font->isEqual(*bold));
    EXPECT_TRUE(UXColorEqual(marked.foregroundColor, UXColor::blackColor()));

    // The second match sits inside a word: "Anna" is 0 to 3, the space is 4, "H" is 5 and "anna"
    // is 6 to 9. Every occurrence counts, not just the first or those at a word's start.
    auto twice = highlight("Anna Hanna", {"anna"});
    std::vector<UXRange> black;
    for (const auto& r : twice->runs())
        if (UXColorEqual(r.attributes.foregroundColor, UXColor::blackColor())) black.push_back(r.range);
    EXPECT_EQ(black, (std::vector<UXRange>{{0, 4}, {6, 4}}));

    // A list holding one empty string is a different case from an empty list: the first gives the
    // whole text the base colour, the second the grey used around matches.
    auto emptyBar = highlight("Saint Mary", {""});
    // Asserted rather than expected, since the next line indexes the first run.
    ASSERT_EQ(emptyBar->runs().size(), 1u);
    EXPECT_TRUE(UXColorEqual(emptyBar->runs()[0].attributes.foregroundColor, UXColor::redColor())) << "one empty term: the base colour";
    auto noTerms = highlight("Saint Mary", {});
    ASSERT_EQ(noTerms->runs().size(), 1u);
    EXPECT_TRUE(UXColorEqual(noTerms->runs()[0].attributes.foregroundColor, UXColor::systemGrayColor()));
    EXPECT_TRUE(noTerms->runs()[0].attributes.font->isEqual(*regular));
}

TEST_F(QVClinicalOnboardingViewsTest, LocationTextsJoinLocalityAndAreaOrTakeTheOneThereIs) {
    // The expected text goes through the same localized format, so the test does not depend on the
    // separator or word order of the strings table.
    EXPECT_EQ(QVClinicalOnboardingLocationString("Springfield", "Region"),
              KQFormat(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_LOCATION_FORMAT_STRING"), std::string("Springfield"),
                       std::string("Region")));
    EXPECT_EQ(QVClinicalOnboardingLocationString("Springfield", std::nullopt), "Springfield");
    EXPECT_EQ(QVClinicalOnboardingLocationString(std::nullopt, "Region"), "Region");
    // An empty locality counts as missing, so the answer is no text at all rather than an empty
    // one.
    EXPECT_EQ(QVClinicalOnboardingLocationString("", std::nullopt), std::nullopt);

    auto cell = QVClinicalOnboardingLocationCell::init();
    XJClinicalProvider::Fields fields;
    fields.title = "Clinic";
    // With a locality and no area, the detail label has to take the single-part form seen above.
    fields.address = {{XJClinicalProviderAddressLocalityKey, "Springfield"}};
    cell->setProviderDataProvider(XJClinicalProvider::providerWithFields(fields), provider);
    // No table drives the cell here, so the test calls the display step itself before reading the
    // labels.
    cell->willDisplay();
    EXPECT_EQ(cell->detailLabel()->text(), "Springfield");
    EXPECT_TRUE(cell->subtitleLabel()->isHidden());
    cell->prepareForReuse();
    // Displaying again after reuse shows that the old provider is gone: had it been kept,
    // "Springfield" would come back.
    cell->willDisplay();
    EXPECT_TRUE(cell->detailLabel()->isHidden());
    EXPECT_EQ(cell->stackView()->directionalLayoutMargins(), (UXView::DirectionalEdgeInsets{68, XJCellXPadding, 37, XJCellXPadding}));
    // Custom spacing is looked up by the view above the gap, so 34 lies below the logo and 24
    // below each of the title and subtitle.
    EXPECT_DOUBLE_EQ(cell->stackView()->customSpacingAfterView(cell->logoView()), 34);
    EXPECT_DOUBLE_EQ(cell->stackView()->customSpacingAfterView(cell->titleLabel()), 24);
    EXPECT_DOUBLE_EQ(cell->stackView()->customSpacingAfterView(cell->subtitleLabel()), 24);
}

TEST_F(QVClinicalOnboardingViewsTest, SearchResultsHighlightTheTypedWordsAndReuseCancelsTheLogo) {
    // Seeded before the cell is configured, so there is a real image that could arrive. Without it
    // the check for a late logo at the end would prove little.
    XJBrandImageManagerTesting::seedLogo("brand-kept", UXImage::imageWithOperations({60, 60}, 2, false, {}));
    auto cell = QVClinicalOnboardingSearchResultCell::init();
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
    // A list with one empty term stands for an empty search bar. This result has a locality but no
    // subtitle, so the detail label shows and the subtitle label hides.
    cell->setSearchResultDataProviderSearchTerms(result(std::nullopt, "Springfield", std::nullopt), provider, {""});
    auto title = cell->brandTitleLabel()->attributedText();
    EXPECT_TRUE(UXColorEqual(title->attributesAtIndex(0).foregroundColor, UXColor::blackColor()));
    EXPECT_EQ(title->attributesAtIndex(0).font->weight(), UXFontWeight::Bold) << "an empty search bar: black bold";
    EXPECT_TRUE(cell->brandSubtitleLabel()->isHidden());
    EXPECT_EQ(cell->brandDetailLabel()->text(), "Springfield");

    // The same cell is configured again without a reuse step and with the optional texts swapped,
    // so the detail label shown a moment ago has to hide again.
    cell->setSearchResultDataProviderSearchTerms(result("Downtown", std::nullopt, std::nullopt), provider, {"saint"});
    title = cell->brandTitleLabel()->attributedText();
    EXPECT_TRUE(UXColorEqual(title->attributesAtIndex(0).foregroundColor, UXColor::blackColor()));
    // Index 6 is the "M" of "Mary", outside the typed "saint".
    EXPECT_TRUE(UXColorEqual(title->attributesAtIndex(6).foregroundColor, UXColor::systemGrayColor()));
    EXPECT_TRUE(cell->brandDetailLabel()->isHidden());

    // Taken before reuse, while the logo view still holds it, so that its state can be read
    // afterwards. The assertion also shows that a logo load was really started.
    auto token = cell->logoView()->cancellationToken();
    ASSERT_TRUE(token);
    cell->prepareForReuse();
    EXPECT_TRUE(token->isCancelled());
    // Runs whatever is still pending, giving a late logo its chance to land before the image is
    // checked.
    runUntilIdle();
    EXPECT_FALSE(cell->logoView()->image()) << "no late logo in the reused row";
    EXPECT_FALSE(cell->searchResult());
    EXPECT_TRUE(cell->searchTerms().empty());
}

TEST_F(QVClinicalOnboardingViewsTest, ATextSizeChangeRebuildsTheHighlightedTextsWithTheNewFonts) {
    auto cell = QVClinicalOnboardingSearchResultCell::init();
    cell->setSearchResultDataProviderSearchTerms(result("Downtown", std::nullopt, std::nullopt), provider, {"mary"});
    // Kept as a plain number because the text is about to be rebuilt. Index 6 lies in the matched
    // word.
    double before = cell->brandTitleLabel()->attributedText()->attributesAtIndex(6).font->pointSize();
    auto app = UXApplication::sharedApplication();
    // The old category is needed below: the trait callback is handed the traits from before the
    // change, while the application already holds the new ones.
    std::string previous = app->preferredContentSizeCategory();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    auto title = cell->brandTitleLabel()->attributedText();
    // Larger type shows the fonts were made anew; the weight and colour checks after it show that
    // the search terms survived the rebuild.
    EXPECT_GT(title->attributesAtIndex(6).font->pointSize(), before);
    EXPECT_EQ(title->attributesAtIndex(6).font->weight(), UXFontWeight::Bold) << "the match stays highlighted";
    EXPECT_TRUE(UXColorEqual(title->attributesAtIndex(0).foregroundColor, UXColor::systemGrayColor()));
}

TEST_F(QVClinicalOnboardingViewsTest, TheNoGeoViewSitsAboveCentreAndOpensTheAppsLocationSettings) {
    auto view = QVClinicalOnboardingNoGeoView::init();
    view->setFrame({0, 0, 375, 600});
    // Laid out by hand before the constraint is read. The negative constant moves the container up
    // from the centre.
    view->layoutSubviews();
    EXPECT_DOUBLE_EQ(view->containerCenterYConstraint()->constant(), -30);
    // The action is sent straight to the button, with no touch simulated. Comparing the whole list
    // also requires that exactly one address was opened.
    view->locationServicesButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(UXApplicationTesting::openedURLs(), (std::vector<std::string>{"settingshost:root=Privacy&path=LOCATION/com.orvane.Rivora"}));
}

TEST_F(QVClinicalOnboardingViewsTest, TheLearnMorePageHasDoneOnlyAsANavigationRoot) {
    auto modal = QVClinicalOnboardingLearnMoreViewController::init();
    // The page is placed in its navigation controller before its view loads, so its position is
    // already settled when the button is looked for. The local variable keeps that controller
    // alive through the checks.
    auto own = XJNavigationController::initWithRootViewController(modal);
    modal->loadViewIfNeeded();
    EXPECT_TRUE(modal->navigationItem()->rightBarButtonItem());
    // The text view is the page's own view, not a subview; the cast gives null for any other kind,
    // hence the assertion.
    auto text = std::dynamic_pointer_cast<UXTextView>(modal->view());
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->isEditable());
    EXPECT_TRUE(text->alwaysBounceVertical());
    EXPECT_EQ(text->textContainerInset().left, 10);

    auto pushed = QVClinicalOnboardingLearnMoreViewController::init();
    // Here a plain controller is the root and the page sits second. The push is not animated, so
    // the stack is in its final state before the view loads.
    auto stack = XJNavigationController::initWithRootViewController(XJViewController::init());
    stack->pushViewControllerAnimated(pushed, false);
    pushed->loadViewIfNeeded();
    EXPECT_FALSE(pushed->navigationItem()->rightBarButtonItem());
}

TEST_F(QVClinicalOnboardingViewsTest, TheGatewayLogoIsCentredOnTheTitleBlock) {
    auto cell = QVClinicalOnboardingGatewayCell::init();
    EXPECT_EQ(cell->intendedPlacement(), QVMedicalRecordCellPlacementSingle);
    // Finds the constraint that starts at the given edge of the title layout guide, or null if
    // there is none. The pointer is borrowed from the cell's list, so it must not be used once the
    // constraints are rebuilt, as reuse does further down.
    auto constraintsEnd = [&](UXLayoutAttribute first) -> const UXLayoutConstraint* {
        for (const auto& c : cell->_logoVerticalConstraints())
            if (c->firstAnchor().attribute() == first && c->firstAnchor().item() == cell->centerLogoInTitlesLayoutGuide()) return c.get();
        return nullptr;
    };
    cell->configureWithGatewayDataProvider(T::gateway("kept"), provider);
    ASSERT_EQ(cell->_logoVerticalConstraints().size(), 3u);
    auto bottom = constraintsEnd(UXLayoutAttribute::Bottom);
    ASSERT_TRUE(bottom);
    // Read from the cell rather than assumed from the gateway: the guide ends at the subtitle's
    // last baseline when one is shown, otherwise at the title's.
    bool subtitleShown = !cell->subtitleLabel()->isHidden();
    EXPECT_EQ(bottom->secondAnchor()->item(), subtitleShown ? cell->subtitleLabel() : cell->titleLabel());
    EXPECT_EQ(bottom->secondAnchor()->attribute(), UXLayoutAttribute::LastBaseline);
    EXPECT_EQ(constraintsEnd(UXLayoutAttribute::Top)->secondAnchor()->item(), cell->titleLabel());
    // Laid out, the logo keeps its size beside the titles, on the title block's middle.
    cell->setFrame({0, 0, 375, 80});
    cell->layoutIfNeeded();
    const GRRect logo = cell->logoView()->frame();
    // Frames are relative to the superview, so the title's bounds are converted into the logo's
    // coordinate space before the two are compared.
    const GRRect title = cell->titleLabel()->convertRectToView(cell->titleLabel()->bounds(), cell->logoView()->superview().get());
    EXPECT_EQ(logo.size, (GRSize{29, 29}));
    EXPECT_GE(title.x(), logo.maxX() + 16);
    EXPECT_GT(logo.maxY(), title.y());
    // A chevron when asked, the texts ending before it.
    EXPECT_FALSE(cell->showDisclosureIndicator());
    // The right edge without a chevron is remembered for two checks: the texts must end earlier
    // while the chevron shows, and return to exactly this value once it is hidden.
    const double wide = cell->verticalSpecContainerView()->frame().maxX();
    cell->setShowDisclosureIndicator(true);
    // Changing the setting leaves the old frames in place until layout runs, so it is forced after
    // each change.
    cell->layoutIfNeeded();
    const GRRect chevron = cell->disclosureChevronView()->frame();
    EXPECT_FALSE(cell->disclosureChevronView()->isHidden());
    EXPECT_GT(chevron.width(), 0);
    EXPECT_LE(cell->verticalSpecContainerView()->frame().maxX(), chevron.x() - QVMedicalRecordGroupableCell::defaultGap());
    EXPECT_LT(cell->verticalSpecContainerView()->frame().maxX(), wide);
    cell->setShowDisclosureIndicator(false);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->verticalSpecContainerView()->frame().maxX(), wide);

    cell->prepareForReuse();
    // Reuse clears the title, leaving nothing for the guide to hug, so one constraint to the row's
    // margins replaces the three. The count is asserted because the next line indexes the list.
    ASSERT_EQ(cell->_logoVerticalConstraints().size(), 1u) << "no title: centred on the row's margins";
    EXPECT_EQ(cell->_logoVerticalConstraints()[0]->secondAnchor()->item(), cell->pillBackgroundView()->layoutMarginsGuide());
}

TEST_F(QVClinicalOnboardingViewsTest, TheMessageRowHasItsFixedGapsAndABottomPadding) {
    auto cell = QVClinicalOnboardingRetrievingRecordsMessageCell::initWithStyleReuseIdentifier(
        UXTableViewCellStyle::Default, QVClinicalOnboardingRetrievingRecordsMessageCell::defaultReuseIdentifier());
    // Compared as one ordered list below, so adding or reordering a constraint in the cell means
    // changing the expected values too.
    std::vector<double> constants;
    for (const auto& c : cell->_setupConstraintsList()) constants.push_back(c->constant());
    // The title's baseline 36 below the top, or further where the large title's letters would come nearer than 20 to the bar.
    const double titleBaseline = std::max(36.0, std::ceil(cell->titleLabel()->font()->ascender()) + 20);
    // This holds when the ascender is above 16: 16.3, for example, rounds up to 17 and gives 37.
    // Otherwise the larger-type branch would go untested.
    EXPECT_GT(titleBaseline, 36) << "the large title needs more than 36";
    // The side paddings come in pairs, negative at the trailing edge because the constant is an
    // offset from it. The vertical distances follow.
    EXPECT_EQ(constants, (std::vector<double>{XJCellXPadding, -XJCellXPadding, XJCellXPadding, -XJCellXPadding, titleBaseline, 32, 44}));
    // Laid out, the title's letters stand at least 20 below the row's top and its baseline at least 36, the
    // nearer of the two.
    cell->setFrame({0, 0, 375, 300});
    cell->layoutIfNeeded();
    const auto& title = *cell->titleLabel();
    // The baseline is measured inside the label, so it is converted to the cell's coordinates.
    const double baseline = title.convertPointToView({0, title.firstBaseline()}, cell.get()).y;
    const double letters = baseline - std::ceil(title.font()->ascender());
    EXPECT_GE(baseline, 36);
    EXPECT_GE(letters, 20);
    // One limit has to be met exactly, so extra space above the title fails too. With an ascender
    // of 30 the baseline is 50 and the letters start at 20.
    EXPECT_TRUE(baseline == 36 || letters == 20) << baseline << " " << letters;
    cell->setBottomPadding(12);
    // The padding must reach the live constraint as well as the getter.
    EXPECT_EQ(cell->bottomLayoutConstraint()->constant(), 12);
    EXPECT_EQ(cell->bottomPadding(), 12);
    // Zero means no limit on lines, so a long or large title wraps instead of being cut.
    EXPECT_EQ(cell->titleLabel()->numberOfLines(), 0);
}

}  // namespace
