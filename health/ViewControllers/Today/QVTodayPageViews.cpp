/*
 * Builds the Today page's small views from constraints hung on label baselines, with fixed
 * distances at ordinary text sizes and distances taken from the font at accessibility sizes. The
 * no-content view starts listening to the health store while it is being made; a progress report
 * puts a bar in the explanation's place, and completion takes it away and restores the text. The
 * section headers draw their font from one shared slot, which is emptied and refilled whenever a
 * header is made or its text size changes.
 */
#include "health/ViewControllers/Today/QVTodayPageViews.h"

#include <algorithm>

#include "health/Utilities/QVUtilities.h"
#include "health/Views/QVVisualEffectView.h"
#include "health/Views/UXView+QVLayoutMargins.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTableAppearance.h"

KQ_REGISTER_CLASS(QVTodayDayNoContentView)
KQ_REGISTER_CLASS(QVTodayDaySectionHeaderView)
KQ_REGISTER_CLASS(QVMedicalRecordTodayWidgetCell)

namespace {

bool usesAccessibilitySize() {
    return UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory());
}

std::shared_ptr<UXLabel> noContentLabel(const std::string& key) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextColor(UXColor::systemGrayColor());
    label->setNumberOfLines(0);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(QVLocalizedString(key));
    label->setTextAlignment(UXTextAlignment::Center);
    return label;
}

constexpr uint32_t kBoldTrait = 2;
constexpr double kDistanceBetweenBaselines = 28;
constexpr double kProgressInset = 44;
// A constraint here puts the content's edge at the baseline plus a constant, so the top needs a
// negative value and the bottom a positive one. A one-line title gives 27 + 10 = 37, the same as
// preferredHeight.
constexpr double kHeaderTopToBaseline = -27;
constexpr double kHeaderBaselineToBottom = 10;

// One slot for all headers, made on the first call. It has no lock, so reading and resetting it
// belong on the main thread.
UXFontRef& headerFontSlot() {
    static UXFontRef font;
    return font;
}

}  // namespace

double QVFontBodyLeading(const UXFont& font) { return font.lineHeight(); }

// ---- no-content view

std::shared_ptr<QVTodayDayNoContentView> QVTodayDayNoContentView::initWithFrameHealthStore(GRRect frame,
                                                                                         std::shared_ptr<XJHealthStore> healthStore) {
    // The order matters: _updateFont needs the labels, _setUpConstraints may read the title's font
    // for the baseline distance, and beginListeningForCloudStatusUpdates returns at once unless
    // the store and the flag are already set. It also calls shared_from_this, which works because
    // a shared_ptr owns the view by then.
    auto view = std::shared_ptr<QVTodayDayNoContentView>(new QVTodayDayNoContentView());
    view->setFrame(frame);
    view->contentView_ = UXView::initWithFrame({});
    view->contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(view->contentView_);
    view->titleLabel_ = noContentLabel("TODAY_NO_CONTENT_TITLE");
    view->explanationLabel_ = noContentLabel("TODAY_NO_CONTENT_EXPLANATION");
    view->contentView_->addSubview(view->titleLabel_);
    view->contentView_->addSubview(view->explanationLabel_);
    view->_updateFont();
    view->_setUpConstraints();
    view->healthStore_ = std::move(healthStore);
    view->shouldcheckCloudStatus_ = true;
    view->beginListeningForCloudStatusUpdates();
    return view;
}

void QVTodayDayNoContentView::_updateFont() {
    titleLabel_->setFont(xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleTitle1, kBoldTrait));
    explanationLabel_->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
}

// Gives 28 at ordinary sizes. At accessibility sizes the title's line height replaces it, so that
// large lines don't run into each other; a title without a font falls back to 28.
double QVTodayDayNoContentView::_distanceBetweenBaselines() const {
    if (!usesAccessibilitySize()) return kDistanceBetweenBaselines;
    auto font = titleLabel_->font();
    return font ? QVFontBodyLeading(*font) : kDistanceBetweenBaselines;
}

void QVTodayDayNoContentView::_setUpConstraints() {
    auto& content = contentView_;
    // The edges tie the content to the scrolling area and the width ties it to the view, so long
    // text wraps and makes the content taller, not wider.
    std::vector<UXLayoutConstraintRef> all = {
        leadingAnchor().constraintEqualToAnchor(content->leadingAnchor()),
        trailingAnchor().constraintEqualToAnchor(content->trailingAnchor()),
        topAnchor().constraintEqualToAnchor(content->topAnchor()),
        bottomAnchor().constraintEqualToAnchor(content->bottomAnchor()),
        widthAnchor().constraintEqualToAnchor(content->widthAnchor()),
    };
    // Nine tenths of the width, centred: in a content 320 wide each label gets 288, with 16 free
    // on either side.
    for (const auto& label : {titleLabel_, explanationLabel_}) {
        all.push_back(label->widthAnchor().constraintEqualToAnchorMultiplier(content->widthAnchor(), 0.9));
        all.push_back(label->centerXAnchor().constraintEqualToAnchor(content->centerXAnchor()));
    }
    titleVerticalPositioningConstraint_ = titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(content->topAnchor());
    distanceBetweenBaselinesConstraint_ =
        explanationLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor(), _distanceBetweenBaselines());
    all.push_back(titleVerticalPositioningConstraint_);
    all.push_back(content->bottomAnchor().constraintGreaterThanOrEqualToAnchor(explanationLabel_->bottomAnchor()));
    all.push_back(distanceBetweenBaselinesConstraint_);
    UXLayoutConstraint::activateConstraints(all);
}

void QVTodayDayNoContentView::updateConstraints() {
    distanceBetweenBaselinesConstraint_->setConstant(_distanceBetweenBaselines());
    UXScrollView::updateConstraints();
}

void QVTodayDayNoContentView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXScrollView::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    // The font goes first: the constraint pass requested next calls _distanceBetweenBaselines,
    // which at accessibility sizes reads the title's new font.
    _updateFont();
    setNeedsUpdateConstraints();
}

void QVTodayDayNoContentView::beginListeningForCloudStatusUpdates() {
    if (!shouldcheckCloudStatus_ || !healthStore_) return;
    // Both handlers keep the view alive until the store is done with it.
    auto self = std::static_pointer_cast<QVTodayDayNoContentView>(shared_from_this());
    healthStore_->waitOnHealthCloudSyncWithProgress(
        [self](std::shared_ptr<KQProgress> progress) {
            // The flag is tested on the main queue, when the block runs, and not when the report
            // arrives. A report that runs after completeCloudRestore therefore finds it false and
            // doesn't bring the bar back.
            KQOperationQueue::mainQueue()->addOperationWithBlock([self, progress] {
                if (self->shouldcheckCloudStatus_) self->showCloudStatusWithProgress(progress);
            });
        },
        [self](int64_t) { KQOperationQueue::mainQueue()->addOperationWithBlock([self] { self->completeCloudRestore(); }); });
}

void QVTodayDayNoContentView::showCloudStatusWithProgress(const std::shared_ptr<KQProgress>& progress) {
    if (progressView_) {
        progressView_->setObservedProgress(progress);
        return;
    }
    progressView_ = UXProgressView::initWithFrame({});
    progressView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    progressView_->setObservedProgress(progress);
    contentView_->addSubview(progressView_);
    // The bar hangs where the explanation's first baseline would be, 28 below the title at
    // ordinary sizes, inset 44 on both sides. The explanation is hidden, not removed, so its own
    // constraints stay in force.
    UXLayoutConstraint::activateConstraints({
        progressView_->topAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor(), _distanceBetweenBaselines()),
        progressView_->leadingAnchor().constraintEqualToAnchor(contentView_->leadingAnchor(), kProgressInset),
        contentView_->trailingAnchor().constraintEqualToAnchor(progressView_->trailingAnchor(), kProgressInset),
        contentView_->bottomAnchor().constraintGreaterThanOrEqualToAnchor(progressView_->bottomAnchor()),
    });
    titleLabel_->setText(QVLocalizedString("TODAY_RESTORING_FROM_CLOUD_TITLE"));
    explanationLabel_->setHidden(true);
}

void QVTodayDayNoContentView::completeCloudRestore() {
    // Also runs when no progress was ever reported; then there is no bar to remove and the texts
    // are set to what they were.
    shouldcheckCloudStatus_ = false;
    if (progressView_) {
        progressView_->removeFromSuperview();
        progressView_.reset();
    }
    titleLabel_->setText(QVLocalizedString("TODAY_NO_CONTENT_TITLE"));
    explanationLabel_->setHidden(false);
}

// ---- section header

std::shared_ptr<QVTodayDaySectionHeaderView> QVTodayDaySectionHeaderView::initWithReuseIdentifier(std::string reuseIdentifier) {
    auto view = std::shared_ptr<QVTodayDaySectionHeaderView>(new QVTodayDaySectionHeaderView());
    view->_initWithReuseIdentifier(std::move(reuseIdentifier));
    view->setBackgroundView(QVVisualEffectView::ultraLightTintView());
    auto& label = view->titleLabel_;
    label = UXLabel::initWithFrame({});
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextAlignment(UXTextAlignment::Natural);
    label->setContentHuggingPriorityForAxis(250, 0);
    UXLabelSetHyphenationFactor(*label, 0.45);
    const auto& content = view->contentView();
    content->addSubview(label);
    const double margin = qv_defaultDirectionalLayoutMargins().leading;
    UXLayoutConstraint::activateConstraints({
        label->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), margin),
        label->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -margin),
    });
    // Made with a constant of 0; _updateForCurrentSizeCategory below gives both their distances
    // before the header is returned.
    view->topToBaseline_ = content->topAnchor().constraintEqualToAnchor(label->firstBaselineAnchor());
    view->bottomToBaseline_ = content->bottomAnchor().constraintEqualToAnchor(label->lastBaselineAnchor());
    UXLayoutConstraint::activateConstraints({view->topToBaseline_, view->bottomToBaseline_});
    view->_updateForCurrentSizeCategory();
    return view;
}

UXFontRef QVTodayDaySectionHeaderView::_fontForLabel() {
    auto& font = headerFontSlot();
    if (!font) {
        auto descriptor =
            UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(UXFontTextStyleSubheadline, kBoldTrait, 0);
        font = UXFont::fontWithDescriptorSize(descriptor, 0);
    }
    return font;
}

void QVTodayDaySectionHeaderView::_updateFont() {
    // Without the reset, _fontForLabel would go on handing out the font made for the earlier text
    // size.
    headerFontSlot().reset();
    titleLabel_->setFont(_fontForLabel());
}

void QVTodayDaySectionHeaderView::_updateForCurrentSizeCategory() {
    _updateFont();
    UXLayoutConstraint::deactivateConstraints({topToBaseline_, bottomToBaseline_});
    if (usesAccessibilitySize()) {
        // With a line height of 60 and a descender of -12 the constants become -60 and 72, so a
        // one-line header is 132 tall; subtracting a negative descender adds room under the
        // letters.
        const auto font = titleLabel_->font();
        topToBaseline_->setConstant(-QVFontBodyLeading(*font));
        bottomToBaseline_->setConstant(QVFontBodyLeading(*font) - font->descender());
    } else {
        topToBaseline_->setConstant(kHeaderTopToBaseline);
        bottomToBaseline_->setConstant(kHeaderBaselineToBottom);
    }
    UXLayoutConstraint::activateConstraints({topToBaseline_, bottomToBaseline_});
}

GRSize QVTodayDaySectionHeaderView::sizeThatFits(GRSize size) const {
    // The content's top and bottom stand at fixed distances from the title's first and last baselines.
    const auto font = titleLabel_->font();
    const double width = std::max(1.0, size.width - 2 * qv_defaultDirectionalLayoutMargins().leading);
    // Height beyond the first line: at line height 20 a two-line title measures 40, leaving 20,
    // and the header becomes 27 + 20 + 10 = 57. A title that measures less than one line is raised
    // to 0 and still gets 37.
    const double lines = font ? titleLabel_->sizeThatFits({width, 0}).height - font->lineHeight() : 0;
    return {size.width, -topToBaseline_->constant() + std::max(0.0, lines) + bottomToBaseline_->constant()};
}

void QVTodayDaySectionHeaderView::setTitle(std::optional<std::string> title) {
    titleLabel_->setText(std::move(title));
    setNeedsLayout();
}

void QVTodayDaySectionHeaderView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewHeaderFooterView::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}
