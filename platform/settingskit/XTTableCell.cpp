#include "platform/settingskit/XTTableCell.h"

#include "platform/settingskit/XTLinkCell.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTextLayout.h"

KQ_REGISTER_CLASS(XTTableCell)
KQ_REGISTER_CLASS(XTControlTableCell)
KQ_REGISTER_CLASS(XTEditableTextCell)
KQ_REGISTER_CLASS(XTFooterHyperlinkView)

namespace kq::settingskit {
KQLogHandle log();
}  // namespace kq::settingskit

namespace {

struct IconState {
    std::mutex mutex;
    XTTableCell::IconProvider provider;
};

IconState& iconState() {
    static IconState* s = [] {
        auto* made = new IconState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->provider = nullptr;
        });
        return made;
    }();
    return *s;
}

}  // namespace

std::shared_ptr<XTTableCell> XTTableCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle style,
                                                                                std::string reuseIdentifier,
                                                                                const XTSpecifierRef& specifier) {
    auto cell = std::shared_ptr<XTTableCell>(new XTTableCell());
    cell->_initWithSpecifier(style, std::move(reuseIdentifier), specifier);
    return cell;
}

void XTTableCell::_initWithSpecifier(UXTableViewCellStyle style, std::string reuseIdentifier,
                                     const XTSpecifierRef& specifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    specifier_ = specifier;
}

void XTTableCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    const bool sameRow = specifier_ == specifier;
    specifier_ = specifier;
    if (!specifier) return;
    setText(specifier->name());
    setEnabled(specifier->isEnabled());
    switch (specifier->cellType()) {
        case XTCellType::Link:
            setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
            break;
        case XTCellType::LinkList: {
            setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
            auto title = specifier->titleForValue(value);
            setDetailText(title ? *title : (value.isString() ? value.stringValue() : std::string()));
            break;
        }
        case XTCellType::TitleValue:
            setDetailText(value.isNil() ? std::string() : value.stringValue());
            break;
        default:
            break;
    }
    // A cell handed on from a row that named its accessory does not carry it to one that names none.
    if (rowAccessory_ && specifier->propertyForKey(XTAccessoryKey).isNil() && accessoryType() == *rowAccessory_)
        setAccessoryType(UXTableViewCellAccessoryType::None);
    rowAccessory_.reset();
    if (const KQValue named = specifier->propertyForKey(XTAccessoryKey); named.isNumber()) {
        const int64_t type = named.integerValue();
        if (type >= int64_t(UXTableViewCellAccessoryType::None) && type <= int64_t(UXTableViewCellAccessoryType::DetailButton))
            rowAccessory_ = UXTableViewCellAccessoryType(type);
        else
            KQLogError(kq::settingskit::log(), "Row %{public}@ names no accessory (%{public}@)", specifier->identifier(), std::to_string(type));
    }
    if (rowAccessory_) setAccessoryType(*rowAccessory_);
    if (auto image = specifier->propertyForKey(XTIconImageKey).objectAs<UXImage>()) {
        setIcon(image);
    } else if (loadsLazyIconsAsynchronously()) {
        if (!(sameRow && iconLoaded_) && !lazyIconIdentifier().empty()) loadLazyIconOffMainThread(specifier);
    } else if (!specifier->propertyForKey(XTLazyIconAppID).isNil() && !icon_) {
        auto icon = getLazyIcon();
        setIcon(icon ? icon : lazyIconPlaceholder());
    }
}

void XTTableCell::setChecked(bool checked) {
    checked_ = checked;
    // A row that names its accessory keeps it: its check is drawn by the cell itself.
    if (rowAccessory_) return;
    setAccessoryType(checked ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
}

void XTTableCell::setIcon(UXImageRef icon) {
    icon_ = std::move(icon);
    setImage(icon_);
}

UXImageRef XTTableCell::blankIcon() {
    // What stands in the icon's place until (or unless) the row's icon comes: an icon's rounded square in
    // the placeholder grey, so the row never shows an empty slot.
    static const UXImageRef blank = [] {
        UXGraphicsContext context(GRSize{29, 29}, false, 1);
        context.setFillColor(UXColor::colorWithWhiteAlpha(0.92, 1));
        context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, 29, 29}, 29 * UXApplicationIconCornerFraction));
        UXGraphicsPath frame;
        frame.addRoundedRectByRoundingCornersCornerRadii({0.5, 0.5, 28, 28}, UXRectCornerAllCorners,
                                                         {28 * UXApplicationIconCornerFraction, 28 * UXApplicationIconCornerFraction});
        context.setStrokeColor(UXColor::colorWithRedGreenBlueAlpha(0.78, 0.78, 0.8, 1));
        context.addPath(frame);
        context.strokePath();
        return UXImage::imageWithOperations(GRSize{29, 29}, 1, false, context.operations());
    }();
    return blank;
}

UXImageRef XTTableCell::getLazyIcon() {
    std::string appID = specifier_ ? specifier_->propertyForKey(XTLazyIconAppID).stringValue() : std::string();
    IconProvider provider;
    {
        std::lock_guard lock(iconState().mutex);
        provider = iconState().provider;
    }
    auto icon = provider && !appID.empty() ? provider(appID) : nullptr;
    return icon ? icon : blankIcon();
}

std::string XTTableCell::lazyIconIdentifier() const {
    if (!specifier_) return {};
    if (auto id = specifier_->propertyForKey(XTLazyIconAppID); id.isString()) return id.stringValue();
    return specifier_->propertyForKey(XTBundleHasIconKey).boolValue() ? specifier_->identifier() : std::string();
}

KQQueueRef XTTableCell::iconLoadingQueue() {
    static const KQQueueRef queue = KQQueue::serial("com.kq.settingskit.icon-loading");
    return queue;
}

void XTTableCell::loadLazyIconOffMainThread(const XTSpecifierRef& specifier) {
    iconLoaded_ = false;
    setIcon(lazyIconPlaceholder());
    std::weak_ptr<XTTableCell> weak = std::static_pointer_cast<XTTableCell>(shared_from_this());
    std::weak_ptr<XTSpecifier> weakRow = specifier;
    iconLoadingQueue()->async([weak, weakRow] {
        auto cell = weak.lock();
        if (!cell) return;
        UXImageRef icon = cell->getLazyIcon();
        // This may be the cell's last reference: it goes back with the icon, so the cell ends on the
        // main thread like every view.
        KQQueue::main()->async([cell = std::move(cell), weakRow, icon] {
            auto row = weakRow.lock();
            if (!row || cell->specifier() != row) return;
            cell->iconLoaded_ = true;
            cell->setIcon(icon ? icon : cell->lazyIconPlaceholder());
        });
    });
}

void XTTableCell::setLazyIconProvider(IconProvider provider) {
    std::lock_guard lock(iconState().mutex);
    iconState().provider = std::move(provider);
}

std::shared_ptr<XTControlTableCell> XTControlTableCell::initWithSpecifierWriter(const XTSpecifierRef& specifier,
                                                                                Writer writer) {
    auto cell = std::shared_ptr<XTControlTableCell>(new XTControlTableCell());
    cell->_initControlCell(specifier, std::move(writer));
    return cell;
}

void XTControlTableCell::_initControlCell(const XTSpecifierRef& specifier, Writer writer) {
    _initWithSpecifier(UXTableViewCellStyle::Default, "control", specifier);
    writer_ = std::move(writer);
    std::weak_ptr<XTControlTableCell> weak = std::static_pointer_cast<XTControlTableCell>(shared_from_this());
    if (specifier && specifier->cellType() == XTCellType::Slider) {
        auto slider = UXSlider::init();
        slider->addActionForControlEvents(
            [weak](UXControl& c) {
                auto self = weak.lock();
                if (self && self->writer_) self->writer_(static_cast<UXSlider&>(c).value(), self->specifier());
            },
            UXControlEvents::ValueChanged);
        control_ = slider;
    } else {
        auto toggle = UXSwitch::init();
        toggle->addActionForControlEvents(
            [weak](UXControl& c) {
                auto self = weak.lock();
                if (self && self->writer_) self->writer_(static_cast<UXSwitch&>(c).isOn(), self->specifier());
            },
            UXControlEvents::ValueChanged);
        control_ = toggle;
    }
    setAccessoryView(control_);
}

void XTControlTableCell::layoutSubviews() {
    if (auto s = slider()) {
        // Widths are set both ways: a reused row may have held a row of the other kind.
        constexpr double kTitledSliderWidth = 200, kMargin = 15;
        GRRect b = s->bounds();
        b.size.width = text().empty() ? std::max(0.0, bounds().width() - 2 * kMargin) : kTitledSliderWidth;
        if (!(b == s->bounds())) s->setBounds(b);
    }
    XTTableCell::layoutSubviews();
}

void XTControlTableCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    control_->setEnabled(specifier && specifier->isEnabled());
    if (auto s = switchControl()) s->setOnAnimated(value.boolValue(), false);
    if (auto s = slider()) {
        // The row's range first: the value is clamped to it.
        const KQValue low = specifier ? specifier->propertyForKey(XTMinValueKey) : KQValue();
        const KQValue high = specifier ? specifier->propertyForKey(XTMaxValueKey) : KQValue();
        const double minimum = low.isNumber() ? low.doubleValue() : 0, maximum = high.isNumber() ? high.doubleValue() : 1;
        if (maximum >= minimum) {
            s->setMinimumValue(minimum);
            s->setMaximumValue(maximum);
        } else {
            KQLogError(kq::settingskit::log(), "Slider row %{public}@ has min %g above max %g; kept 0 to 1", specifier->identifier(), minimum, maximum);
        }
        s->setValueAnimated(value.doubleValue(), false);
        // The row's end images (a reused cell drops those of the row it showed before).
        s->setMinimumValueImage(specifier ? specifier->propertyForKey(XTSliderLeftImageKey).objectAs<UXImage>() : nullptr);
        s->setMaximumValueImage(specifier ? specifier->propertyForKey(XTSliderRightImageKey).objectAs<UXImage>() : nullptr);
    }
}

std::shared_ptr<XTEditableTextCell> XTEditableTextCell::initWithSpecifierWriter(const XTSpecifierRef& specifier,
                                                                                XTControlTableCell::Writer writer) {
    auto cell = std::shared_ptr<XTEditableTextCell>(new XTEditableTextCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "text", specifier);
    cell->writer_ = std::move(writer);
    cell->field_ = UXTextField::init();
    std::weak_ptr<XTEditableTextCell> weak = cell;
    cell->field_->addActionForControlEvents(
        [weak](UXControl&) {
            auto self = weak.lock();
            if (self && self->writer_) self->writer_(self->field_->text(), self->specifier());
        },
        UXControlEvents::EditingChanged);
    cell->setAccessoryView(cell->field_);
    return cell;
}

void XTEditableTextCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    field_->setText(value.isString() ? value.stringValue() : std::string());
    if (specifier) field_->setPlaceholder(specifier->propertyForKey(XTPlaceholderKey).stringValue());
}

void XTEditableTextCell::layoutSubviews() {
    // The field is the row's accessory, placed at its trailing edge by its width: the width decides where
    // it begins. Widths are set both ways, as a reused row may have held a row with or without a title.
    constexpr double kMargin = 15, kContentGap = 8, kTitledFieldWidth = 200, kNarrowestTitledField = 100;
    const double row = bounds().width();
    double width = std::max(0.0, row - 2 * kMargin);
    if (!text().empty()) {
        const auto& title = textLabel();
        if (title->text().value_or("").empty()) title->setText(text());
        const double titleWidth = title->sizeThatFits({0, 0}).width;
        width = std::clamp(row - 2 * kMargin - kContentGap - titleWidth, std::min(kNarrowestTitledField, width),
                           std::min(kTitledFieldWidth, width));
    }
    GRRect b = field_->bounds();
    b.size.width = width;
    if (!(b == field_->bounds())) field_->setBounds(b);
    XTTableCell::layoutSubviews();
}

std::optional<std::pair<size_t, size_t>> XTRangeFromString(const std::string& text) {
    // "{loc, len}" with optional spaces.
    size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    auto number = [&](size_t& out) {
        skip();
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), out);
        if (ec != std::errc()) return false;
        i = static_cast<size_t>(end - text.data());
        skip();
        return true;
    };
    size_t loc = 0, len = 0;
    skip();
    if (i >= text.size() || text[i++] != '{' || !number(loc) || i >= text.size() || text[i++] != ',' || !number(len) ||
        i >= text.size() || text[i++] != '}')
        return std::nullopt;
    skip();
    if (i != text.size()) return std::nullopt;
    return std::pair{loc, len};
}

std::shared_ptr<XTFooterHyperlinkView> XTFooterHyperlinkView::initWithSpecifier(const XTSpecifierRef& group) {
    auto view = std::shared_ptr<XTFooterHyperlinkView>(new XTFooterHyperlinkView());
    view->setFrame(GRRect(0, 0, 320, 44));
    view->label_ = UXLabel::initWithFrame({});
    view->label_->setNumberOfLines(0);
    view->addSubview(view->label_);
    if (group) {
        view->text_ = group->propertyForKey(XTFooterHyperlinkViewTitleKey).stringValue();
        KQValue target = group->propertyForKey(XTFooterHyperlinkViewTargetKey);
        if (auto ref = target.objectAs<XTWeakReference>()) view->target_ = ref->object();
        else view->target_ = target.objectValue();
        view->action_ = group->propertyForKey(XTFooterHyperlinkViewActionKey).stringValue();
        auto range = XTRangeFromString(group->propertyForKey(XTFooterHyperlinkViewLinkRangeKey).stringValue());
        size_t textLength = KQString::utf16Length(view->text_);
        if (range && range->second > 0 && range->first <= textLength && range->second <= textLength - range->first)
            view->range_ = range;
        view->centred_ = group->propertyForKey(XTFooterAlignmentGroupKey).integerValue() == 1;
    }
    view->showText();
    return view;
}

void XTFooterHyperlinkView::setLinkColor(UXColorRef color) {
    linkColor_ = std::move(color);
    showText();
}

// The text in the table's footer style, the link's run in the link colour (the inherited tint is read each
// layout, so a tint set above the table after the footer was made still shows).
void XTFooterHyperlinkView::showText() {
    if (!label_) return;
    UXTextAttributes plain = UXTextAttributes::withFont(UXTableViewFooterTitleFont());
    plain.foregroundColor = UXTableViewFooterTitleColor();
    plain.paragraphStyle = UXParagraphStyle{centred_ ? UXTextAlignment::Center : UXTextAlignment::Natural, UXLineBreakMode::ByWordWrapping};
    auto shown = UXMutableAttributedString::initWithString(text_, plain);
    if (range_) {
        UXTextAttributes link;
        link.foregroundColor = linkColor_ ? linkColor_ : _effectiveTintColor();
        shown->addAttributesRange(link, {range_->first, range_->second});
    }
    label_->setAttributedText(shown);
}

std::optional<std::string> XTFooterHyperlinkView::_pictureTitle() const {
    if (auto title = UXView::_pictureTitle(); title && !title->empty()) return title;
    return text_;
}

bool XTFooterHyperlinkView::_tapLink() {
    auto t = target();
    if (!range_ || !t || action_.isEmpty()) return false;
    KQSelectors::perform(t, action_, KQArray{KQValue(std::static_pointer_cast<XTFooterHyperlinkView>(shared_from_this()))});
    return true;
}

double XTFooterHyperlinkView::preferredHeightForWidth(double width) {
    // As tall as the table makes a footer title: its wrapped lines and the room above and below them.
    const UXFontRef font = UXTableViewFooterTitleFont();
    const size_t lines = std::max<size_t>(1, UXBreakTextIntoLines(text_, font, std::max(1.0, width - 2 * UXTableViewTitleInset)).size());
    return double(lines) * font->lineHeight() + 2 * UXTableViewFooterTitlePadding;
}

void XTFooterHyperlinkView::layoutSubviews() {
    UXView::layoutSubviews();
    if (!label_) return;
    showText();
    const GRRect box = bounds();
    label_->setFrame({UXTableViewTitleInset, UXTableViewFooterTitlePadding, std::max(0.0, box.width() - 2 * UXTableViewTitleInset),
                      std::max(0.0, box.height() - 2 * UXTableViewFooterTitlePadding)});
}
