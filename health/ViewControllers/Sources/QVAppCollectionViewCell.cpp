/*
 * Draws one app tile: a square icon on top, a name of up to two lines below it, then a price or an
 * installed notice. Text and picture arrive by separate calls, setStoreData and setImageAnimated,
 * so a tile can show its text before its artwork has loaded. setDisplayMode picks the vertical
 * gaps, and layoutSubviews places the three views by hand from the cell's bounds, the icon gap and
 * the font metrics. prepareForReuse clears record and picture before the cell serves another app.
 */
#include "health/ViewControllers/Sources/QVAppCollectionViewCell.h"

#include <algorithm>

#include "health/Models/Categories/KQDictionary+XJStoreDataAdditions.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QVAppCollectionViewCell)

namespace {

std::shared_ptr<UXLabel> makeLabel(UXColorRef color, int64_t lines) {
    auto label = UXLabel::initWithFrame({});
    label->setFont(UXFont::systemFontOfSize(10));
    label->setTextColor(std::move(color));
    label->setNumberOfLines(lines);
    return label;
}

}  // namespace

std::shared_ptr<QVAppCollectionViewCell> QVAppCollectionViewCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QVAppCollectionViewCell>(new QVAppCollectionViewCell());
    cell->_initWithFrame(frame);
    cell->titleLabel_ = makeLabel(UXColor::blackColor(), 2);
    cell->priceLabel_ = makeLabel(UXColor::colorWithWhiteAlpha(0.6, 1), 1);
    cell->icon_ = UXImageView::initWithImage(nullptr);
    cell->icon_->setContentMode(UXViewContentMode::ScaleAspectFit);
    for (const auto& view : {std::shared_ptr<UXView>(cell->icon_), std::shared_ptr<UXView>(cell->titleLabel_),
                             std::shared_ptr<UXView>(cell->priceLabel_)})
        cell->contentView()->addSubview(view);
    return cell;
}

// Mode 1 puts the icon 16 from the top, other values 8. layoutSubviews reads just this top gap;
// the bottom gap is room left by the item height that heightWithIconSizeDisplayMode works out.
void QVAppCollectionViewCell::setDisplayMode(uint64_t mode) {
    displayMode_ = mode;
    iconTop_ = _topToIconHeightWithDisplayMode(mode);
    priceToBottom_ = _priceToBottomHeightWithDisplayMode(mode);
    setNeedsLayout();
}

// An equal record returns before any text or layout work. An installed app shows the notice in
// place of its price, and a record without a price gives an empty line.
void QVAppCollectionViewCell::setStoreData(std::optional<KQDictionary> storeData) {
    if (storeData == storeData_) return;
    storeData_ = std::move(storeData);
    if (!storeData_) {
        titleLabel_->setText(std::nullopt);
        priceLabel_->setText(std::nullopt);
    } else {
        titleLabel_->setText(XJStoreDataAdditions::xj_title(*storeData_));
        priceLabel_->setText(XJStoreDataAdditions::xj_isInstalled(*storeData_)
                                 ? QVLocalizedString("APP_ALREADY_INSTALLED")
                                 : XJStoreDataAdditions::xj_priceFormatted(*storeData_).value_or(std::string()));
    }
    setNeedsLayout();
}

void QVAppCollectionViewCell::setImageAnimated(UXImageRef image, bool animated) {
    if (icon_->image() == image) return;
    // Hidden before the swap, so the old picture vanishes at once and the new one starts from
    // nothing.
    icon_->setAlpha(0);
    icon_->setImage(std::move(image));
    if (!animated) return icon_->setAlpha(1);
    std::weak_ptr<UXImageView> icon = icon_;
    UXView::animateWithDuration(0.3, [icon] {
        if (auto view = icon.lock()) view->setAlpha(1);
    });
}

void QVAppCollectionViewCell::prepareForReuse() {
    UXCollectionViewCell::prepareForReuse();
    icon_->setAlpha(0);
    // The picture must go along with the alpha: if it stayed, setting the same image again would
    // return early in setImageAnimated and leave the icon invisible.
    icon_->setImage(nullptr);
    setStoreData(std::nullopt);
}

void QVAppCollectionViewCell::layoutSubviews() {
    UXCollectionViewCell::layoutSubviews();
    const GRRect bounds = contentView()->bounds();
    // The item is as wide as its icon; the icon is square and centred.
    const double side = std::max(0.0, std::min(bounds.size.width, bounds.size.height - iconTop_));
    // With bounds 60 by 134 and a top gap of 16, side is min(60, 118) = 60 and x is 0. The name's
    // first baseline then falls at 16 + 60 + 16 = 92, because the ascender is subtracted from its
    // top.
    icon_->setFrame({{(bounds.size.width - side) / 2, iconTop_}, {side, side}});
    const double titleTop = iconTop_ + side + 16 - titleLabel_->font()->ascender();
    const double titleHeight = titleLabel_->sizeThatFits({bounds.size.width, 1e6}).height;
    titleLabel_->setFrame({{0, titleTop}, {bounds.size.width, titleHeight}});
    // Baselines: the name's last one 13 above the price's first.
    const double titleLastBaseline = titleTop + titleHeight + titleLabel_->font()->descender();
    const double priceTop = titleLastBaseline + 13 - priceLabel_->font()->ascender();
    priceLabel_->setFrame({{0, priceTop}, {bounds.size.width, priceLabel_->sizeThatFits({bounds.size.width, 1e6}).height}});
}
