/*
 * Builds the timeline's group header and fills in the behaviour of an account's source and
 * reconnect rows. The header's height follows from one vertical chain of constraints, which
 * sizeThatFits measures for a given width. The reconnect row gets its button's insets from the
 * margins of the pill behind it, set again for each content size category. The source row keeps
 * one error flag and sends each change through its content update, where the base writes the usual
 * brand texts first and the error state then overrides the subtitle.
 */
#include "health/Views/Clinical/QVMedicalRecordTimelineHeaderView.h"

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXLayoutFitting.h"

KQ_REGISTER_CLASS(QVMedicalRecordTimelineHeaderView)
KQ_REGISTER_CLASS(QVMedicalRecordTimelineReconnectCell)
KQ_REGISTER_CLASS(QVMedicalRecordTimelineSourceCell)

std::shared_ptr<QVMedicalRecordTimelineHeaderView> QVMedicalRecordTimelineHeaderView::initWithReuseIdentifier(std::string reuseIdentifier) {
    // The constructor is protected, so std::make_shared could not call it; the second step below
    // does the real set-up and has to come before contentView() is used.
    auto view = std::shared_ptr<QVMedicalRecordTimelineHeaderView>(new QVMedicalRecordTimelineHeaderView());
    view->_initWithReuseIdentifier(std::move(reuseIdentifier));
    auto label = [&](UXFontRef font, UXColorRef color, int64_t lines) {
        auto made = UXLabel::initWithFrame({});
        // Without this the label's frame would be turned into constraints of its own, which would
        // conflict with those made in _setupConstraints.
        made->setTranslatesAutoresizingMaskIntoConstraints(false);
        made->setFont(std::move(font));
        made->setTextColor(std::move(color));
        made->setNumberOfLines(lines);
        view->contentView()->addSubview(made);
        return made;
    };
    view->titleLabel_ = label(_titleFont(), UXColor::blackColor(), 1);
    // Zero lines means no limit, so the subtitle wraps and makes the header taller, while the
    // title stays on one line.
    view->subtitleLabel_ = label(_subtitleFont(), UXColor::systemGrayColor(), 0);
    view->setBackgroundView(QVVisualEffectView::tintViewWithBlurEffectStyleColor(UXBlurEffectStyle::Light, UXColor::colorWithWhiteAlpha(1, 0.1)));
    // Starts hidden, since the header is at rest until setFloating(true) arrives.
    view->backgroundView()->setHidden(true);
    // Comes last because the constraints join the labels to the content view, which works only
    // once they are in the same view tree.
    view->_setupConstraints();
    return view;
}

void QVMedicalRecordTimelineHeaderView::_setupConstraints() {
    auto& content = contentView();
    // Makes the title resist being stretched vertically, so spare height does not move its
    // baseline away from its text.
    titleLabel_->setContentHuggingPriorityForAxis(750, 1);
    // The chain runs unbroken from the content view's top to its bottom: 30 points to the title, a
    // scaled 20 from its last baseline to the subtitle's first, and a scaled 16 below the
    // subtitle's last. If a link is dropped, the height is no longer determined and sizeThatFits
    // has nothing to measure.
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 16),
        titleLabel_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -16),
        titleLabel_->topAnchor().constraintEqualToAnchor(content->topAnchor(), 30),
        subtitleLabel_->leadingAnchor().constraintEqualToAnchor(titleLabel_->leadingAnchor()),
        subtitleLabel_->trailingAnchor().constraintEqualToAnchor(titleLabel_->trailingAnchor()),
        subtitleLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor(),
                                                                       _titleLastBaselineToSubtitleFirstBaseline()),
        content->bottomAnchor().constraintEqualToAnchor(subtitleLabel_->lastBaselineAnchor(), _subtitleLastBaselineToBottom()),
    });
}

GRSize QVMedicalRecordTimelineHeaderView::sizeThatFits(GRSize size) const {
    // The cast only gives access to contentView() from a const method; the view is measured, not
    // replaced.
    auto& content = const_cast<QVMedicalRecordTimelineHeaderView*>(this)->contentView();
    // The width is passed through unchanged, and the height becomes 0 when no fitting height can
    // be had.
    return {size.width, kq::detail::fittingHeight(*content, size.width).value_or(0)};
}

UXFontRef QVMedicalRecordTimelineHeaderView::_titleFont() {
    return XJStaticPreferredFontForTextStyleSymbolicTraits(UXFontTextStyleBody, UXFontDescriptorTraitBold);
}
UXFontRef QVMedicalRecordTimelineHeaderView::_subtitleFont() { return XJStaticPreferredFontForTextStyleSymbolicTraits(UXFontTextStyleSubheadline, 0); }
// Scaled through the title's font, so the distance keeps its proportion to the text it separates.
double QVMedicalRecordTimelineHeaderView::_titleLastBaselineToSubtitleFirstBaseline() { return _titleFont()->_scaledValueForValue(20); }
double QVMedicalRecordTimelineHeaderView::_subtitleLastBaselineToBottom() { return _subtitleFont()->_scaledValueForValue(16); }

void QVMedicalRecordTimelineHeaderView::setTitle(std::optional<std::string> title) {
    // An equal title returns early and leaves the label alone. Clearing works as well:
    // std::nullopt differs from any string, so it reaches the label.
    if (title == title_) return;
    title_ = std::move(title);
    titleLabel_->setText(title_);
}

void QVMedicalRecordTimelineHeaderView::setSubtitle(std::optional<std::string> subtitle) {
    if (subtitle == subtitle_) return;
    subtitle_ = std::move(subtitle);
    subtitleLabel_->setText(subtitle_);
}

void QVMedicalRecordTimelineHeaderView::setFloating(bool floating) {
    UXTableViewHeaderFooterView::setFloating(floating);
    // The background follows the floating state directly, so rows passing beneath a floating
    // header are tinted over, and a header at rest shows none.
    backgroundView()->setHidden(!floating);
}

void QVMedicalRecordTimelineReconnectCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    reconnectButton_ = XJDynamicButton::tintedRoundRectButtonWithTintColor(xj_appKeyColor());
    reconnectButton_->setTitleForState(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_RECONNECT_ACCOUNT"),
                                       UXControlState::Normal);
    reconnectButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(reconnectButton_);
}

void QVMedicalRecordTimelineReconnectCell::setUpConstraints() {
    QVMedicalRecordGroupableCell::setUpConstraints();
    // The button is aligned with the margins guide, not with the pill's edges, so changing the
    // pill's margins is enough to move it.
    xj_alignConstraintsWithView(*reconnectButton_, *pillBackgroundView()->layoutMarginsGuide());
}

void QVMedicalRecordTimelineReconnectCell::prepareForReuse() {
    // The base resets first; then the button's tap actions go, because the button itself lives on
    // with the cell and would otherwise collect one more action at each reuse.
    QVMedicalRecordGroupableCell::prepareForReuse();
    reconnectButton_->removeActionsForControlEvents(UXControlEvents::TouchUpInside);
}

void QVMedicalRecordTimelineReconnectCell::_updateForContentSizeCategory(const std::string& category) {
    QVMedicalRecordGroupableCell::_updateForContentSizeCategory(category);
    reconnectButton_->setTitleFont(
        xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(UXFontTextStyleBody, UXFontDescriptorTraitBold, category));
    auto subheadline = UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleSubheadline, category);
    // Order is top, leading, bottom, trailing: a scaled 5 above the button and a scaled 15 below
    // it. The sides stay at XJCellXPadding whatever the text size.
    pillBackgroundView()->setDirectionalLayoutMargins(
        {subheadline->_scaledValueForValue(5), XJCellXPadding, subheadline->_scaledValueForValue(15), XJCellXPadding});
}

void QVMedicalRecordTimelineReconnectCell::_updateBasedOnAccessibilityCategory(bool accessibility) {
    QVMedicalRecordGroupableCell::_updateBasedOnAccessibilityCategory(accessibility);
    // At accessibility sizes the button's title may wrap over as many lines as it needs; otherwise
    // it keeps to one.
    reconnectButton_->titleLabel()->setNumberOfLines(accessibility ? 0 : 1);
}

std::shared_ptr<QVMedicalRecordTimelineSourceCell> QVMedicalRecordTimelineSourceCell::init() {
    auto cell = make<QVMedicalRecordTimelineSourceCell>(defaultReuseIdentifier());
    // Also runs the content update once, so a new cell starts with the subtitle colour and line
    // limit of the state without an error.
    cell->setConnectionError(false);
    cell->setLogoSize(29);
    cell->setShowDisclosureChevron(true);
    return cell;
}

void QVMedicalRecordTimelineSourceCell::prepareForReuse() {
    // Cleared before the base empties the labels: its reset fills them again through this cell's content
    // update, which would otherwise write the old error text back for the next account.
    connectionError_ = false;
    QVMedicalRecordBrandCell::prepareForReuse();
    // Runs the content update again after the base reset, so that colour and line limit match the
    // cleared flag too.
    setConnectionError(false);
}

void QVMedicalRecordTimelineSourceCell::setConnectionError(bool error) {
    // The flag has to be set before the update, which reads it both directly and through
    // allowsWrappingSubtitle(). There is no check for an equal value, so each call refreshes the
    // row.
    connectionError_ = error;
    _updateContentWithBrandableDataProvider(brandable(), dataProvider());
}

void QVMedicalRecordTimelineSourceCell::_updateContentWithBrandableDataProvider(
    const XJClinicalBrandableRef& brandable, const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) {
    // The base goes first because it writes the ordinary subtitle; run after the branch below, it
    // could replace the error text.
    QVMedicalRecordBrandCell::_updateContentWithBrandableDataProvider(brandable, dataProvider);
    const auto& subtitle = brandSubtitleLabel();
    if (connectionError_) {
        subtitle->setText(XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_ACCOUNT_ERROR"));
        subtitle->setTextColor(xj_errorColor());
    } else {
        // Only the colour is put back here, as the text is left to the base call above.
        subtitle->setTextColor(UXColor::systemGrayColor());
    }
    // An error message may wrap over any number of lines, while an ordinary subtitle is cut to
    // one.
    subtitle->setNumberOfLines(allowsWrappingSubtitle() ? 0 : 1);
}
