/*
 * Builds the strip at the end of the city list from three controls and keeps the unit switch in
 * step with the stored temperature unit. A tap on the switch writes the stored unit and then reads
 * it back into the control; a change made elsewhere arrives through a notification and ends in the
 * same _updateUnitControl. The add button forwards to a weakly held delegate. Sizes flow one way:
 * the unit control measures its label, the footer places that control first, and the add button is
 * then centred on it. Construction has two steps, because the targets and the observer need a
 * shared pointer to the finished footer.
 */
#include "weather/citypage/YBWeatherCollectionFooterViewCell.h"

#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/kits/weather/WeatherImages.h"
#include "platform/kits/weather/WeatherView.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"
#include "weather/shell/YBPageLayouts.h"

KQ_REGISTER_CLASS(YBUnitSelectionControl)
KQ_REGISTER_CLASS(YBWeatherCollectionFooterViewCell)

namespace {

// Grows a rectangle outward to whole coordinates, so the result still covers the input. With x
// 10.5 and width 20.2 the edges 10.5 and 30.7 become 10 and 31, giving width 21; rounding the
// width alone would give 20 or 21 without regard to the moved left edge.
GRRect integral(GRRect r)
{
    const double x = std::floor(r.minX()), y = std::floor(r.minY());
    return {x, y, std::ceil(r.maxX()) - x, std::ceil(r.maxY()) - y};
}

}  // namespace

// MARK: - Unit switch

std::shared_ptr<YBUnitSelectionControl> YBUnitSelectionControl::initWithFrame(GRRect frame)
{
    auto control = std::shared_ptr<YBUnitSelectionControl>(new YBUnitSelectionControl());
    control->_initWithFrame(frame);
    control->unitLabel_ = UXLabel::initWithFrame({});
    control->addSubview(control->unitLabel_);
    // The label has to exist by now, since the text update writes straight into it. The state is
    // still 2 here, so neither symbol is highlighted.
    control->updateUnitLabelText();
    return control;
}

double YBUnitSelectionControl::preferredHeight()
{
    // Computed afresh on each call rather than stored, so a changed text size is picked up by the
    // next layout.
    return UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3)->_scaledValueForValue(50.0);
}

void YBUnitSelectionControl::setSelectedState(int64_t state)
{
    selectedState_ = state;
    updateUnitLabelText();
}

// Rewrites the whole label from selectedState_: the full text in gray first, then the current
// symbol in white over it. With the fallback symbols the text is "°C / °F", and state 1 picks "°C"
// as the part to whiten. For a state other than 0 or 1 the pointer stays null and the text remains
// gray throughout.
void YBUnitSelectionControl::updateUnitLabelText()
{
    // The kit's own symbols where its table has none.
    const std::string degree = WeatherLocalizedString("DEGREE", std::string("\u00B0"));
    const std::string celsius = KQFormat("%@%@", degree, WeatherLocalizedString("CELSIUS", std::string("C")));
    const std::string fahrenheit = KQFormat("%@%@", degree, WeatherLocalizedString("FAHRENHEIT", std::string("F")));
    const std::string full = KQFormat("%@ / %@", celsius, fahrenheit);
    UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3));
    attributes.foregroundColor = WeatherGrayColor();
    auto text = UXMutableAttributedString::initWithString(full, attributes);
    const std::string* current = selectedState_ == 1 ? &celsius : selectedState_ == 0 ? &fahrenheit : nullptr;
    if (current) {
        UXTextAttributes white;
        white.foregroundColor = UXColor::whiteColor();
        text->addAttributesForString(white, *current);
    }
    unitLabel_->setAttributedText(text->immutableCopy());
}

// Const although it moves the label, because sizeThatFits, which is const, also calls it. The
// label starts at 16 and is centred vertically in the current bounds, so a later change of height
// needs another pass, which layoutSubviews gives.
void YBUnitSelectionControl::placeLabel() const
{
    const GRSize size = unitLabel_->sizeThatFits({});
    unitLabel_->setFrame({16.0, (bounds().size.height - size.height) * 0.5, size.width, size.height});
}

GRSize YBUnitSelectionControl::sizeThatFits(GRSize) const
{
    placeLabel();
    // The two 16s are the margins on either side of the label; the first must match the x used in
    // placeLabel, or the text would sit off centre in the control.
    return {unitLabel_->sizeThatFits({}).width + 16.0 + 16.0, preferredHeight()};
}

void YBUnitSelectionControl::layoutSubviews() { placeLabel(); }

// MARK: - Footer

std::shared_ptr<YBWeatherCollectionFooterViewCell> YBWeatherCollectionFooterViewCell::initWithFrame(GRRect frame)
{
    auto footer = std::shared_ptr<YBWeatherCollectionFooterViewCell>(new YBWeatherCollectionFooterViewCell());
    footer->_initWithFrame(frame);
    // Must follow the creation of the shared pointer: _initFooter calls shared_from_this, which
    // cannot work from inside the constructor.
    footer->_initFooter();
    return footer;
}

UXImageRef YBWeatherCollectionFooterViewCell::providerLogoImage()
{
    return WeatherImageCache::sharedCache().imageNamedWithMaker(kYBProviderLogoMaskImageName, [] {
        auto bundle = KQBundle::mainBundle();
        auto path = KQBundle::pathForImageNamed(kYBProviderLogoMaskImageName, bundle,
                                                int(UXScreen::mainScreen()->scale()));
        // Without the mask in the bundle: the provider's mark the pages draw, in the same gray.
        if (!path) return YBGlyphInWhiteAtAlpha(YBBundleImageNamed("ProviderLogo", {24, 24}), WeatherGrayColor()->alpha());
        auto data = KQFileManager::defaultManager()->contentsAtPath(*path);
        auto mask = data ? UXImage::imageWithDataScale(*data, UXScreen::mainScreen()->scale()) : nullptr;
        return WeatherImageRecoloredSourceIn(mask, WeatherGrayColor());
    });
}

void YBWeatherCollectionFooterViewCell::_initFooter()
{
    setBackgroundColor(UXColor::clearColor());
    // One shared pointer to the footer serves as target for the three controls and as the source
    // of the weak pointer for the observer.
    auto self = std::static_pointer_cast<YBWeatherCollectionFooterViewCell>(shared_from_this());

    addButton_ = YBTouchButton::initWithFrame({});
    addButton_->_setButtonType(UXButtonType::ContactAdd);
    addButton_->addTargetActionForControlEvents(self, &YBWeatherCollectionFooterViewCell::_showAddSheet,
                                                UXControlEvents::TouchUpInside);
    addButton_->setAutoresizingMask(UXViewAutoresizing::FlexibleLeftMargin);
    addButton_->setTintColor(WeatherGrayColor());
    addSubview(addButton_);

    unitControl_ = YBUnitSelectionControl::initWithFrame({});
    unitControl_->addTargetActionForControlEvents(self, &YBWeatherCollectionFooterViewCell::_selectedSegmentChanged,
                                                  UXControlEvents::TouchUpInside);
    unitControl_->setAutoresizingMask(UXViewAutoresizing::FlexibleRightMargin);
    // Sets the switch from the stored unit before it is first shown, replacing its initial state
    // of 2.
    _updateUnitControl();
    addSubview(unitControl_);

    providerLogoButton_ = UXButton::initWithFrame({});
    providerLogoButton_->setImageForState(providerLogoImage(), UXControlState::Normal);
    providerLogoButton_->setAccessibilityIdentifier("LogoButton");
    providerLogoButton_->addTargetActionForControlEvents(self, &YBWeatherCollectionFooterViewCell::_providerLogoTapped,
                                                         UXControlEvents::TouchUpInside);
    providerLogoButton_->setAutoresizingMask(static_cast<UXViewAutoresizing>(
        uint64_t(UXViewAutoresizing::FlexibleLeftMargin) | uint64_t(UXViewAutoresizing::FlexibleRightMargin) |
        uint64_t(UXViewAutoresizing::FlexibleTopMargin) | uint64_t(UXViewAutoresizing::FlexibleBottomMargin)));
    addSubview(providerLogoButton_);

    // The observer is registered with a weak pointer, so the registration does not by itself keep
    // the footer alive. The token is kept for the destructor to unregister.
    std::weak_ptr<YBWeatherCollectionFooterViewCell> weak = self;
    unitObserver_ = KQNotificationCenter::defaultCenter().addObserver<YBWeatherCollectionFooterViewCell>(
        weak, kWeatherUserTemperatureUnitDidUpdateNotification, nullptr, nullptr,
        [](YBWeatherCollectionFooterViewCell& footer, const KQNotification&) { footer._updateUnitControl(); });
}

YBWeatherCollectionFooterViewCell::~YBWeatherCollectionFooterViewCell()
{
    KQNotificationCenter::defaultCenter().removeObserver(unitObserver_);
}

// The 54 is the same strip that layoutSubviews reserves above the bottom for the logo, so the two
// numbers have to change together. At an unscaled text size the total is 50 + 54 = 104.
double YBWeatherCollectionFooterViewCell::preferredHeight() { return YBUnitSelectionControl::preferredHeight() + 54.0; }

void YBWeatherCollectionFooterViewCell::layoutSubviews()
{
    UXCollectionReusableView::layoutSubviews();
    const bool rtl = UXIsRightToLeft();
    // The safe-area frame in this view's coordinates.
    const UXEdgeInsets insets = safeAreaInsets();
    const GRRect b = bounds();
    const GRRect safe{b.origin.x + insets.left, b.origin.y + insets.top, b.width() - insets.left - insets.right,
                      b.height() - insets.top - insets.bottom};

    const GRSize unit = unitControl_->sizeThatFits({});
    const double unitX = rtl ? safe.maxX() - unit.width : safe.minX();
    // Framed before the add button, whose vertical position is read from this frame.
    unitControl_->setFrame({unitX, 0, unit.width, unit.height});

    const GRSize add = addButton_->sizeThatFits({});
    const double addX = rtl ? safe.minX() + 16.0 : safe.width() - 16.0 - add.width;
    // Centres the add button on the unit control: a control 50 high has its middle at 25, so a
    // button 22 high gets y 14.
    const double addY = unitControl_->frame().midY() - add.height / 2;
    addButton_->setTouchSize({60.0, 60.0});
    addButton_->setFrame({addX, addY, add.width, add.height});

    auto image = providerLogoButton_->imageForState(UXControlState::Normal);
    // With no image the logo button gets an empty size instead of failing.
    const GRSize logo = image ? image->size() : GRSize{};
    const double logoX = std::floor(float((safe.width() - logo.width) * 0.5));
    // The logo's top is 54 above the safe bottom. In a footer 104 high without insets that is 50,
    // right where an unscaled unit control ends.
    providerLogoButton_->setFrame(integral({logoX, safe.maxY() - 54.0, logo.width, logo.height}));
}

void YBWeatherCollectionFooterViewCell::prepareForReuse()
{
    UXCollectionReusableView::prepareForReuse();
    setUserInteractionEnabled(true);
    // The stored unit is read again, so a reused footer does not depend on what the switch showed
    // before.
    _updateUnitControl();
}

void YBWeatherCollectionFooterViewCell::_updateUnitControl()
{
    // Units other than Celsius count as Fahrenheit, so after this call the state is 0 or 1 and no
    // longer 2.
    unitControl_->setSelectedState(WeatherUserTemperatureUnit() == kWeatherUnitCelsius ? 1 : 0);
}

void YBWeatherCollectionFooterViewCell::_showAddSheet(UXControl&)
{
    // The delegate is weak; once it is gone, a tap does nothing.
    if (auto delegate = this->delegate()) delegate->animateShowingLocationPicker();
}

void YBWeatherCollectionFooterViewCell::_selectedSegmentChanged(UXControl&)
{
    // A tap asks for the other unit; from neither, Celsius.
    const bool celsius = unitControl_->selectedState() != 1;
    WeatherSetUserTemperatureUnit(celsius ? kWeatherUnitCelsius : kWeatherUnitFahrenheit);
    // Reads the stored unit back instead of flipping the state locally. From state 1 the tap
    // stores Fahrenheit and the control goes to 0. The notification handler makes the same call,
    // and running it twice gives the same result.
    _updateUnitControl();
}

void YBWeatherCollectionFooterViewCell::_providerLogoTapped(UXControl&)
{
    WeatherOpenAttributionURL(WeatherAttributionURLForTrafficParameter("widget"));
}
