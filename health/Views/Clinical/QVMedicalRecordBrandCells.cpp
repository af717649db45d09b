/*
 * Fills table rows with a brand's logo, title and subtitle. Setup builds the logo, stack and
 * labels. After that, setBrandableDataProvider stores the item and its data provider and calls the
 * virtual _updateContentWithBrandableDataProvider, which starts the logo fetch and, in the brand
 * cell, fills the labels that are still empty. The brand cell then hides the labels left without
 * text. Since filled labels are kept, a row has to pass through prepareForReuse before it shows
 * another item.
 */
#include "health/Views/Clinical/QVMedicalRecordBrandCells.h"

#include "platform/core/KQAssert.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJClinicalProvider.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(QVBrandLogoView)
KQ_REGISTER_CLASS(QVMedicalRecordBrandLogoCell)
KQ_REGISTER_CLASS(QVMedicalRecordBrandCell)
KQ_REGISTER_CLASS(QVMedicalRecordConnectedBrandCell)

namespace {

// A null item gives a null result here, as dynamic_cast passes null through, so the callers need
// no null check of their own.
template <class T>
const T* brandableAs(const XJClinicalBrandableRef& brandable) {
    return dynamic_cast<const T*>(brandable.get());
}

// Turns an empty string into no value, so that a blank subtitle and a missing one look the same to
// callers.
std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty() ? text : std::nullopt;
}

bool isEmpty(const UXLabel& label) { return !label.text() || label.text()->empty(); }

}  // namespace

// Tries the concrete types in turn and takes the first that matches. A null item, or one of
// another type, has no title. Unlike the subtitle, an empty title is returned as it is.
std::optional<std::string> QVBrandableTitle(const XJClinicalBrandableRef& brandable) {
    if (auto account = brandableAs<XJClinicalAccount>(brandable)) return account->title();
    if (auto gateway = brandableAs<XJClinicalGateway>(brandable)) return gateway->title();
    if (auto provider = brandableAs<XJClinicalProvider>(brandable)) return provider->title();
    if (auto result = brandableAs<XJClinicalProviderSearchResult>(brandable)) return result->title();
    return std::nullopt;
}

std::optional<std::string> QVBrandableSubtitle(const XJClinicalBrandableRef& brandable) {
    if (auto account = brandableAs<XJClinicalAccount>(brandable)) return nonEmpty(account->subtitle());
    if (auto gateway = brandableAs<XJClinicalGateway>(brandable)) return nonEmpty(gateway->subtitle());
    if (auto provider = brandableAs<XJClinicalProvider>(brandable)) return nonEmpty(provider->subtitle());
    if (auto result = brandableAs<XJClinicalProviderSearchResult>(brandable)) return nonEmpty(result->subtitle());
    return std::nullopt;
}

std::shared_ptr<QVBrandLogoView> QVBrandLogoView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<QVBrandLogoView>(new QVBrandLogoView());
    view->_initWithFrame(frame);
    view->setContentMode(UXViewContentMode::Center);
    // Axis 0 is horizontal and 1 vertical. Priority 1000 is the required level, so the logo is
    // neither squeezed nor stretched away from its intrinsic size when it shares a stack with
    // text.
    for (int axis : {0, 1}) {
        view->setContentCompressionResistancePriorityForAxis(1000, axis);
        view->setContentHuggingPriorityForAxis(1000, axis);
    }
    return view;
}

void QVBrandLogoView::fetchBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                 const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) {
    // Runs before the null check on purpose: the earlier fetch is cancelled and its image removed
    // even when there is nothing new to load, so a reused view can't keep the last brand's logo.
    prepareForReuse();
    if (!brandable || !dataProvider) return;
    // The completion holds the view weakly, so a pending fetch doesn't keep it alive and a late
    // image for a destroyed view is dropped. The size is read now, so a later setSize doesn't
    // affect a fetch already started.
    token_ = dataProvider->fetchLogoForBrandFallbackSizeCompletion(
        brandable->brand(), QVBrandableTitle(brandable).value_or(""), size_, [KQ_WEAK_SELF](UXImageRef image) {
            if (auto view = weakSelf.lock()) view->setImage(std::move(image));
        });
}

void QVBrandLogoView::prepareForReuse() {
    if (token_) token_->cancel();
    token_ = nullptr;
    setImage(nullptr);
}

void QVBrandLogoView::setSize(double size) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    // The old size is kept in that case.
    if (!(size > 0)) {
        KQHandleInternalInconsistency(KQFormat("Invalid parameter not satisfying: %@", std::string("size > 0")));
        return;
    }
    size_ = size;
}

void QVMedicalRecordBrandLogoCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    pillBackgroundView()->setDirectionalLayoutMargins({12, 16, 12, 16});
    logoView_ = QVBrandLogoView::initWithFrame({});
    // Replaces the Center mode set by the logo view's own initWithFrame, so the image scales to
    // fit the logo's square.
    logoView_->setContentMode(UXViewContentMode::ScaleAspectFit);
    logoAlignedContentView_ = UXView::initWithFrame({});
    stackView_ = UXStackView::initWithArrangedSubviews({logoView_, logoAlignedContentView_});
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(stackView_);
    // The chevron is created here but joins the content view only when setShowDisclosureChevron
    // turns it on.
    chevron_ = UXImageView::initWithImage(xj_disclosureChevronImage());
    chevron_->setTranslatesAutoresizingMaskIntoConstraints(false);
    chevron_->setContentHuggingPriorityForAxis(1000, 0);
    chevron_->setContentCompressionResistancePriorityForAxis(1000, 0);
    // Sets the first axis and spacing. The call is virtual, so in the brand cell it reaches the
    // override while the labels don't exist yet.
    _updateBasedOnAccessibilityCategory(UXContentSizeCategoryIsAccessibilityCategory(
        XJUIContentSizeCategoryMin(UXApplication::sharedApplication()->preferredContentSizeCategory(),
                                   UXContentSizeCategoryAccessibilityExtraLarge)));
}

void QVMedicalRecordBrandLogoCell::setUpConstraints() {
    QVMedicalRecordGroupableCell::setUpConstraints();
    const auto& guide = _contentViewMarginsGuide();
    stackTrailing_ = stackView_->trailingAnchor().constraintEqualToAnchor(guide->trailingAnchor());
    // One below the required level, so this tie can yield to a required constraint instead of
    // conflicting with it.
    stackTrailing_->setPriority(999);
    UXLayoutConstraint::activateConstraints({
        stackView_->topAnchor().constraintEqualToAnchor(guide->topAnchor()),
        stackView_->leadingAnchor().constraintEqualToAnchor(guide->leadingAnchor()),
        stackView_->bottomAnchor().constraintEqualToAnchor(guide->bottomAnchor()),
        stackTrailing_,
    });
}

// Goes through the virtual setter, so subclasses see the null item as well. The logo view then
// cancels its fetch and clears its image.
void QVMedicalRecordBrandLogoCell::prepareForReuse() { setBrandableDataProvider(nullptr, nullptr); }

void QVMedicalRecordBrandLogoCell::updateConstraints() {
    QVMedicalRecordGroupableCell::updateConstraints();
    // This method can run many times for one row, so the last set is dropped first. Otherwise
    // constraints would pile up with each pass.
    UXLayoutConstraint::deactivateConstraints(chevronConstraints_);
    chevronConstraints_.clear();
    // The stack gives way to the chevron, which keeps its image's size: the layout here settles a row's
    // views by the order of their ties' strength, so a stack held to the margin, or filled to its own
    // content first, would leave the chevron a width of what remains (negative, or the whole row).
    if (stackTrailing_) stackTrailing_->setActive(!showDisclosureChevron_);
    if (!showDisclosureChevron_) return;
    const auto& guide = _contentViewMarginsGuide();
    const GRSize chevronSize = chevron_->image() ? chevron_->image()->size() : GRSize{};
    // Forms a chain from the stack's trailing edge through the padding and chevron to the margin.
    // The stack's width is thus the guide's width less the padding and the chevron's width.
    chevronConstraints_ = {
        chevron_->widthAnchor().constraintEqualToConstant(chevronSize.width),
        chevron_->heightAnchor().constraintEqualToConstant(chevronSize.height),
        chevron_->leadingAnchor().constraintEqualToAnchor(stackView_->trailingAnchor(), XJCellXPadding),
        chevron_->centerYAnchor().constraintEqualToAnchor(guide->centerYAnchor()),
        guide->trailingAnchor().constraintEqualToAnchor(chevron_->trailingAnchor()),
    };
    UXLayoutConstraint::activateConstraints(chevronConstraints_);
}

void QVMedicalRecordBrandLogoCell::setShowDisclosureChevron(bool show) {
    // Constraints are only requested here and built later in updateConstraints. By then the
    // chevron must already be in the content view, because constraints between it and the stack
    // need a common ancestor.
    showDisclosureChevron_ = show;
    if (show)
        contentView()->addSubview(chevron_);
    else
        chevron_->removeFromSuperview();
    setNeedsUpdateConstraints();
}

void QVMedicalRecordBrandLogoCell::_updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                                          const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) {
    // Both parts are needed for a fetch. If either is missing, the logo is cleared instead of
    // keeping the old one.
    if (brandable && dataProvider) {
        logoView_->fetchBrandableDataProvider(brandable, dataProvider);
        _updateForCurrentSizeCategory();
    } else {
        logoView_->prepareForReuse();
    }
}

void QVMedicalRecordBrandLogoCell::_updateBasedOnAccessibilityCategory(bool accessibility) {
    QVMedicalRecordGroupableCell::_updateBasedOnAccessibilityCategory(accessibility);
    // At accessibility text sizes the logo moves above the content, giving the text the full row
    // width, with a gap of 12 instead of 16.
    stackView_->setAxis(accessibility ? UXLayoutConstraintAxis::Vertical : UXLayoutConstraintAxis::Horizontal);
    stackView_->setAlignment(accessibility ? UXStackViewAlignment::Leading : UXStackViewAlignment::Center);
    stackView_->setCustomSpacingAfterView(accessibility ? 12 : 16, logoView_);
}

void QVMedicalRecordBrandLogoCell::setBrandableDataProvider(XJClinicalBrandableRef brandable,
                                                            std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider) {
    // The members are set before the virtual update runs, so an override that reads brandable() or
    // dataProvider() sees the new item.
    brandable_ = std::move(brandable);
    dataProvider_ = std::move(dataProvider);
    _updateContentWithBrandableDataProvider(brandable_, dataProvider_);
}

void QVMedicalRecordBrandCell::setupSubviews() {
    // The base goes first because it creates the content view that the label container is added to
    // below.
    QVMedicalRecordBrandLogoCell::setupSubviews();
    auto label = [](UXColorRef color) {
        auto made = UXLabel::initWithFrame({});
        made->setTranslatesAutoresizingMaskIntoConstraints(false);
        made->setTextColor(std::move(color));
        return made;
    };
    brandTitleLabel_ = label(UXColor::blackColor());
    brandSubtitleLabel_ = label(UXColor::blackColor());
    brandDetailLabel_ = label(UXColor::systemGrayColor());
    // Zero means no line limit, so the detail text can wrap as far as it needs.
    brandDetailLabel_->setNumberOfLines(0);
    container_ = QVHISpecContainerView::initWithArrangedSubviews({brandTitleLabel_, brandSubtitleLabel_, brandDetailLabel_});
    container_->setBaselineRelativeArrangement(true);
    logoAlignedContentView()->addSubview(container_);
}

void QVMedicalRecordBrandCell::setUpConstraints() {
    QVMedicalRecordBrandLogoCell::setUpConstraints();
    xj_alignConstraintsWithView(*logoAlignedContentView(), *container_);
    // Gives the labels distinct vertical priorities so that layout has a clear order. Compression
    // resistance runs 750, 751, 752 and hugging 250, 251, 252 from title to detail, so the title
    // is the first to shrink when height is short and the first to stretch when there is spare.
    float i = 0;
    for (const auto& label : {brandTitleLabel_, brandSubtitleLabel_, brandDetailLabel_}) {
        label->setContentCompressionResistancePriorityForAxis(750 + i, 1);
        label->setContentHuggingPriorityForAxis(250 + i, 1);
        ++i;
    }
    // A new row already has the fonts and line limits of the current text size.
    _updateForCurrentSizeCategory();
}

void QVMedicalRecordBrandCell::prepareForReuse() {
    // The texts must go before the base call, which sets a null item and so ends in
    // _updateLabelVisibility. In the other order the labels would still count as filled and stay
    // visible.
    for (const auto& label : {brandTitleLabel_, brandSubtitleLabel_, brandDetailLabel_}) label->setText(std::nullopt);
    QVMedicalRecordBrandLogoCell::prepareForReuse();
}

void QVMedicalRecordBrandCell::_updateLabelVisibility() {
    for (const auto& label : {brandTitleLabel_, brandSubtitleLabel_, brandDetailLabel_}) label->setHidden(isEmpty(*label));
    // The stack leaves hidden labels out only when it makes its constraints again.
    container_->setNeedsUpdateConstraints();
    setNeedsUpdateConstraints();
}

void QVMedicalRecordBrandCell::setBrandableDataProvider(XJClinicalBrandableRef brandable,
                                                        std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider) {
    // The base call fills the labels through the virtual update, so visibility is worked out only
    // afterwards. The detail label gets no text on this path and stays hidden unless other code
    // fills it.
    QVMedicalRecordBrandLogoCell::setBrandableDataProvider(std::move(brandable), std::move(dataProvider));
    _updateLabelVisibility();
}

void QVMedicalRecordBrandCell::_updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                                      const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) {
    QVMedicalRecordBrandLogoCell::_updateContentWithBrandableDataProvider(brandable, dataProvider);
    // A subclass may have filled a label already (highlighted text, an error).
    if (isEmpty(*brandTitleLabel_)) brandTitleLabel_->setText(QVBrandableTitle(brandable));
    if (isEmpty(*brandSubtitleLabel_)) brandSubtitleLabel_->setText(QVBrandableSubtitle(brandable));
}

void QVMedicalRecordBrandCell::_updateForContentSizeCategory(const std::string& category) {
    QVMedicalRecordBrandLogoCell::_updateForContentSizeCategory(category);
    constexpr uint32_t tight = UXFontDescriptorTraitTightLeading;
    brandTitleLabel_->setFont(xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(
        UXFontTextStyleBody, UXFontDescriptorTraitBold | tight, category));
    auto footnote = xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(UXFontTextStyleFootnote, tight, category);
    brandSubtitleLabel_->setFont(footnote);
    brandDetailLabel_->setFont(footnote);
    // Scales a spacing of 20 with the footnote font, so the distance between lines grows with the
    // text. The container arranges by baselines, so this is not a plain gap between label frames.
    double spacing = UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleFootnote, category)
                         ->_scaledValueForValue(20);
    container_->setCustomSpacingBeforeView(spacing, brandSubtitleLabel_);
    container_->setCustomSpacingBeforeView(spacing, brandDetailLabel_);
}

void QVMedicalRecordBrandCell::_updateBasedOnAccessibilityCategory(bool accessibility) {
    QVMedicalRecordBrandLogoCell::_updateBasedOnAccessibilityCategory(accessibility);
    // The base setupSubviews calls this before the labels are made. Without the check, the row
    // would dereference a null label while being built.
    if (!brandTitleLabel_) return;
    brandTitleLabel_->setNumberOfLines(accessibility ? 4 : 2);
    brandSubtitleLabel_->setNumberOfLines(accessibility ? 2 : 1);
}

std::shared_ptr<QVMedicalRecordConnectedBrandCell> QVMedicalRecordConnectedBrandCell::init() {
    auto cell = make<QVMedicalRecordConnectedBrandCell>(defaultReuseIdentifier());
    // Replaces the default logo size of 60. It has to follow make, since setLogoSize needs an
    // existing logo view, and precede the first fetch, which asks for the current size.
    cell->setLogoSize(29);
    return cell;
}

void QVMedicalRecordConnectedBrandCell::setupSubviews() {
    QVMedicalRecordBrandCell::setupSubviews();
    // Raises the top and bottom margins from the 12 set by the base to 16, so it must come after
    // the base call.
    pillBackgroundView()->setDirectionalLayoutMargins({16, 16, 16, 16});
}
