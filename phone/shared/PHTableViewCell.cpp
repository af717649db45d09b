#include "phone/shared/PHTableViewCell.h"

#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(PHTableViewCell)
KQ_REGISTER_CLASS(PHSingleLineTableViewCell)
KQ_REGISTER_CLASS(PHDoubleLineTableViewCell)
KQ_REGISTER_CLASS(PHStatusBarGradientView)

namespace {
constexpr const char* kBodyStyle = UXFontTextStyleBody;
constexpr const char* kSubheadlineStyle = UXFontTextStyleSubheadline;
}  // namespace

std::shared_ptr<PHTableViewCell> PHTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                               std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHTableViewCell>(new PHTableViewCell());
    cell->_initPHTableViewCell(style, std::move(reuseIdentifier));
    return cell;
}

void PHTableViewCell::_initPHTableViewCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    rootView_ = loadRootViewAndContentViews();
    if (rootView_) contentView()->addSubview(rootView_);
    updateFontsAndLayoutMetrics();
}

std::shared_ptr<UXView> PHTableViewCell::loadRootViewAndContentViews() {
    titleLabel_ = UXLabel::initWithFrame({});
    subtitleLabel_ = UXLabel::initWithFrame({});
    return nullptr;
}

void PHTableViewCell::updateFontsAndLayoutMetrics() {
    titleLabel_->setFont(UXFontCallwrightAdditions::phPreferredBoldFontForTextStyle(kBodyStyle));
    subtitleLabel_->setFont(UXFontCallwrightAdditions::phPreferredFontForTextStyle(kSubheadlineStyle));
}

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
}

std::shared_ptr<PHStatusBarGradientView> PHStatusBarGradientView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PHStatusBarGradientView>(new PHStatusBarGradientView());
    view->_initWithFrame(frame);
    view->setUserInteractionEnabled(false);
    view->setBackgroundColor(UXColor::clearColor());
    return view;
}
