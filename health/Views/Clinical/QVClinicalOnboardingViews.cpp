/*
 * Builds the rows and pages shown while a person finds and connects a health records provider:
 * search results, provider headers, gateways, the notice for location services being off, the
 * explanatory text and the success message. The configurable cells follow one path: a setter
 * stores the model, fills the labels, and empty labels are hidden so that they take no room. Reuse
 * runs the same setters with null, so clearing and filling share their code. Views are created
 * first, constraints second and fonts last, because each step reads what the one before it made.
 * Text size changes come back through the size category methods, which set the fonts again and,
 * where spacing depends on them, the spacing too.
 */
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQAssert.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTextView.h"

KQ_REGISTER_CLASS(QVClinicalOnboardingSearchResultCell)
KQ_REGISTER_CLASS(QVClinicalLocationCell)
KQ_REGISTER_CLASS(QVClinicalOnboardingLocationCell)
KQ_REGISTER_CLASS(QVClinicalOnboardingNoGeoView)
KQ_REGISTER_CLASS(QVClinicalOnboardingLearnMoreViewController)
KQ_REGISTER_CLASS(QVClinicalOnboardingGatewayCell)
KQ_REGISTER_CLASS(QVClinicalOnboardingRetrievingRecordsMessageCell)

namespace {

constexpr uint32_t kBold = UXFontDescriptorTraitBold;
constexpr uint32_t kTight = UXFontDescriptorTraitTightLeading;

// The category is handed over as a maximum, not as the size to use: the font follows the person's
// setting up to that point.
UXFontRef capped(const char* style, uint32_t traits, const std::string& category) {
    return xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(style, traits, category);
}

// Scales a distance by the font of a text style at the given category, so that gaps grow along
// with the text they separate.
double scaledAt(const char* style, const std::string& category, double points) {
    return UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(style, category)->_scaledValueForValue(points);
}

// Missing text and "" count as the same, so a model that returns an empty string hides its label
// just as one that returns nothing.
bool isEmptyText(const UXLabel& label) { return !label.text() || label.text()->empty(); }

// Turning the autoresizing mask off is required for every label placed by constraints; otherwise
// the frame would add constraints of its own and conflict with them. Zero lines means no limit.
// The font is left for the caller to set.
std::shared_ptr<UXLabel> makeLabel(UXColorRef color, int64_t lines, UXTextAlignment alignment = UXTextAlignment::Natural) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextColor(std::move(color));
    label->setNumberOfLines(lines);
    label->setTextAlignment(alignment);
    return label;
}

// Each label is paired with the text of its own condition, so the report names the one that is
// missing.
void assertLabels(const UXLabel* title, const UXLabel* subtitle, const UXLabel* detail) {
    for (auto [label, text] : {std::pair{title, "self.titleLabel != nil"}, std::pair{subtitle, "self.subtitleLabel != nil"},
                               std::pair{detail, "self.detailLabel != nil"}})
        if (!label) KQHandleInternalInconsistency(KQFormat("Invalid parameter not satisfying: %@", std::string(text)));
}

// Title, subtitle and detail resist compression and hug in that order.
void distinctPriorities(UXLabel& title, UXLabel& subtitle, UXLabel& detail) {
    // Gives title 750 and 250, subtitle 751 and 251, detail 752 and 252 on the vertical axis. With
    // equal values the layout would be free to choose which label to squeeze or stretch; with
    // these the title gives way first and the detail last.
    float i = 0;
    for (UXLabel* label : {&title, &subtitle, &detail}) {
        label->setContentCompressionResistancePriorityForAxis(750 + i, 1);
        label->setContentHuggingPriorityForAxis(250 + i, 1);
        ++i;
    }
}

}  // namespace

// Colours a text for a search and marks the matches. A list holding one empty term means there is
// no search, and the text is returned in baseColor. An empty list is a different case: it goes
// through the highlighting path, so the whole text takes highlightingBaseColor and nothing is
// marked.
std::shared_ptr<UXMutableAttributedString> qv_stringWithStringHighlightingStringsBaseColorBaseFontHighlightingBaseColorHighlightColorHighlightFont(
    const std::string& text, const std::vector<std::string>& terms, const UXColorRef& baseColor, const UXFontRef& baseFont,
    const UXColorRef& highlightingBaseColor, const UXColorRef& highlightColor, const UXFontRef& highlightFont) {
    // Only the font goes in at creation. The colour depends on which of the two paths below is
    // taken.
    UXTextAttributes base = UXTextAttributes::withFont(baseFont);
    auto made = UXMutableAttributedString::initWithString(text, base);
    UXRange all{0, made->length()};
    if (terms.size() == 1 && terms.front().empty()) {
        base.foregroundColor = baseColor;
        made->addAttributesRange(base, all);
        return made;
    }
    // The quiet colour covers the whole text first and the matches are painted over it. In the
    // other order it would wipe out the highlight colour.
    UXTextAttributes highlighting;
    highlighting.foregroundColor = highlightingBaseColor;
    made->addAttributesRange(highlighting, all);
    UXTextAttributes highlight = UXTextAttributes::withFont(highlightFont);
    highlight.foregroundColor = highlightColor;
    for (const auto& term : terms) {
        // An empty term among several has nothing to mark, and the remaining terms still apply.
        if (term.empty()) continue;
        // The ranges index the same text that `made` was built from, so they carry over unchanged:
        // "ce" in "Care Center" marks location 5, length 2. Overlapping matches of two terms do no
        // harm, since they set the same attributes twice.
        for (const auto& range : KQCaseInsensitiveRangesOfString(text, term)) made->addAttributesRange(highlight, {range.location, range.length});
    }
    return made;
}

// Joins town and region for display. An empty string counts as missing, so "Springfield" with ""
// gives "Springfield" with no stray separator, and two missing parts give no value, which lets the
// caller hide the label. With both present, the order and punctuation come from the localized
// format.
std::optional<std::string> QVClinicalOnboardingLocationString(const std::optional<std::string>& locality,
                                                              const std::optional<std::string>& administrativeArea) {
    bool hasLocality = locality && !locality->empty(), hasArea = administrativeArea && !administrativeArea->empty();
    if (hasLocality && hasArea)
        return KQFormat(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_LOCATION_FORMAT_STRING"), *locality, *administrativeArea);
    if (hasLocality) return locality;
    if (hasArea) return administrativeArea;
    return std::nullopt;
}

// Search result row.

std::shared_ptr<QVClinicalOnboardingSearchResultCell> QVClinicalOnboardingSearchResultCell::init() {
    auto cell = make<QVClinicalOnboardingSearchResultCell>(defaultReuseIdentifier());
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// Null arguments take the early return in the content update, which empties all three labels, so a
// recycled row can't show the previous result while it waits for its own.
void QVClinicalOnboardingSearchResultCell::prepareForReuse() {
    QVMedicalRecordBrandCell::prepareForReuse();
    setSearchResultDataProviderSearchTerms(nullptr, nullptr, {});
}

// Result and terms are stored before the update because it reads the members, not the arguments.
// They stay stored because a change of text size builds the highlighted texts again from them.
void QVClinicalOnboardingSearchResultCell::setSearchResultDataProviderSearchTerms(std::shared_ptr<const XJClinicalProviderSearchResult> result,
                                                                                  std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider,
                                                                                  std::vector<std::string> terms) {
    searchResult_ = std::move(result);
    searchTerms_ = std::move(terms);
    _updateContentWithSearchResultDataProviderSearchTerms();
    setBrandableDataProvider(searchResult_, std::move(dataProvider));
}

std::optional<std::string> QVClinicalOnboardingSearchResultCell::_locationStringForSearchResult(
    const std::shared_ptr<const XJClinicalProviderSearchResult>& result) {
    return result ? QVClinicalOnboardingLocationString(result->locality(), result->region()) : std::nullopt;
}

// Without a result the labels are emptied and their visibility is left as it was. The next call
// with a result works it out again.
void QVClinicalOnboardingSearchResultCell::_updateContentWithSearchResultDataProviderSearchTerms() {
    const auto& title = brandTitleLabel();
    const auto& subtitle = brandSubtitleLabel();
    const auto& detail = brandDetailLabel();
    if (!searchResult_) {
        for (const auto& label : {title, subtitle, detail}) label->setText(std::nullopt);
        return;
    }
    auto black = UXColor::blackColor(), grey = UXColor::systemGrayColor();
    // Matches become bold black and the rest grey: the term "clin" in "City Clinic" leaves "City "
    // and "ic" grey. The `base` colour shows only when the terms are the single empty string,
    // which gives a black title and subtitle and a grey location.
    auto highlighted = [&](const std::string& text, UXColorRef base, const UXFontRef& font) {
        return qv_stringWithStringHighlightingStringsBaseColorBaseFontHighlightingBaseColorHighlightColorHighlightFont(
                   text, searchTerms_, base, font, grey, black, xj_fontByAddingSymbolicTraits(font, kBold))
            ->immutableCopy();
    };
    // The title is bold throughout, so its matches stand out by colour alone, while those in the
    // other two labels also gain weight.
    auto titleBold = xj_fontByAddingSymbolicTraits(title->font(), kBold);
    title->setAttributedText(highlighted(searchResult_->title(), black, titleBold));
    // Cleared first, so a result without a subtitle doesn't keep the one shown before it. The
    // location below is handled the same way.
    subtitle->setText(std::nullopt);
    if (searchResult_->subtitle()) subtitle->setAttributedText(highlighted(*searchResult_->subtitle(), black, subtitle->font()));
    detail->setText(std::nullopt);
    if (auto location = _locationStringForSearchResult(searchResult_)) detail->setAttributedText(highlighted(*location, grey, detail->font()));
    _updateLabelVisibility();
}

// Works from the attributed text, which is the form the highlighted strings are set in. It has to
// run after all three labels are filled, and it asks for a constraint update because hiding a
// label changes what the row must lay out.
void QVClinicalOnboardingSearchResultCell::_updateLabelVisibility() {
    for (const auto& label : {brandTitleLabel(), brandSubtitleLabel(), brandDetailLabel()}) {
        auto text = label->attributedText();
        label->setHidden(!text || text->length() == 0);
    }
    setNeedsUpdateConstraints();
}

void QVClinicalOnboardingSearchResultCell::_updateForContentSizeCategory(const std::string& category) {
    // Base class first: the rebuild takes its fonts from the labels, so any change made to them
    // there has to be in place already.
    QVMedicalRecordBrandCell::_updateForContentSizeCategory(category);
    // The highlighted texts carry their fonts, so they are built again at the new size.
    _updateContentWithSearchResultDataProviderSearchTerms();
}

// Location rows.

std::shared_ptr<QVClinicalLocationCell> QVClinicalLocationCell::init() {
    // Setup runs after construction and not inside the constructor, where a virtual call would
    // stop at this class and miss a subclass's _setupSubviews. The subclass factory below relies
    // on the same split.
    auto cell = std::shared_ptr<QVClinicalLocationCell>(new QVClinicalLocationCell());
    cell->_initLocationCell(defaultReuseIdentifier());
    return cell;
}

void QVClinicalLocationCell::_initLocationCell(std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
    setBackgroundColor(UXColor::clearColor());
    // Must come before the constraints, which copy the stack's margins into fixed constants. An
    // override has to set its margins before it returns; changing them afterwards wouldn't move
    // the edges.
    _setupSubviews();
    _setUpConstraints();
}

// Creates all three labels but arranges only the logo and the title. Subtitle and detail stay
// outside the stack unless a subclass adds them, as the onboarding cell does, and the title's font
// is likewise left to the subclass.
void QVClinicalLocationCell::_setupSubviews() {
    logoView_ = QVBrandLogoView::initWithFrame({});
    logoView_->setContentMode(UXViewContentMode::ScaleAspectFit);
    titleLabel_ = makeLabel(UXColor::blackColor(), 0, UXTextAlignment::Center);
    auto scalable = xj_scalableFontForTextStyleSymbolicTraits(UXFontTextStyleSubheadline, kTight);
    subtitleLabel_ = makeLabel(UXColor::blackColor(), 0, UXTextAlignment::Center);
    subtitleLabel_->setFont(scalable);
    detailLabel_ = makeLabel(UXColor::systemGrayColor(), 0, UXTextAlignment::Center);
    detailLabel_->setFont(scalable);
    stackView_ = UXStackView::initWithArrangedSubviews({logoView_, titleLabel_});
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    stackView_->setAxis(UXLayoutConstraintAxis::Vertical);
    stackView_->setAlignment(UXStackViewAlignment::Center);
    // Spacing is measured between text baselines and not between label edges, which is what the
    // custom spacings set by the subclass count on.
    stackView_->setBaselineRelativeArrangement(true);
    stackView_->setLayoutMarginsRelativeArrangement(true);
    stackView_->setPreservesSuperviewLayoutMargins(true);
    contentView()->addSubview(stackView_);
}

void QVClinicalLocationCell::_setUpConstraints() {
    // The stack's margins (the room above the logo, under the last line and at the sides) are kept by its
    // edges: the toolkit's stack view takes its margins as data only.
    const auto margins = stackView_->directionalLayoutMargins();
    auto& content = *contentView();
    // The trailing and bottom constraints start from the content view so that their margins stay
    // positive. With margins of 68 and 37, the stack begins 68 below the top of the cell and the
    // cell ends 37 below the stack.
    UXLayoutConstraint::activateConstraints({
        stackView_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), margins.leading),
        content.trailingAnchor().constraintEqualToAnchor(stackView_->trailingAnchor(), margins.trailing),
        stackView_->topAnchor().constraintEqualToAnchor(content.topAnchor(), margins.top),
        content.bottomAnchor().constraintEqualToAnchor(stackView_->bottomAnchor(), margins.bottom),
    });
    // Checks all three labels, because the next call dereferences each of them.
    assertLabels(titleLabel_.get(), subtitleLabel_.get(), detailLabel_.get());
    distinctPriorities(*titleLabel_, *subtitleLabel_, *detailLabel_);
}

void QVClinicalLocationCell::setBrandableDataProvider(XJClinicalBrandableRef brandable, std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider) {
    brandable_ = std::move(brandable);
    dataProvider_ = std::move(dataProvider);
    // Passes the members on, since the arguments were moved from just above and may be empty.
    _updateContentWithBrandableDataProvider(brandable_, dataProvider_);
}

void QVClinicalLocationCell::_updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                                    const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) {
    // Fetching a logo needs both the brandable and the provider; with either missing the logo view
    // is reset. The texts below depend on the brandable alone, so a row without a data provider
    // still shows its names.
    if (brandable && dataProvider)
        logoView_->fetchBrandableDataProvider(brandable, dataProvider);
    else
        logoView_->prepareForReuse();
    titleLabel_->setText(QVBrandableTitle(brandable));
    subtitleLabel_->setText(QVBrandableSubtitle(brandable));
}

void QVClinicalLocationCell::_updateForCurrentSizeCategory() {
    UXTableViewCell::_updateForCurrentSizeCategory();
    // Caps the size passed on: a person using a larger accessibility size gets the
    // AccessibilityExtraLarge layout, and smaller settings pass through unchanged.
    _updateForContentSizeCategory(XJUIContentSizeCategoryMin(UXApplication::sharedApplication()->preferredContentSizeCategory(),
                                                             UXContentSizeCategoryAccessibilityExtraLarge));
}

void QVClinicalLocationCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    // Other trait changes, such as a rotation, arrive here too and have no effect on the fonts.
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

void QVClinicalLocationCell::prepareForReuse() {
    UXTableViewCell::prepareForReuse();
    // Goes through the ordinary setter, so the logo, the texts and the stored model are all
    // cleared together.
    setBrandableDataProvider(nullptr, nullptr);
}

// Hides empty labels shortly before the row appears. A stack view leaves hidden arranged views out
// of its layout, so an absent subtitle or detail leaves no gap behind.
void QVClinicalLocationCell::willDisplay() {
    for (const auto& label : {titleLabel_, subtitleLabel_, detailLabel_}) label->setHidden(isEmptyText(*label));
}

std::shared_ptr<QVClinicalOnboardingLocationCell> QVClinicalOnboardingLocationCell::init() {
    auto cell = std::shared_ptr<QVClinicalOnboardingLocationCell>(new QVClinicalOnboardingLocationCell());
    cell->_initLocationCell(defaultReuseIdentifier());
    // The logo size and the fonts need views that exist only once the shared setup has run. The
    // size category call also gives the title its first font.
    cell->logoView()->setSize(60);
    cell->_updateForCurrentSizeCategory();
    return cell;
}

void QVClinicalOnboardingLocationCell::_setupSubviews() {
    // The base call creates the stack and the labels, so it has to come first. The order of the
    // additions is the order on screen: logo, title, subtitle, detail.
    QVClinicalLocationCell::_setupSubviews();
    stackView()->addArrangedSubview(subtitleLabel());
    stackView()->addArrangedSubview(detailLabel());
    stackView()->setDirectionalLayoutMargins({68, XJCellXPadding, 37, XJCellXPadding});
}

void QVClinicalOnboardingLocationCell::setProviderDataProvider(std::shared_ptr<const XJClinicalProvider> provider,
                                                               std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider) {
    // The provider is kept under its own type, while the shared setter receives it as a plain
    // brandable. Filling the detail label is left to the override below.
    provider_ = std::move(provider);
    setBrandableDataProvider(provider_, std::move(dataProvider));
}

void QVClinicalOnboardingLocationCell::_updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                                              const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) {
    QVClinicalLocationCell::_updateContentWithBrandableDataProvider(brandable, dataProvider);
    // Null and brandables of another type both end up as a null pointer here, which clears the
    // detail label. That is also how the reuse path empties it.
    auto provider = dynamic_cast<const XJClinicalProvider*>(brandable.get());
    detailLabel()->setText(provider ? _locationStringForProvider(*provider) : std::nullopt);
}

std::optional<std::string> QVClinicalOnboardingLocationCell::_locationStringForProvider(const XJClinicalProvider& provider) {
    // Looks the key up without inserting it, since the address is read through a const reference.
    // A missing key becomes no value, which the joining function already handles.
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto found = provider.address().find(key);
        return found == provider.address().end() ? std::nullopt : std::optional(found->second);
    };
    return QVClinicalOnboardingLocationString(value(XJClinicalProviderAddressLocalityKey), value(XJClinicalProviderAddressAdministrativeAreaKey));
}

void QVClinicalOnboardingLocationCell::_updateForContentSizeCategory(const std::string& category) {
    titleLabel()->setFont(capped(UXFontTextStyleTitle2, kBold | kTight, category));
    subtitleLabel()->setFont(capped(UXFontTextStyleSubheadline, kTight, category));
    detailLabel()->setFont(capped(UXFontTextStyleSubheadline, kTight, category));
    // Fonts are set above because each gap is scaled by the font of the label that follows it: 34
    // from logo to title, 24 between the texts, all growing with the text. The second argument is
    // the view that the gap comes after.
    stackView()->setCustomSpacingAfterView(titleLabel()->font()->_scaledValueForValue(34), logoView());
    stackView()->setCustomSpacingAfterView(subtitleLabel()->font()->_scaledValueForValue(24), titleLabel());
    stackView()->setCustomSpacingAfterView(detailLabel()->font()->_scaledValueForValue(24), subtitleLabel());
}

void QVClinicalOnboardingLocationCell::prepareForReuse() {
    QVClinicalLocationCell::prepareForReuse();
    // The base class has already cleared the shown content through the brandable setter; this call
    // also releases provider_, which the base class doesn't know about.
    setProviderDataProvider(nullptr, nullptr);
}

// Location services off.

std::shared_ptr<QVClinicalOnboardingNoGeoView> QVClinicalOnboardingNoGeoView::init() {
    auto view = std::shared_ptr<QVClinicalOnboardingNoGeoView>(new QVClinicalOnboardingNoGeoView());
    view->_initWithFrame({});
    view->_setupSubviews();
    view->_setupConstraints();
    return view;
}

void QVClinicalOnboardingNoGeoView::_setupSubviews() {
    titleLabel_ = makeLabel(UXColor::blackColor(), 0, UXTextAlignment::Center);
    titleLabel_->setText(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_LOCATION_SERVICES_OFF_TITLE"));
    subtitleLabel_ = makeLabel(UXColor::systemGrayColor(), 0, UXTextAlignment::Center);
    subtitleLabel_->setText(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_LOCATION_SERVICES_OFF_SUBTITLE"));
    button_ = UXButton::initWithFrame({});
    button_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Lets a long translation or a large font wrap inside the button instead of being cut off.
    button_->titleLabel()->setNumberOfLines(0);
    button_->titleLabel()->setTextAlignment(UXTextAlignment::Center);
    button_->setTitleForState(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_LOCATION_SERVICES_SETTINGS_TITLE"),
                              UXControlState::Normal);
    button_->setTitleColorForState(UXColor::systemBlueColor(), UXControlState::Normal);
    // The view owns the button and the button owns this action. Capturing the view strongly would
    // close a cycle and neither would be freed; with the weak capture, a tap that arrives after
    // the view is gone does nothing.
    button_->addActionForControlEvents([KQ_WEAK_SELF](UXControl& sender) {
        if (auto view = weakSelf.lock()) view->_tappedLocationServices(sender);
    }, UXControlEvents::TouchUpInside);
    // All three have to be in the view before _setupConstraints runs, because constraints between
    // views with no common ancestor can't be activated.
    for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{titleLabel_, subtitleLabel_, button_}) addSubview(view);
}

void QVClinicalOnboardingNoGeoView::_setupConstraints() {
    guide_ = UXLayoutGuide::init();
    addLayoutGuide(guide_);
    const auto& safe = safeAreaLayoutGuide();
    // This constraint and the two baseline ones are kept as members because their constants change
    // later: this one on each layout pass, the others with the text size. All three start at zero.
    containerCenterY_ = guide_->centerYAnchor().constraintEqualToAnchor(safe->centerYAnchor());
    subtitleBaseline_ = subtitleLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor());
    buttonBaseline_ = button_->titleLabel()->firstBaselineAnchor().constraintEqualToAnchor(subtitleLabel_->lastBaselineAnchor());
    UXLayoutConstraint::activateConstraints({
        guide_->leadingAnchor().constraintEqualToAnchor(safe->leadingAnchor(), XJCellXPadding),
        guide_->trailingAnchor().constraintEqualToAnchor(safe->trailingAnchor(), -XJCellXPadding),
        containerCenterY_,
        titleLabel_->leadingAnchor().constraintEqualToAnchor(guide_->leadingAnchor()),
        titleLabel_->trailingAnchor().constraintEqualToAnchor(guide_->trailingAnchor()),
        titleLabel_->topAnchor().constraintEqualToAnchor(guide_->topAnchor()),
        subtitleLabel_->leadingAnchor().constraintEqualToAnchor(titleLabel_->leadingAnchor()),
        subtitleLabel_->trailingAnchor().constraintEqualToAnchor(titleLabel_->trailingAnchor()),
        subtitleBaseline_,
        button_->leadingAnchor().constraintEqualToAnchor(titleLabel_->leadingAnchor()),
        button_->trailingAnchor().constraintEqualToAnchor(titleLabel_->trailingAnchor()),
        buttonBaseline_,
    });
    // Sets the first fonts and replaces the zero baseline distances. It has to come after the
    // constraints exist, since it writes to them.
    _updateForCurrentSizeCategory();
}

void QVClinicalOnboardingNoGeoView::layoutSubviews() {
    UXView::layoutSubviews();
    // Taken again on each layout because the offset depends on the current height. At 800 points
    // it is -(400 - 360) = -40, and as y grows downwards the negative constant moves the guide up.
    double height = bounds().height();
    // The guide's centre sits 5 % of the height above the safe area's.
    containerCenterY_->setConstant(-(0.5 * height + (-0.45) * height));
}

void QVClinicalOnboardingNoGeoView::_tappedLocationServices(UXControl&) {
    // A string that doesn't form a URL opens nothing, and the tap has no effect.
    if (auto url = KQURL::URLWithString(QVClinicalOnboardingLocationSettingsURL))
        UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
}

void QVClinicalOnboardingNoGeoView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXView::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

// Fonts stop growing at the largest ordinary category, before the accessibility sizes begin. The
// baseline distances are scaled from 26 for the title style and 32 for the subheadline style, so
// they have to be set again whenever the text size changes.
void QVClinicalOnboardingNoGeoView::_updateForCurrentSizeCategory() {
    const std::string cap = UXContentSizeCategoryExtraExtraExtraLarge;
    titleLabel_->setFont(capped(UXFontTextStyleTitle2, kBold | kTight, cap));
    subtitleLabel_->setFont(capped(UXFontTextStyleSubheadline, 0, cap));
    button_->titleLabel()->setFont(capped(UXFontTextStyleBody, 0, cap));
    subtitleBaseline_->setConstant(xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleTitle2, kTight)->_scaledValueForValue(26));
    buttonBaseline_->setConstant(xj_preferredFontForTextStyle(UXFontTextStyleSubheadline)->_scaledValueForValue(32));
}

// Learn more.

std::shared_ptr<QVClinicalOnboardingLearnMoreViewController> QVClinicalOnboardingLearnMoreViewController::init() {
    auto controller = std::shared_ptr<QVClinicalOnboardingLearnMoreViewController>(new QVClinicalOnboardingLearnMoreViewController());
    return controller;
}

void QVClinicalOnboardingLearnMoreViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    navigationItem()->setTitle(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_LEARN_MORE_TITLE"));
    auto text = UXTextView::initWithFrame({});
    text->setEditable(false);
    // Lets the page give under the finger even when the text is short enough to fit the screen.
    text->setAlwaysBounceVertical(true);
    auto font = xj_preferredFontForTextStyle(UXFontTextStyleBody);
    text->setAttributedText(
        UXAttributedString::initWithString(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_LEARN_MORE_BODY"), UXTextAttributes::withFont(font)));
    // Leaves one line height free above and below the text and 10 points at each side. The font is
    // the one the text was built with, so the margin matches its size.
    text->setTextContainerInset({font->lineHeight(), 10, font->lineHeight(), 10});
    // The text view becomes the whole view of the page, which is why it needs neither constraints
    // nor a container.
    setView(text);
    auto navigation = navigationController();
    // Done appears only when this page is the first in its navigation controller, where there is
    // no back button to leave by. For a stack of a list and then this page, front() is the list,
    // so no Done button is added.
    if (navigation && !navigation->viewControllers().empty() && navigation->viewControllers().front().get() == this) {
        navigationItem()->setRightBarButtonItemAnimated(UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done,
                                                                                                           [KQ_WEAK_SELF](UXBarButtonItem&) {
                                                                                                               // The page holds the bar button through its
                                                                                                               // navigation item, so a strong capture here would
                                                                                                               // keep the page alive for good.
                                                                                                               if (auto page = weakSelf.lock()) page->done();
                                                                                                           }),
                                                        false);
    }
}

void QVClinicalOnboardingLearnMoreViewController::done() { dismissViewControllerAnimatedCompletion(true, {}); }

// Gateway row.

std::shared_ptr<QVClinicalOnboardingGatewayCell> QVClinicalOnboardingGatewayCell::init() {
    auto cell = make<QVClinicalOnboardingGatewayCell>(defaultReuseIdentifier());
    cell->setIntendedPlacement(QVMedicalRecordCellPlacementSingle);
    return cell;
}

void QVClinicalOnboardingGatewayCell::prepareForReuse() {
    QVMedicalRecordGroupableCell::prepareForReuse();
    // Null clears the three texts and hides their labels, but the setter touches the logo only
    // when it has both a gateway and a provider. The logo is therefore reset separately on the
    // next line.
    configureWithGatewayDataProvider(nullptr, nullptr);
    logoView_->prepareForReuse();
}

void QVClinicalOnboardingGatewayCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    pillBackgroundView()->setDirectionalLayoutMargins({12, 16, 12, 16});
    // Created here but added to the content view only in setUpConstraints, so code that runs
    // between the two steps can't count on it having a superview.
    logoView_ = QVBrandLogoView::initWithFrame({});
    logoView_->setContentMode(UXViewContentMode::ScaleAspectFit);
    logoView_->setSize(29);
    logoView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (!logoView_) KQHandleInternalInconsistency("Missing logoView");
    guide_ = UXLayoutGuide::init();
    // In the content view, beside the logo and the titles it spans, so one layout pass places all three.
    contentView()->addLayoutGuide(guide_);
    // The limits of one line for title and subtitle are starting values;
    // _updateBasedOnAccessibilityCategory replaces them. The detail has no limit and can make the
    // row as tall as it needs.
    titleLabel_ = makeLabel(UXColor::blackColor(), 1);
    subtitleLabel_ = makeLabel(UXColor::blackColor(), 1);
    detailLabel_ = makeLabel(UXColor::systemGrayColor(), 0);
    assertLabels(titleLabel_.get(), subtitleLabel_.get(), detailLabel_.get());
    container_ = QVHISpecContainerView::initWithArrangedSubviews({titleLabel_, subtitleLabel_, detailLabel_});
    container_->setBaselineRelativeArrangement(true);
    container_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(container_);
}

void QVClinicalOnboardingGatewayCell::setUpConstraints() {
    QVMedicalRecordGroupableCell::setUpConstraints();
    const auto& margins = pillBackgroundView()->layoutMarginsGuide();
    auto leading = container_->leadingAnchor().constraintEqualToAnchor(margins->leadingAnchor());
    // Just below required. The logo starts at the margin and the container must start 16 after it,
    // so a logo 29 points wide puts the text at 45 and this constraint yields. As a required one
    // it would contradict the other two.
    leading->setPriority(999);
    // Added before the activation below, because the logo's constraints need it to share an
    // ancestor with the container and the margins.
    contentView()->addSubview(logoView_);
    chevron_ = _makeDisclosureChevron();
    chevron_->setHidden(true);
    trailingAtMargin_ = container_->trailingAnchor().constraintEqualToAnchor(margins->trailingAnchor());
    // Created but not activated. It would pull the same edge to a different place than
    // trailingAtMargin_, so only one of the two may stay active, and the row starts without a
    // chevron.
    trailingBeforeChevron_ = container_->trailingAnchor().constraintEqualToAnchor(chevron_->leadingAnchor(), -defaultGap());
    UXLayoutConstraint::activateConstraints({
        container_->topAnchor().constraintEqualToAnchor(margins->topAnchor()),
        trailingAtMargin_,
        container_->bottomAnchor().constraintEqualToAnchor(margins->bottomAnchor()),
        leading,
        logoView_->leadingAnchor().constraintEqualToAnchor(margins->leadingAnchor()),
        container_->leadingAnchor().constraintEqualToAnchor(logoView_->trailingAnchor(), 16),
    });
    // Needs the title and the container to be in place, since the logo is aligned to them.
    _positionLogoViewVertically();
    assertLabels(titleLabel_.get(), subtitleLabel_.get(), detailLabel_.get());
    distinctPriorities(*titleLabel_, *subtitleLabel_, *detailLabel_);
    _updateForCurrentSizeCategory();
}

// Shows or hides the chevron and moves the end of the text to suit. After a change, exactly one of
// the two trailing constraints is active, so the text runs to the margin without a chevron and
// stops a gap short of it with one. Asking for the current state again returns early and causes no
// layout.
void QVClinicalOnboardingGatewayCell::setShowDisclosureIndicator(bool show) {
    if (show == showDisclosureIndicator()) return;
    chevron_->setHidden(!show);
    trailingAtMargin_->setActive(!show);
    trailingBeforeChevron_->setActive(show);
    setNeedsLayout();
}

void QVClinicalOnboardingGatewayCell::_positionLogoViewVertically() {
    // The former set has to go first, or the logo would be tied to two different centres at once.
    // On the first call the list is empty and nothing happens.
    UXLayoutConstraint::deactivateConstraints(logoVertical_);
    // With no title there is no text block to line up with, so the logo is centred between the
    // row's margins.
    if (titleLabel_->isHidden()) {
        logoVertical_ = {logoView_->centerYAnchor().constraintEqualToAnchor(pillBackgroundView()->layoutMarginsGuide()->centerYAnchor())};
    } else {
        // Centred on the title block, not on the whole row.
        const auto& last = subtitleLabel_->isHidden() ? titleLabel_ : subtitleLabel_;
        // The guide runs from the top of the title to the last baseline of the subtitle, or of the
        // title if the subtitle is hidden. With those at 10 and 50 the logo's centre is at 30,
        // however many lines the detail adds below.
        logoVertical_ = {
            guide_->topAnchor().constraintEqualToAnchor(titleLabel_->topAnchor()),
            guide_->bottomAnchor().constraintEqualToAnchor(last->lastBaselineAnchor()),
            logoView_->centerYAnchor().constraintEqualToAnchor(guide_->centerYAnchor()),
        };
    }
    UXLayoutConstraint::activateConstraints(logoVertical_);
}

void QVClinicalOnboardingGatewayCell::configureWithGatewayDataProvider(XJClinicalGatewayRef gateway,
                                                                       std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider) {
    if (gateway && dataProvider) logoView_->fetchBrandableDataProvider(gateway, dataProvider);
    // Without a gateway each label gets no text. With one, an empty string from the gateway is
    // stored as it is and the visibility step treats it as missing.
    titleLabel_->setText(gateway ? std::optional(gateway->title()) : std::nullopt);
    subtitleLabel_->setText(gateway ? std::optional(gateway->subtitle()) : std::nullopt);
    detailLabel_->setText(gateway ? std::optional(gateway->displayableDescription()) : std::nullopt);
    _updateLabelVisibility();
    _updateForCurrentSizeCategory();
}

void QVClinicalOnboardingGatewayCell::_updateLabelVisibility() {
    for (const auto& label : {titleLabel_, subtitleLabel_, detailLabel_}) label->setHidden(isEmptyText(*label));
    // Has to follow the hiding above, because the logo's constraints are chosen by which labels
    // are hidden.
    _positionLogoViewVertically();
    container_->setNeedsUpdateConstraints();
}

void QVClinicalOnboardingGatewayCell::_updateForContentSizeCategory(const std::string& category) {
    QVMedicalRecordGroupableCell::_updateForContentSizeCategory(category);
    titleLabel_->setFont(capped(UXFontTextStyleBody, kBold | kTight, category));
    subtitleLabel_->setFont(capped(UXFontTextStyleFootnote, kTight, category));
    detailLabel_->setFont(capped(UXFontTextStyleFootnote, kTight, category));
    // Each gap is scaled by the text style of the label it precedes, at the same category the
    // fonts were just given, so text and spacing grow together. The container counts these
    // distances to baselines.
    container_->setCustomSpacingBeforeView(scaledAt(UXFontTextStyleBody, category, 20), titleLabel_);
    container_->setCustomSpacingBeforeView(scaledAt(UXFontTextStyleFootnote, category, 20), subtitleLabel_);
    container_->setCustomSpacingBeforeView(scaledAt(UXFontTextStyleFootnote, category, 20), detailLabel_);
}

// Large accessibility text fits fewer words on a line, so the limits double: four lines for the
// title instead of two, and two for the subtitle instead of one. The detail is already unlimited.
void QVClinicalOnboardingGatewayCell::_updateBasedOnAccessibilityCategory(bool accessibility) {
    QVMedicalRecordGroupableCell::_updateBasedOnAccessibilityCategory(accessibility);
    titleLabel_->setNumberOfLines(accessibility ? 4 : 2);
    subtitleLabel_->setNumberOfLines(accessibility ? 2 : 1);
}

// Records being retrieved.

std::shared_ptr<QVClinicalOnboardingRetrievingRecordsMessageCell> QVClinicalOnboardingRetrievingRecordsMessageCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    // The texts are fixed and set once here, so this cell has no configure method and nothing to
    // clear on reuse.
    auto cell = std::shared_ptr<QVClinicalOnboardingRetrievingRecordsMessageCell>(new QVClinicalOnboardingRetrievingRecordsMessageCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    auto& content = cell->contentView();
    cell->titleLabel_ = makeLabel(nullptr, 0);
    cell->titleLabel_->setFont(xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleLargeTitle, kBold | kTight));
    cell->titleLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    cell->titleLabel_->setText(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_ACCOUNT_SUCCESSFULLY_CONNECTED"));
    cell->messageLabel_ = makeLabel(nullptr, 0);
    cell->messageLabel_->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
    cell->messageLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    // The key is first turned into the variant for the device model and then translated, so the
    // wording can differ between models.
    cell->messageLabel_->setText(XJHealthInterfaceClinicalLocalizedString(
        KQBundle::modelSpecificLocalizedStringKeyForKey("HEALTH_RECORDS_ONBOARDING_ACCOUNT_SUCCESSFULLY_CONNECTED_MESSAGE")));
    content->addSubview(cell->titleLabel_);
    content->addSubview(cell->messageLabel_);
    const auto& safe = content->safeAreaLayoutGuide();
    // Written from the safe area's bottom to the baseline so that 44 stays positive. It closes the
    // vertical chain from top to bottom, which is what gives the cell its height.
    cell->bottom_ = safe->bottomAnchor().constraintEqualToAnchor(cell->messageLabel_->lastBaselineAnchor(), 44);
    // An example for single-line texts: with a title ascender of 33.2 the first distance is
    // max(36, 34 + 20) = 54, so the title's baseline is at 54, the message's at 86 and the bottom
    // at 130. Further lines in either label add to that. The minimum of 36 decides only when the
    // ascender is 16 or less.
    cell->constraints_ = {
        cell->titleLabel_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), XJCellXPadding),
        cell->titleLabel_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -XJCellXPadding),
        cell->messageLabel_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), XJCellXPadding),
        cell->messageLabel_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -XJCellXPadding),
        // 36 below the top, and never nearer than 20 points between the bar above and the large title's tallest letters.
        cell->titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(safe->topAnchor(),
                                                                         std::max(36.0, std::ceil(cell->titleLabel_->font()->ascender()) + 20)),
        cell->messageLabel_->firstBaselineAnchor().constraintEqualToAnchor(cell->titleLabel_->lastBaselineAnchor(), 32),
        cell->bottom_,
    };
    // Both labels are already in the content view by now, as activation requires.
    UXLayoutConstraint::activateConstraints(cell->constraints_);
    return cell;
}
