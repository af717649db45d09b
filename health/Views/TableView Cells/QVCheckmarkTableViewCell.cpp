/*
 * Builds a row with a check button before a label and turns a tap on the button into a delegate
 * call. The button's action calls clickToggle, which flips the button's selected state and then
 * reports the new value.
 */
#include "health/Views/TableView Cells/QVCheckmarkTableViewCell.h"

#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXImageFlat.h"

std::shared_ptr<QVCheckmarkTableViewCell> QVCheckmarkTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVCheckmarkTableViewCell>(new QVCheckmarkTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    // Runs after the cell is held by a shared_ptr, because _setupUI calls shared_from_this, which
    // fails inside a constructor.
    cell->_setupUI();
    return cell;
}

void QVCheckmarkTableViewCell::_setupUI() {
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
    displayLabel_ = UXLabel::initWithFrame({});
    displayLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    displayLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleHeadline));
    button_ = UXButton::initWithFrame({});
    button_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The cell owns the button and the button owns this action, so a strong capture would form a
    // cycle and keep the cell alive for good.
    std::weak_ptr<QVCheckmarkTableViewCell> weak = std::static_pointer_cast<QVCheckmarkTableViewCell>(shared_from_this());
    button_->addActionForControlEvents(
        [weak](UXControl& sender) {
            if (auto cell = weak.lock()) cell->clickToggle(sender);
        },
        UXControlEvents::TouchUpInside);
    const double scale = 2;
    // The two states differ only in image, so changing the selected flag is enough to redraw the
    // check.
    button_->setImageForState(
        UXImageFlatImageWithColor(UXImage::imageNamedInBundleScale("checkmark_checked_telvar", nullptr, scale), XJHealthKeyColor()),
        UXControlState::Selected);
    button_->setImageForState(UXImageFlatImageWithColor(UXImage::imageNamedInBundleScale("checkmark_unchecked_telvar", nullptr, scale),
                                                        UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1)),
                              UXControlState::Normal);
    // The check keeps its image's width however long the text.
    button_->setContentHuggingPriorityForAxis(1000, 0);
    button_->setContentCompressionResistancePriorityForAxis(1000, 0);
    auto& content = contentView();
    content->addSubview(button_);
    content->addSubview(displayLabel_);
    // The horizontal chain is 20, button, 20, label, 20. Since the button neither stretches nor
    // shrinks, the label takes all the remaining width.
    UXLayoutConstraint::activateConstraints({
        button_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 20),
        displayLabel_->leadingAnchor().constraintEqualToAnchor(button_->trailingAnchor(), 20),
        content->trailingAnchor().constraintEqualToAnchor(displayLabel_->trailingAnchor(), 20),
        button_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
        displayLabel_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
    });
}

void QVCheckmarkTableViewCell::clickToggle(UXControl& button) {
    button.setSelected(!button.isSelected());
    // The flip comes first, so a delegate that calls isOn sees the same value it is passed. With
    // no delegate, the tap still changes the check.
    if (auto d = delegate()) d->checkmarkCellValueChanged(*this, button.isSelected());
}
