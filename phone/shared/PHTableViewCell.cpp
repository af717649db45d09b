/*
 * Builds list cells in two stages: a factory allocates the object, then a shared init step calls
 * virtual methods that make the labels, attach a root view if a subclass returns one, and set the
 * fonts. A text-size change runs the font step again, so it must bear repeating. Layout stretches
 * the root view over the content view and keeps the tint view in front. Margins come from scaled
 * baseline distances and the labels' current fonts, so the font step has to come first.
 */
#include "phone/shared/PHTableViewCell.h"

#include "phone/shared/UXFont+CallwrightAdditions.h"
#include <algorithm>

#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

KQ_REGISTER_CLASS(PHTableViewCell)
KQ_REGISTER_CLASS(PHSingleLineTableViewCell)
KQ_REGISTER_CLASS(PHDoubleLineTableViewCell)
KQ_REGISTER_CLASS(PHStatusBarGradientView)

namespace {
constexpr const char* kBodyStyle = UXFontTextStyleBody;
constexpr const char* kSubheadlineStyle = UXFontTextStyleSubheadline;
constexpr int kVertical = 1;

const std::string& currentCategory() { return UXApplication::sharedApplication()->preferredContentSizeCategory(); }

// How far a label's first baseline sits below its content top, and its last baseline above its content bottom.
double firstBaselineFromTop(const UXLabel& label) { return label.font() ? label.font()->ascender() : 0; }
// The minus sign turns a descender held as a negative number into a distance: -4 gives 4. A label
// without a font counts as 0.
double lastBaselineFromBottom(const UXLabel& label) { return label.font() ? -label.font()->descender() : 0; }
}  // namespace

double PHTableViewCell::scaledConstant(double value, const UXFontRef& font) {
    return font ? font->_scaledValueForValue(value) : value;
}

std::shared_ptr<PHTableViewCell> PHTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                               std::string reuseIdentifier) {
    // The constructor is protected, so std::make_shared cannot reach it. The shared_ptr has to
    // exist before the init step, which takes a weak reference to the cell.
    auto cell = std::shared_ptr<PHTableViewCell>(new PHTableViewCell());
    cell->_initPHTableViewCell(style, std::move(reuseIdentifier));
    return cell;
}

// Runs after construction, so the virtual calls below reach a subclass's overrides; made from the
// constructor, they would stop at this class.
void PHTableViewCell::_initPHTableViewCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    // Must come before updateFontsAndLayoutMetrics, which dereferences both labels without a
    // check.
    rootView_ = loadRootViewAndContentViews();
    if (rootView_) contentView()->addSubview(rootView_);
    updateFontsAndLayoutMetrics();
    // The toolkit sends no tint change of its own: the darker-colours setting is the change that matters here.
    std::weak_ptr<PHTableViewCell> weak = kq::weakSelf(this);
    // The observer holds the cell weakly, so it does not keep the cell alive, and a notification
    // that finds the cell gone does nothing.
    tintObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXAccessibilityDarkerSystemColorsStatusDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->tintColorDidChange();
        });
}

PHTableViewCell::~PHTableViewCell() { KQNotificationCenter::defaultCenter().removeObserver(tintObserver_); }

// Both label members are private and set nowhere else, so an override has to call this version
// before it places the labels in its own root view.
std::shared_ptr<UXView> PHTableViewCell::loadRootViewAndContentViews() {
    titleLabel_ = UXLabel::initWithFrame({});
    subtitleLabel_ = UXLabel::initWithFrame({});
    for (auto* label : {&titleLabel_, &subtitleLabel_}) {
        (*label)->setContentCompressionResistancePriorityForAxis(1000, kVertical);
        (*label)->setContentHuggingPriorityForAxis(1000, kVertical);
    }
    // With no root view, the init step adds nothing to the content view and sizeThatFits answers
    // with the separator height alone.
    return nullptr;
}

void PHTableViewCell::updateFontsAndLayoutMetrics() {
    titleLabel_->setFont(UXFontCallwrightAdditions::phPreferredBoldFontForTextStyle(kBodyStyle));
    subtitleLabel_->setFont(UXFontCallwrightAdditions::phPreferredFontForTextStyle(kSubheadlineStyle));
}

void PHTableViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    const std::string category = traitCollection().preferredContentSizeCategory;
    if (category == previous.preferredContentSizeCategory) return;
    updateFontsAndLayoutMetrics();
    setSeparatorInset(separatorInsetForCategory(category));
}

double PHTableViewCell::titleLabelLeadingAnchorLayoutConstraintConstantForCategory(const std::string&) const { return 0; }

UXEdgeInsets PHTableViewCell::separatorInsetForCategory(const std::string&) const { return {0, 0, 0, 0}; }

double PHTableViewCell::titleLabelLeadingLayoutConstraintConstant() const {
    return titleLabelLeadingAnchorLayoutConstraintConstantForCategory(currentCategory());
}

// A margin is the wanted baseline distance less the part the font already takes up. With a top
// constant of 36 and an ascender of 15, top is 21; with a bottom constant of 13 and a descender of
// -4, bottom is 9. This class's own constants of 0 would give -15 and -4.
UXDirectionalEdgeInsets PHTableViewCell::rootViewLayoutMargins() const {
    UXDirectionalEdgeInsets margins{};
    margins.top = titleLabelFirstBaselineLayoutConstraintConstant() - firstBaselineFromTop(*titleLabel_);
    margins.leading = titleLabelLeadingLayoutConstraintConstant();
    margins.bottom = subtitleLabelLastBaselineLayoutConstraintConstant() - lastBaselineFromBottom(*subtitleLabel_);
    margins.trailing = titleLabelTrailingLayoutConstraintConstant();
    return margins;
}

GRSize PHTableViewCell::sizeThatFits(GRSize size) const {
    if (!rootView_) return {size.width, kSeparatorHeight};
    auto content = const_cast<PHTableViewCell*>(this)->contentView();
    // The content view can be narrower than the width offered, and the smaller one wins: 320
    // offered with content 290 wide measures the root view at 290.
    double width = std::min(size.width, content->bounds().size.width);
    GRSize fitted = rootView_->sizeThatFits({width, size.height});
    fitted.height += kSeparatorHeight;
    return fitted;
}

// Asking for the view creates it, so code that just wants to know whether a tint is set should use
// foregroundColor(), which does not.
const std::shared_ptr<UXView>& PHTableViewCell::foregroundView() {
    if (!foregroundView_) setForegroundView(UXView::initWithFrame(bounds()));
    return foregroundView_;
}

void PHTableViewCell::setForegroundView(std::shared_ptr<UXView> view) {
    if (foregroundView_) foregroundView_->removeFromSuperview();
    foregroundView_ = std::move(view);
    if (foregroundView_) addSubview(foregroundView_);
}

UXColorRef PHTableViewCell::foregroundColor() const { return foregroundView_ ? foregroundView_->backgroundColor() : nullptr; }

void PHTableViewCell::setForegroundColor(const UXColorRef& color) {
    // No colour means no view, so foregroundColor() answers null afterwards, even when the clear
    // colour was passed in.
    if (!color || color->isEqual(*UXColor::clearColor())) {
        setForegroundView(nullptr);
        return;
    }
    auto& view = foregroundView();
    if (!view->backgroundColor() || !view->backgroundColor()->isEqual(*color)) {
        view->setBackgroundColor(color);
        view->setUserInteractionEnabled(false);
    }
}

void PHTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    if (rootView_) rootView_->setFrame(contentView()->bounds());
    if (foregroundView_) {
        // Covers the cell's whole bounds, not just the content view, and is raised on each pass
        // because subviews added later would sit above it.
        foregroundView_->setFrame(bounds());
        bringSubviewToFront(foregroundView_);
    }
}

std::shared_ptr<PHSingleLineTableViewCell> PHSingleLineTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHSingleLineTableViewCell>(new PHSingleLineTableViewCell());
    cell->_initPHTableViewCell(style, std::move(reuseIdentifier));
    return cell;
}

void PHSingleLineTableViewCell::updateFontsAndLayoutMetrics() {
    PHTableViewCell::updateFontsAndLayoutMetrics();
    titleLabel()->setNumberOfLines(0);
    subtitleLabel()->setFont(UXFontCallwrightAdditions::phPreferredFontForTextStyle(kBodyStyle));
}

double PHSingleLineTableViewCell::titleLabelFirstBaselineLayoutConstraintConstant() const {
    return scaledConstant(36, titleLabel()->font());
}

double PHSingleLineTableViewCell::titleLabelLastBaselineLayoutConstraintConstant() const {
    return scaledConstant(24, titleLabel()->font());
}

UXDirectionalEdgeInsets PHSingleLineTableViewCell::rootViewLayoutMargins() const {
    auto margins = PHTableViewCell::rootViewLayoutMargins();
    // Replaces the base's bottom margin, which is measured from the subtitle. A scaled 24 with a
    // title descender of -4 leaves 20.
    margins.bottom = titleLabelLastBaselineLayoutConstraintConstant() - lastBaselineFromBottom(*titleLabel());
    return margins;
}

std::shared_ptr<PHDoubleLineTableViewCell> PHDoubleLineTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHDoubleLineTableViewCell>(new PHDoubleLineTableViewCell());
    cell->_initPHTableViewCell(style, std::move(reuseIdentifier));
    return cell;
}

void PHDoubleLineTableViewCell::updateFontsAndLayoutMetrics() {
    PHTableViewCell::updateFontsAndLayoutMetrics();
    titleLabel()->setNumberOfLines(0);
    subtitleLabel()->setNumberOfLines(2);
    subtitleLabel()->setTextColor(UXColor::systemGrayColor());
}

double PHDoubleLineTableViewCell::titleLabelFirstBaselineLayoutConstraintConstant() const {
    // Scaled by the regular body font, not the title label's bold one, so the value does not
    // depend on the label's font being set.
    return scaledConstant(27, UXFontCallwrightAdditions::phPreferredFontForTextStyle(kBodyStyle));
}

double PHDoubleLineTableViewCell::subtitleLabelFirstBaselineLayoutConstraintConstant() const {
    return scaledConstant(20, UXFontCallwrightAdditions::phPreferredFontForTextStyle(kSubheadlineStyle));
}

double PHDoubleLineTableViewCell::subtitleLabelLastBaselineLayoutConstraintConstant() const {
    return scaledConstant(13, UXFontCallwrightAdditions::phPreferredFontForTextStyle(kBodyStyle));
}

// Reached from the observer registered in the init step when the darker-colours setting changes.
void PHDoubleLineTableViewCell::tintColorDidChange() {
    subtitleLabel()->setTextColor(accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor()));
}

std::shared_ptr<PHStatusBarGradientView> PHStatusBarGradientView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PHStatusBarGradientView>(new PHStatusBarGradientView());
    view->_initWithFrame(frame);
    view->setUserInteractionEnabled(false);
    view->setBackgroundColor(UXColor::clearColor());
    return view;
}

void PHStatusBarGradientView::drawRect(GRRect) {
    auto* context = UXGraphicsGetCurrentContext();
    if (!context) return;
    // Uses the full bounds, not the rect passed in, so a partial redraw yields the same shade.
    // Both points share one x, which makes the gradient vertical; halfway down, the black is at
    // about 0.2 alpha.
    GRRect b = bounds();
    context->drawLinearGradient(UXColor::colorWithWhiteAlpha(0, kTopAlpha), UXColor::colorWithWhiteAlpha(0, kBottomAlpha),
                                {b.midX(), b.minY()}, {b.midX(), b.maxY()});
}
