/*
 * Drives the layout hooks of a table cell and keeps a colour view above its content. Two flags,
 * whether constraints are loaded and for which kind of text size, decide if a size change updates
 * constants or forces a reload. Reloading happens in the next constraints pass, not at the moment
 * of the change.
 */
#include "platform/kits/telephonyviews/KJTableViewCell.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(KJTableViewCell)

std::shared_ptr<KJTableViewCell> KJTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                               std::string reuseIdentifier) {
    auto cell = std::shared_ptr<KJTableViewCell>(new KJTableViewCell());
    // Initialisation runs after the shared pointer exists, because commonInit calls
    // shared_from_this, and after construction, so that the hooks reach the subclass's overrides.
    cell->_initKJTableViewCell(style, std::move(reuseIdentifier));
    return cell;
}

KJTableViewCell::~KJTableViewCell() { KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_); }

void KJTableViewCell::_initKJTableViewCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    commonInit();
    loadContentView();
    setNeedsUpdateConstraints();
}

void KJTableViewCell::commonInit() {
    std::weak_ptr<KJTableViewCell> weak = std::static_pointer_cast<KJTableViewCell>(shared_from_this());
    // The observer holds the cell weakly and its handler is given the main queue, where layout
    // work belongs. An override of commonInit must call this one or text-size changes go
    // unnoticed.
    sizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<KJTableViewCell>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](KJTableViewCell& cell, const KQNotification&) { cell.contentSizeCategoryChanged(); });
}

void KJTableViewCell::contentSizeCategoryChanged() {
    // Before the first pass there is nothing to refresh; that pass will read the current size
    // itself.
    if (!constraintsLoaded_) return;
    if (loadedForAccessibility_ != isAccessiblityConstraintsEnabled()) {
        unloadConstraints();
        // Constants are left alone here, since the pass that reloads the constraints sets them
        // too.
        return;
    }
    updateConstraintsConstants();
}

void KJTableViewCell::unloadConstraints() {
    constraintsLoaded_ = false;
    setNeedsUpdateConstraints();
}

void KJTableViewCell::updateConstraints() {
    UXTableViewCell::updateConstraints();
    // Later passes stop here, so loadConstraints does not add a second set.
    if (constraintsLoaded_) return;
    // Records the arrangement being loaded, for contentSizeCategoryChanged to compare with the new
    // size.
    loadedForAccessibility_ = isAccessiblityConstraintsEnabled();
    loadConstraints();
    constraintsLoaded_ = true;
    updateConstraintsConstants();
}

bool KJTableViewCell::isAccessiblityConstraintsEnabled() const {
    auto application = UXApplication::sharedApplication();
    return application && UXContentSizeCategoryIsAccessibilityCategory(application->preferredContentSizeCategory());
}

void KJTableViewCell::setForegroundColor(const UXColorRef& color) {
    if (!color) {
        if (foregroundView_) foregroundView_->removeFromSuperview();
        foregroundView_ = nullptr;
        return;
    }
    if (!foregroundView_) {
        foregroundView_ = UXView::initWithFrame(bounds());
        // Lets touches through to the row's content beneath the colour.
        foregroundView_->setUserInteractionEnabled(false);
        addSubview(foregroundView_);
    }
    foregroundView_->setBackgroundColor(color);
}

void KJTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    if (!foregroundView_) return;
    foregroundView_->setFrame(bounds());
    // Subviews added after the colour view would otherwise cover it; each layout puts it back on
    // top.
    bringSubviewToFront(foregroundView_);
}

namespace KJImage {
// A round dot of 10 points in the middle of 12, a template its view tints.
UXImageRef unreadIndicatorGlyphImage() {
    static const UXImageRef image = [] {
        UXDrawOperation dot;
        dot.kind = UXDrawOperation::Kind::FillPath;
        // A 10-point square with corner radius 5 is a circle; its origin at (1, 1) leaves a
        // 1-point margin on every side.
        dot.path = UXBezierPath::bezierPathWithRoundedRectCornerRadius({1, 1, 10, 10}, 5);
        dot.color = UXColor::blackColor();
        dot.colorWasChosen = true;
        return UXImage::imageWithRenderingMode(UXImage::imageWithOperations({12, 12}, 2, false, {dot}), 2);
    }();
    return image;
}
}  // namespace KJImage
