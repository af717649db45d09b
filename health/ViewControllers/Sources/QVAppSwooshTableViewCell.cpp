/*
 * Builds and lays out a table row with an optional text header above a strip of apps. Both
 * factories store the model and the mode, then run _setUpAfterInit, which creates the strip, the
 * observers and, in mode 1, the header. App lists arrive through setStoreItems, from a caller or
 * from a notification that updateStoreData has matched to the row's own identifier. Margin and
 * text size changes request a new layout, and layoutSubviews then places the header and the strip.
 */
#include "health/ViewControllers/Sources/QVAppSwooshTableViewCell.h"

#include <algorithm>

#include "health/Models/QVStoreDataProvider.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QVAppSwooshTableViewCell)

std::shared_ptr<QVAppSwooshTableViewCell> QVAppSwooshTableViewCell::initWithDisplayTypeReuseIdentifier(
    std::shared_ptr<const XJDisplayType> displayType, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVAppSwooshTableViewCell>(new QVAppSwooshTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->displayType_ = std::move(displayType);
    cell->displayMode_ = 1;
    // Must come after the mode and the display type are set, since the set-up reads both to decide
    // on a header and to word it.
    cell->_setUpAfterInit();
    return cell;
}

std::shared_ptr<QVAppSwooshTableViewCell> QVAppSwooshTableViewCell::initWithCategoryReuseIdentifier(
    std::shared_ptr<const XJDisplayCategory> category, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVAppSwooshTableViewCell>(new QVAppSwooshTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->category_ = std::move(category);
    cell->displayMode_ = 0;
    cell->_setUpAfterInit();
    return cell;
}

QVAppSwooshTableViewCell::~QVAppSwooshTableViewCell() {
    // The registered blocks hold the cell only weakly, so it can be destroyed while they are still
    // registered; this unregisters them.
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void QVAppSwooshTableViewCell::setDisplayType(std::shared_ptr<const XJDisplayType> displayType) {
    displayType_ = std::move(displayType);
    displayMode_ = 1;
    _setUpAfterInit();
}

GRSize QVAppSwooshTableViewCell::_iconSize() {
    // The home-screen icon's size in points.
    static const GRSize size{60, 60};
    return size;
}

UXFontRef QVAppSwooshTableViewCell::_headerLabelFont() const { return UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline); }

double QVAppSwooshTableViewCell::_headerBaselineOffsetFromTop() const { return _headerLabelFont()->_scaledValueForValue(48); }

void QVAppSwooshTableViewCell::_setUpAfterInit() {
    // A second run, as from setDisplayType, only reloads the strip; building again would add a
    // second strip and register the observers twice.
    if (setUp_) return strip_->reloadData();
    setUp_ = true;
    // shared_from_this needs a shared_ptr that already owns the cell, so this runs from the
    // factories and not from the constructor. The closures below end up in the cell's own strip
    // and in the notification center, where a strong capture would keep the cell alive.
    std::weak_ptr<QVAppSwooshTableViewCell> weak = std::static_pointer_cast<QVAppSwooshTableViewCell>(shared_from_this());
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        QVStoreDataProviderReceivedStoreDataNotification, nullptr, nullptr, [weak](const KQNotification& notification) {
            if (auto self = weak.lock()) self->updateStoreData(notification);
        }));
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
    iconSize_ = _iconSize();
    strip_ = QVAppSwooshStrip::initWithDisplayModeIconSize(displayMode_, iconSize_, [weak](int64_t storeID) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->appsCellShowStorePageWithStoreID(*self, storeID);
    });
    contentView()->addSubview(strip_->view());

    // Mode 0 leaves headerLabel_ null, so code that uses the label tests the pointer or the mode
    // first.
    if (displayMode_ == 1) {
        headerLabel_ = UXLabel::initWithFrame({});
        headerLabel_->setFont(_headerLabelFont());
        headerLabel_->setTextColor(UXColor::blackColor());
        headerLabel_->setBackgroundColor(UXColor::clearColor());
        headerLabel_->setAdjustsFontSizeToFitWidth(true);
        headerLabel_->setMinimumScaleFactor(0.8);
        headerLabel_->setNumberOfLines(0);
        const std::string name = displayType_ ? displayType_->displayName() : std::string();
        headerLabel_->setText(KQFormat(QVLocalizedString("APP_SECTION_HEADER %@"), name));
        contentView()->addSubview(headerLabel_);
        headerBaseline_ = _headerBaselineOffsetFromTop();
        observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            UXContentSizeCategoryDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
                if (auto self = weak.lock()) self->contentSizeDidChange();
            }));
    }
    refreshMarginConstraints();
}

void QVAppSwooshTableViewCell::contentSizeDidChange() {
    if (!headerLabel_) return;
    headerLabel_->setFont(_headerLabelFont());
    // The baseline is cached, so it has to be renewed together with the font; layoutSubviews
    // combines the two.
    headerBaseline_ = _headerBaselineOffsetFromTop();
    setNeedsLayout();
}

void QVAppSwooshTableViewCell::setStoreItems(std::vector<KQDictionary> items) { strip_->setItems(std::move(items)); }

void QVAppSwooshTableViewCell::setHeaderText(std::string text) {
    if (displayMode_ != 1) return;
    headerText_ = std::move(text);
    headerLabel_->setText(headerText_);
    setNeedsLayout();
}

double QVAppSwooshTableViewCell::contentHeight() const {
    return _headerBaselineOffsetFromTop() + strip_->height();
}

std::optional<std::string> QVAppSwooshTableViewCell::_storeDetailIdentifier() const {
    if (displayMode_ == 1 && displayType_) return QVStoreDataProvider::typeIdentifierForXJDisplayType(*displayType_);
    if (displayMode_ == 0 && category_) return QVStoreDataProvider::typeIdentifierForXJDisplayCategory(*category_);
    return std::nullopt;
}

void QVAppSwooshTableViewCell::updateStoreData(const KQNotification& notification) {
    const KQValue identifier = notification.userInfo.get(QVStoreDataProviderTypeIdentifierKey);
    const KQValue list = notification.userInfo.get(QVStoreDataProviderStoreDataKey);
    const auto own = _storeDetailIdentifier();
    // A delivery for another identifier, or one of the wrong shape, leaves the shown apps as they
    // are. A row without its model has no identifier and takes no delivery.
    if (!own || !identifier.isString() || identifier.stringValue() != *own || !list.isArray()) return;
    std::vector<KQDictionary> items;
    // Entries that are not dictionaries are dropped one by one: a dictionary, a number and a
    // dictionary give two items. An empty array is passed on as an empty list.
    for (const KQValue& item : list.arrayValue())
        if (item.isDictionary()) items.push_back(item.dictionaryValue());
    setStoreItems(std::move(items));
}

void QVAppSwooshTableViewCell::refreshMarginConstraints() {
    const auto margins = contentView()->directionalLayoutMargins();
    // The strip's view spans the full row width, so the margins go in as section insets instead of
    // narrowing its frame.
    strip_->setSectionInsets(margins.leading, margins.trailing);
    UXEdgeInsets separator = separatorInset();
    separator.left = directionalLayoutMargins().leading;
    setSeparatorInset(separator);
    setNeedsLayout();
}

void QVAppSwooshTableViewCell::updateConstraints() {
    UXTableViewCell::updateConstraints();
    refreshMarginConstraints();
}

void QVAppSwooshTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const GRRect bounds = contentView()->bounds();
    double stripTop = 0;
    if (headerLabel_) {
        const auto margins = contentView()->directionalLayoutMargins();
        // A 320 point row with margins of 16 gives 288; a width of 0 would give -32, which is
        // clamped to 0.
        const double width = std::max(0.0, bounds.size.width - margins.leading - margins.trailing);
        const double height = headerLabel_->sizeThatFits({width, 1e6}).height;
        const double top = headerBaseline_ - headerLabel_->font()->ascender();
        headerLabel_->setFrame({{margins.leading, top}, {width, height}});
        // The descender is negative. With the baseline at 48, an ascender of 14, a descender of -4
        // and a line height of 18, top is 34 and the strip starts at 34 + 18 - 4 = 48, the
        // baseline itself. With more lines it starts at the last line's baseline.
        stripTop = top + height + headerLabel_->font()->descender();
    }
    strip_->view()->setFrame({{0, stripTop}, {bounds.size.width, strip_->height()}});
}

