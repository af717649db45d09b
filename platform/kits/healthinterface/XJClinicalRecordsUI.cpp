/*
 * Supplies the shared look of the records rows and a few text and number helpers. The font
 * functions all end in withTraits and differ in the text size they start from: the user's, the
 * user's up to a cap, or one fixed size. Size categories are compared by their place in
 * UXContentSizeCategories. The views come out of static factories, since their constructors are
 * protected, and a factory finishes the setup the other methods count on. The rounded header, for
 * example, reads subviews that its factory alone creates, and paints the two colours held by an
 * XJGradient.
 */
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(XJSeparatorLineView)
KQ_REGISTER_CLASS(XJGradient)
KQ_REGISTER_CLASS(XJRoundedHeaderView)
KQ_REGISTER_CLASS(XJDynamicButton)

namespace {

// Gives a category its rank in the ordered list, so that sizes can be compared as numbers. A name
// that isn't in the list ranks as 3 instead of failing, so it still compares with the others:
// below rank 4, above rank 2.
size_t categoryIndex(const std::string& category) {
    const auto& all = UXContentSizeCategories();
    auto found = std::find(all.begin(), all.end(), category);
    return found == all.end() ? 3 : size_t(found - all.begin());
}

UXFontRef withTraits(const UXFontRef& font, uint32_t traits) {
    // With no traits the very same font comes back, so a null font passes through here; with any
    // trait set the font is dereferenced and must exist.
    if (!traits) return font;
    UXFontDescriptor descriptor = font->fontDescriptor();
    descriptor.symbolicTraits |= traits;
    // Bold needs the weight as well as the trait bit. Traits 0x8002 contain bit 2, so they set
    // both bits and the bold weight; 0x8000 alone leaves the weight as it was. The descriptor is a
    // local copy, so the font passed in doesn't change.
    if (traits & UXFontDescriptorTraitBold) descriptor.weight = UXFontWeight::Bold;
    return UXFont::fontWithDescriptorSize(descriptor, 0);
}

}  // namespace

UXFontRef xj_preferredFontForTextStyle(const std::string& style) { return UXFont::preferredFontForTextStyle(style); }

UXFontRef xj_preferredFontForTextStyleSymbolicTraits(const std::string& style, uint32_t traits) {
    return withTraits(UXFont::preferredFontForTextStyle(style), traits);
}

UXFontRef xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(const std::string& style, uint32_t traits,
                                                                               const std::string& maximum) {
    // The cap works by choosing the category before the font is made. With a maximum of rank 4, a
    // user at rank 6 gets the maximum and a user at rank 2 keeps their own size.
    std::string category = XJUIContentSizeCategoryMin(UXApplication::sharedApplication()->preferredContentSizeCategory(), maximum);
    return withTraits(UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(style, category), traits);
}

UXFontRef XJStaticPreferredFontForTextStyleSymbolicTraits(const std::string& style, uint32_t traits) {
    // The application's preferred category isn't read here at all, which is what keeps this font
    // at one size when the user changes theirs.
    return withTraits(UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(style, UXContentSizeCategoryLarge), traits);
}

UXFontRef xj_scalableFontForTextStyleSymbolicTraits(const std::string& style, uint32_t traits) {
    return xj_preferredFontForTextStyleSymbolicTraits(style, traits);
}

UXFontRef xj_fontByAddingSymbolicTraits(const UXFontRef& font, uint32_t traits) { return withTraits(font, traits); }

std::string XJUIContentSizeCategoryMin(const std::string& a, const std::string& b) {
    // On a tie the first argument wins. An unlisted name is compared as rank 3 but returned just
    // as it was passed, so the result may be a name that the list doesn't hold.
    return categoryIndex(a) <= categoryIndex(b) ? a : b;
}

bool XJUIApplicationContentSizeCategoryIsLargerThanSizeCategory(const std::string& category) {
    // The comparison is strict: a text size equal to the category gives false, so a layout
    // switched by this changes only from the next size up.
    return categoryIndex(UXApplication::sharedApplication()->preferredContentSizeCategory()) > categoryIndex(category);
}

UXColorRef xj_clinicalRecordSeparatorColor() {
    // Made on the first call and then shared by later callers, as are the other fixed colours
    // below. The key and error colours are instead asked for on each call.
    static const UXColorRef color = UXColor::colorWithWhiteAlpha(0.85, 1);
    return color;
}
UXColorRef xj_clinicalRecordValueColor() {
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(0.2, 0.2, 0.25, 1);
    return color;
}
UXColorRef xj_clinicalRecordShowMoreBackgroundColor() {
    static const UXColorRef color = UXColor::colorWithWhiteAlpha(0.97, 1);
    return color;
}
UXColorRef xj_appKeyColor() { return XJHealthKeyColor(); }
UXColorRef xj_errorColor() { return UXColor::systemRedColor(); }
UXColorRef xj_lightGrayTextColor() {
    static const UXColorRef color = UXColor::colorWithWhiteAlpha(0.6, 1);
    return color;
}
UXColorRef xj_darkTextColor() {
    static const UXColorRef color = UXColor::colorWithWhiteAlpha(0.1, 1);
    return color;
}

// A grey chevron, two strokes meeting at the middle of the right edge.
UXImageRef xj_disclosureChevronImage() {
    // The drawing is built once, on first use. The strokes run from (1.5, 1.5) to (6.5, 6.5) and
    // on to (1.5, 11.5), so the tip sits at half of the 13-point height. The end points stay 1.5
    // points from the nearest edges, which leaves room for a 2-point line that reaches 1 point to
    // either side of its path.
    static const UXImageRef image = [] {
        std::vector<UXDrawOperation> strokes;
        for (const auto& [from, to] : {std::pair<GRPoint, GRPoint>{{1.5, 1.5}, {6.5, 6.5}}, {{6.5, 6.5}, {1.5, 11.5}}}) {
            UXDrawOperation line;
            line.kind = UXDrawOperation::Kind::StrokeLine;
            line.from = from;
            line.to = to;
            line.lineWidth = 2;
            line.color = UXColor::colorWithWhiteAlpha(0.78, 1);
            line.colorWasChosen = true;
            strokes.push_back(line);
        }
        return UXImage::imageWithOperations({8, 13}, 1, false, std::move(strokes));
    }();
    return image;
}

UXAttributedStringRef XJAttributedStringByJoiningComponents(const std::vector<UXAttributedStringRef>& parts) {
    // Stays null until a part with text turns up. That is how an empty list, or one of only null
    // and empty parts, ends as null and not as an empty string.
    std::shared_ptr<UXMutableAttributedString> joined;
    for (const auto& part : parts) {
        if (!part || part->length() == 0) continue;
        if (!joined) joined = UXMutableAttributedString::initWithString("");
        // Parts are added in the order given with nothing between them, so a caller that wants a
        // space must put it in a part.
        joined->appendAttributedString(*part);
    }
    return joined ? joined->immutableCopy() : nullptr;
}

bool XJDoubleEqual(double a, double b) {
    // The tolerance grows with the larger value but never drops below 1e-6. So 1000000 and
    // 1000000.5 are equal (tolerance about 1), while 1 and 1.5 are not. NaN equals nothing, itself
    // included. The relation isn't transitive: 0 equals 8e-7 and 8e-7 equals 1.6e-6, but 0 doesn't
    // equal 1.6e-6, so don't use it to sort or as a key.
    return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

std::string XJLocalizedStringForDateAndTemplate(const KQDate& date, int64_t dateTemplate) {
    // The month and its year: the heading of a calendar scrolled through many years.
    if (dateTemplate == 4) return XJDateStringWithTemplate(date, "yMMMM");
    // Any number other than 4 and 9 falls through to the time of day, so a new template needs its
    // own case before this line.
    return XJDateStringWithTemplate(date, dateTemplate == 9 ? "yMMMd" : "jm");
}

std::shared_ptr<XJSeparatorLineView> XJSeparatorLineView::initWithThicknessColor(double thickness, UXColorRef color) {
    auto view = std::shared_ptr<XJSeparatorLineView>(new XJSeparatorLineView());
    // The frame starts empty, and the thickness is only recorded, so whoever places the line must
    // give it its size.
    view->_initWithFrame({});
    view->thickness_ = thickness;
    view->color_ = std::move(color);
    // Reads the stored colour because the parameter was moved from on the line above and no longer
    // holds one.
    view->setBackgroundColor(view->color_);
    return view;
}

void XJSeparatorLineView::setDashStyle(int64_t style) {
    // Setting the current style again returns early and asks for no redraw.
    if (style == dashStyle_) return;
    dashStyle_ = style;
    setNeedsDisplay();
}

std::shared_ptr<const XJGradient> XJGradient::gradientWithTopColorBottomColor(UXColorRef top, UXColorRef bottom) {
    auto made = std::shared_ptr<XJGradient>(new XJGradient());
    made->top_ = std::move(top);
    made->bottom_ = std::move(bottom);
    return made;
}

std::shared_ptr<const XJGradient> XJGradient::defaultGradient() {
    // One shared instance, lighter grey (0.75) above darker grey (0.6). Sharing it works because
    // callers get a pointer to a const object.
    static const auto gradient =
        gradientWithTopColorBottomColor(UXColor::colorWithWhiteAlpha(0.75, 1), UXColor::colorWithWhiteAlpha(0.6, 1));
    return gradient;
}

bool XJGradient::isEqual(const KQObject& other) const {
    auto* gradient = dynamic_cast<const XJGradient*>(&other);
    // An object of another class makes the cast null and the answer false. The colours are
    // compared by UXColorEqual, so two gradients built separately can be equal.
    return gradient && UXColorEqual(top_, gradient->top_) && UXColorEqual(bottom_, gradient->bottom_);
}

XJGradientRef XJGradientForMetricColors(const std::shared_ptr<const XJUIMetricColors>& colors) {
    // A missing colour set gives the grey gradient, so the result is never null.
    if (!colors) return XJGradient::defaultGradient();
    return XJGradient::gradientWithTopColorBottomColor(colors->gradientLightColor(), colors->gradientDarkColor());
}

std::shared_ptr<XJRoundedHeaderView> XJRoundedHeaderView::initWithGradientTextColor(XJGradientRef gradient, UXColorRef textColor) {
    auto view = std::shared_ptr<XJRoundedHeaderView>(new XJRoundedHeaderView());
    view->_initWithFrame({});
    view->gradient_ = std::move(gradient);
    // Both subviews must exist before the view is handed out: the image, text and label accessors
    // and the layout use them without a null check.
    view->imageView_ = UXImageView::initWithImage(nullptr);
    view->label_ = UXLabel::initWithFrame({});
    view->label_->setTextColor(std::move(textColor));
    view->addSubview(view->imageView_);
    view->addSubview(view->label_);
    view->setCornerRadius(12);
    return view;
}

// Lays the header out from left to right. In a header 300 wide and 44 high, a 20 by 20 image goes
// to x 16, y 12; the text starts at 16 + 20 + 8 = 44 and gets 300 - 44 - 16 = 240 points.
void XJRoundedHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    constexpr double kInset = 16, kGap = 8;
    const GRRect b = bounds();
    double x = kInset;
    const GRSize image = imageView_->image() ? imageView_->image()->size() : GRSize{0, 0};
    imageView_->setFrame({x, (b.height() - image.height) / 2, image.width, image.height});
    // Without an image the gap is dropped too, so the text starts at the inset of 16.
    if (image.width > 0) x += image.width + kGap;
    // Held at zero because a header narrower than its insets would give a negative width: 30 - 16
    // - 16 is -2.
    const double width = std::max(0.0, b.width() - x - kInset);
    // The height depends on the width, as text may wrap, so the width comes first. Capping it at
    // the header's height keeps the label's y from going negative.
    const double height = std::min(b.height(), label_->sizeThatFits({width, 0}).height);
    label_->setFrame({x, (b.height() - height) / 2, width, height});
}

void XJRoundedHeaderView::_drawAppearanceInContext(UXGraphicsContext& context) {
    // Without a gradient nothing is painted here.
    if (gradient_) XJDrawRoundedGradient(*this, context, gradient_->topColor(), gradient_->bottomColor());
}

void XJGradientViewSetGradient(XJGradientView& view, const XJGradientRef& gradient) {
    // A null gradient leaves the view with the colours it already had; it doesn't clear them.
    if (gradient) view.setTopColorBottomColor(gradient->topColor(), gradient->bottomColor());
}

void XJViewRoundCorners(UXView& view, double radius, uint64_t maskedCorners) {
    // The radius goes to both the view and its layer, but the choice of corners goes to the layer
    // alone. Change the two radii together.
    view.setCornerRadius(radius);
    view.layer()->setCornerRadius(radius);
    view.layer()->setMaskedCorners(maskedCorners);
}

std::shared_ptr<XJDynamicButton> XJDynamicButton::init() {
    auto button = std::shared_ptr<XJDynamicButton>(new XJDynamicButton());
    // The common start of the two tinted factories below, so a change to the type or setup here
    // reaches them as well.
    button->_initWithFrame({});
    button->_setButtonType(UXButtonType::System);
    return button;
}

std::shared_ptr<XJDynamicButton> XJDynamicButton::tintedRoundRectButtonWithTintColor(UXColorRef tint) {
    auto button = init();
    button->setTintColor(tint);
    // The tint is used twice, so only this last use may move it; moving it in the line above would
    // leave an empty colour for the background.
    button->setBackgroundColor(std::move(tint));
    button->setTitleColorForState(UXColor::whiteColor(), UXControlState::Normal);
    button->setCornerRadius(10);
    // A pill a thumb can press: 15 points above and below the title makes it 50 high at the default text size.
    button->setTitleEdgeInsets({15, 16, 15, 16});
    return button;
}

std::shared_ptr<XJDynamicButton> XJDynamicButton::tintedPlainButtonWithTintColor(UXColorRef tint) {
    auto button = init();
    button->setTintColor(tint);
    button->setTitleColorForState(std::move(tint), UXControlState::Normal);
    return button;
}
