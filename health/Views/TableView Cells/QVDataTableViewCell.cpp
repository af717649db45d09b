#include "health/Views/TableView Cells/QVDataTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(QVDataTableViewCell)

namespace {
GRRect integralToScreenScale(GRRect r) {
    const double scale = UXScreen::mainScreen()->scale();
    auto round = [scale](double v) { return std::round(v * scale) / scale; };
    return GRRect(round(r.x()), round(r.y()), round(r.width()), round(r.height()));
}
}  // namespace

std::shared_ptr<QVDataTableViewCell> QVDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                      std::string reuseIdentifier) {
    std::shared_ptr<QVDataTableViewCell> cell(new QVDataTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    for (const auto* label : {&cell->textLabel(), &cell->detailTextLabel()}) {
        (*label)->setTextAlignment(UXTextAlignment::Natural);
        (*label)->setAdjustsFontSizeToFitWidth(true);
    }
    cell->detailTextLabel()->setTextColor(UXColor::colorWithWhiteAlpha(0.5, 1));
    cell->_contentSizeCategoryDidChange();
    cell->observer_ = KQNotificationCenter::defaultCenter().addObserver<QVDataTableViewCell>(
        kq::weakSelf(cell.get()), UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVDataTableViewCell& self, const KQNotification&) { self._contentSizeCategoryDidChange(); });
    return cell;
}

QVDataTableViewCell::~QVDataTableViewCell() { KQNotificationCenter::defaultCenter().removeObserver(observer_); }

const UXFontRef& QVDataTableViewCell::bodyFont() {
    if (!bodyFont_) bodyFont_ = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    return bodyFont_;
}

void QVDataTableViewCell::_contentSizeCategoryDidChange() {
    bodyFont_ = nullptr;
    textLabel()->setFont(bodyFont());
    detailTextLabel()->setFont(bodyFont());
}

void QVDataTableViewCell::setDisplayValue(std::string value) {
    displayValue_ = std::move(value);
    textLabel()->setText(displayValue_);
    contentView()->setNeedsLayout();
}

void QVDataTableViewCell::setDateString(std::string date) {
    dateString_ = std::move(date);
    detailTextLabel()->setText(dateString_);
    contentView()->setNeedsLayout();
}

void QVDataTableViewCell::setDisplayValueAdjustsFontSizeToFitWidth(bool adjusts) {
    adjusts_ = adjusts;
    textLabel()->setAdjustsFontSizeToFitWidth(adjusts);
}

// Laid out left to right (the leading side is the left); layoutSubviews mirrors the frames for right-to-left.
void QVDataTableViewCell::_updateMarginInsets() { marginInsets_ = {7, 15, 7, isEditing() ? 15.0 : 5.0}; }

void QVDataTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    if (UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory())) return;
    _updateMarginInsets();
    const GRRect content = contentView()->bounds();
    const GRRect r(content.x() + marginInsets_.left, content.y() + marginInsets_.top,
                   std::max(0.0, content.width() - marginInsets_.left - marginInsets_.right),
                   std::max(0.0, content.height() - marginInsets_.top - marginInsets_.bottom));
    double start = r.minX();
    double available = r.width();
    if (imageView()->image()) {
        start = imageView()->frame().maxX() + 5;
        available = r.maxX() - start;
    }
    const GRRect value = textLabel()->frame();
    const double valueWidth = std::min(value.width(), available / 2);
    const GRRect valueFrame = integralToScreenScale(
        GRRect(start, (content.height() - value.height()) / 2, valueWidth, value.height()));
    textLabel()->setFrame(valueFrame);
    const GRRect date = detailTextLabel()->frame();
    const double dateWidth = std::max(0.0, std::min(date.width(), r.maxX() - valueFrame.maxX() - 5));
    detailTextLabel()->setFrame(
        integralToScreenScale(GRRect(r.maxX() - dateWidth, (content.height() - date.height()) / 2, dateWidth, date.height())));
    setSeparatorInset({0, textLabel()->convertRectToView(textLabel()->bounds(), this).x(), 0, 0});
    if (UXIsRightToLeft())
        for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{imageView(), textLabel(), detailTextLabel()})
            view->setFrame(UXRectMirroredInWidth(view->frame(), content.width()));
}
