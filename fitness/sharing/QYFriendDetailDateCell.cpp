/*
 * Places a wrapping date label and a thin line by the top of the capitals rather than by the
 * label's box. Layout first sizes the label, then reads its baseline to find the final vertical
 * position.
 */
#include "fitness/sharing/QYFriendDetailDateCell.h"

#include <limits>

KQ_REGISTER_CLASS(QYFriendDetailDateCell)

std::shared_ptr<QYFriendDetailDateCell> QYFriendDetailDateCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendDetailDateCell>(new QYFriendDetailDateCell());
    cell->_initWithFrame(frame);
    cell->dateLabel_ = UXLabel::initWithFrame({});
    cell->dateLabel_->setNumberOfLines(0);
    cell->dateLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    cell->dateLabel_->setTextColor(UXColor::whiteColor());
    auto descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(
        UXFontTextStyleCallout, UXFontDescriptorTraitTightLeading, 0);
    cell->dateLabel_->setFont(UXFont::fontWithDescriptorSize(descriptor, 0));
    cell->addSubview(cell->dateLabel_);
    cell->separatorView_ = UXView::initWithFrame({});
    cell->separatorView_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.667, 0.3));
    cell->addSubview(cell->separatorView_);
    return cell;
}

void QYFriendDetailDateCell::setText(const std::string& text) {
    dateLabel_->setText(text);
    setNeedsLayout();
}

void QYFriendDetailDateCell::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = bounds().width();
    // The 6 is the margin of 3 on both sides: a cell 320 wide wraps its text at 314, with no limit
    // on height.
    const GRSize size = dateLabel_->sizeThatFits({width - 6, std::numeric_limits<double>::max()});
    // Gives the label its size before firstBaseline() is read; the second setFrame changes y
    // alone.
    dateLabel_->setFrame({3, 0, size.width, size.height});
    const auto& font = dateLabel_->font();
    const double capTop = font->_scaledValueForValue(16);
    // The capitals' top lies cap height above the first baseline.
    const double y = capTop - (dateLabel_->firstBaseline() - font->capHeight());
    // With capTop 16, a baseline at 15 and a cap height of 11, y is 16 - (15 - 11) = 12, which
    // puts the capitals' top at 12 + 4 = 16.
    dateLabel_->setFrame({3, y, size.width, size.height});
    separatorView_->setFrame({0, capTop + font->_scaledValueForValue(29), width, 0.5});
}
