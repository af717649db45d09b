/*
 * Builds a translucent overlay with a picture on the left and wrapping text to its right, both
 * looked up by study phase. initWithWithUserStudyPhase fills the two subviews once through the
 * static lookups, and layoutSubviews later fits them to whatever bounds the view has been given.
 * An unknown phase yields no picture and empty text, and the view still lays out. Four taps reach
 * bailOut, which ends the app.
 */
#include "companion/internal/ZEBSparwellInstructionView.h"

#include <algorithm>

#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/shell/ZEBLog.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBSparwellInstructionView)

namespace {
constexpr double kDetailGap = 5;
}  // namespace

std::shared_ptr<ZEBSparwellInstructionView> ZEBSparwellInstructionView::initWithWithUserStudyPhase(int64_t phase) {
    auto view = std::shared_ptr<ZEBSparwellInstructionView>(new ZEBSparwellInstructionView());
    view->_initWithFrame({0, 0, 0, 0});
    view->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.9, 0.45));
    view->instructionView_ = UXImageView::initWithImage(imageForPhase(phase));
    view->addSubview(view->instructionView_);
    view->instructionDetail_ = UXLabel::initWithFrame({0, 0, 0, 0});
    // Zero lifts the line limit, so the text can wrap and the height measured in layoutSubviews
    // covers it.
    view->instructionDetail_->setNumberOfLines(0);
    view->instructionDetail_->setFont(UXFont::systemFontOfSize(14.5));
    view->instructionDetail_->setTextColor(UXColor::whiteColor());
    view->instructionDetail_->setText(descriptionForPhase(phase));
    view->addSubview(view->instructionDetail_);
    // The view keeps the recognizer and the recognizer keeps its action, so a strong capture here
    // would form a cycle and the view would never be released.
    std::weak_ptr<ZEBSparwellInstructionView> weak = view;
    auto taps = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->bailOut(recognizer);
    });
    taps->setNumberOfTapsRequired(4);
    view->addGestureRecognizer(taps);
    return view;
}

UXImageRef ZEBSparwellInstructionView::imageForPhase(int64_t phase) {
    // The phase is looked up first, so for an unknown one the bundle is not asked for at all.
    const auto* entry = ZEBSparwellUserStudyController::phase(phase);
    auto bundle = entry ? ZEBInternalUserStudyAssetManager::detailBundle() : nullptr;
    if (!bundle) return nullptr;
    return UXImage::imageNamedInBundleScale(entry->image, bundle, UXScreen::mainScreen()->scale());
}

std::string ZEBSparwellInstructionView::descriptionForPhase(int64_t phase) {
    const auto* entry = ZEBSparwellUserStudyController::phase(phase);
    return entry ? ZEBInternalUserStudyAssetManager::text(entry->textKey) : std::string();
}

void ZEBSparwellInstructionView::bailOut(UXGestureRecognizer&) {
    KQLogDefault(zeb_log(), "ZEBSparwellInstructionView terminateWithSuccess");
    if (auto app = UXApplication::sharedApplication()) app->terminateWithSuccess();
}

void ZEBSparwellInstructionView::layoutSubviews() {
    const GRRect bounds = this->bounds();
    const auto image = instructionView_ ? instructionView_->image() : nullptr;
    const GRSize natural = image ? image->size() : GRSize{0, 0};
    GRSize shown = natural;
    // Only a picture taller than the view shrinks, and it keeps its proportions: 400 by 800 in a
    // view 600 high becomes 300 by 600. A smaller one keeps its natural size.
    if (natural.height > bounds.height() && natural.height > 0)
        shown = {natural.width * bounds.height() / natural.height, bounds.height()};
    if (instructionView_) instructionView_->setFrame({bounds.x(), bounds.y(), shown.width, shown.height});
    if (!instructionDetail_) return;
    // Clamped because a picture wider than the view would otherwise ask for a negative width.
    const double fitWidth = std::max(0.0, bounds.width() - natural.width - kDetailGap);
    const GRSize needed = instructionDetail_->sizeThatFits({fitWidth, 1e9});
    instructionDetail_->setFrame({bounds.x() + shown.width + kDetailGap, bounds.y(), bounds.width() - natural.width, needed.height});
}
