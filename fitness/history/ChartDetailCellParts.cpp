/*
 * Lays out a key and value row and passes timer ticks on through a weak pointer. The row's init
 * creates and styles the views with empty frames; layoutSubviews then places them from the current
 * width and the reading direction. The timer target works independently of the row.
 */
#include "fitness/history/ChartDetailCellParts.h"

#include <cmath>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQSelector.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

KQ_REGISTER_CLASS(_PairedLabels)
KQ_REGISTER_CLASS(_WeakTimerTarget)

using namespace qy::detail;

std::shared_ptr<_PairedLabels> _PairedLabels::init() {
    auto row = std::shared_ptr<_PairedLabels>(new _PairedLabels());
    row->_initWithFrame({});
    row->keyLabel_ = UXLabel::initWithFrame({});
    row->keyLabel_->setTextColor(UXColor::whiteColor());
    row->keyLabel_->setFont(UXFont::systemFontOfSize(18));
    row->keyLabel_->setAdjustsFontSizeToFitWidth(true);
    row->valueLabel_ = UXLabel::initWithFrame({});
    row->valueLabel_->setTextColor(UXColor::whiteColor());
    row->valueLabel_->setFont(UXFont::systemFontOfSize(18));
    row->topDivider_ = UXView::initWithFrame({});
    row->topDivider_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.3, 1.0));
    row->addSubview(row->topDivider_);
    row->addSubview(row->keyLabel_);
    row->addSubview(row->valueLabel_);
    return row;
}

void _PairedLabels::layoutSubviews() {
    UXView::layoutSubviews();
    const bool rtl = KVUILocaleIsRightToLeft();
    const double width = bounds().size.width;
    const double margin = kMarginInDayViewPlatter;
    topDivider_->setFrame({{rtl ? 0 : width + margin, 10}, {width - margin, onePixel()}});

    // Only the fitted height is used: the key's width becomes half the page, and longer text
    // shrinks to fit it.
    keyLabel_->sizeToFit();
    const double keyHeight = keyLabel_->frame().size.height;
    // Left to right with width 320, the key starts at 320 + margin and a value 100 wide at 540 -
    // margin, ending at 640 - margin. Right to left, the key ends at 320 - margin.
    GRRect key{{rtl ? width * 0.5 - margin : width + margin, 0}, {width * 0.5, keyHeight}};
    const GRSize valueSize = valueLabel_->sizeThatFits({width - 2 * margin, HUGE_VAL});
    GRRect value{{rtl ? margin : 2 * width - margin - valueSize.width, 0}, valueSize};

    // Baselines depend on the labels' sizes: size them before aligning.
    keyLabel_->setFrame(key);
    valueLabel_->setFrame(value);
    // The taller label centres on the line; the other shares its last baseline.
    const double centre = topDivider_->frame().maxY() + 20;
    if (keyHeight > valueSize.height) {
        key.origin.y = centre - keyHeight / 2;
        value.origin.y = key.origin.y + keyLabel_->lastLineBaseline() - valueLabel_->lastLineBaseline();
    } else {
        // Equal heights come here too. With centre 40, a value 30 high with baseline 24 sits at
        // 25; a key with baseline 17 goes to 25 + 24 - 17 = 32, so both baselines fall on 49.
        value.origin.y = centre - valueSize.height / 2;
        key.origin.y = value.origin.y + valueLabel_->lastLineBaseline() - keyLabel_->lastLineBaseline();
    }
    keyLabel_->setFrame(key);
    valueLabel_->setFrame(value);
}

std::shared_ptr<_WeakTimerTarget> _WeakTimerTarget::init() { return std::shared_ptr<_WeakTimerTarget>(new _WeakTimerTarget()); }

// The locked pointer lives until perform returns, so the target can't be destroyed in mid-tick.
void _WeakTimerTarget::onTick(const KQTimerRef&) {
    // A target gone (or nil) takes the message quietly.
    KQSelectors::perform(target_.lock(), "onTick:");
}
