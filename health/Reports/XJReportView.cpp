/*
 * Builds the report's views in code, each through a factory that makes the object and then runs
 * the frame initializer. The content view keeps its constraints and its frame in step, so it has
 * the right size with or without a superview. The separator places its line by constraints alone.
 */
#include "health/Reports/XJReportView.h"

#include "platform/ui/UXGraphics.h"

KQ_REGISTER_CLASS(XJReportView)
KQ_REGISTER_CLASS(XJReportContentView)
KQ_REGISTER_CLASS(_XJReportSeparatorView)
KQ_REGISTER_CLASS(XJReportLabel)
KQ_REGISTER_CLASS(XJReportImageView)

std::shared_ptr<XJReportView> XJReportView::init() {
    auto made = std::shared_ptr<XJReportView>(new XJReportView());
    made->_initWithFrame({});
    return made;
}

void XJReportView::drawLayerInContext(UXGraphicsContext& context) {
    (void)context;
    // The drawing takes no context argument, so it lands in whichever context is current at the
    // call.
    drawRect(bounds());
}

std::shared_ptr<XJReportContentView> XJReportContentView::init() {
    auto made = std::shared_ptr<XJReportContentView>(new XJReportContentView());
    made->_initContentView();
    return made;
}

// Must run before setWidth or setHeight, which use both constraints unchecked. They start
// inactive, so a size that was not asked for stays free.
void XJReportContentView::_initContentView() {
    _initWithFrame({});
    widthConstraint_ = widthAnchor().constraintEqualToConstant(0);
    heightConstraint_ = heightAnchor().constraintEqualToConstant(0);
}

// A view drawn on its own has no superview to place it: its fixed size is its frame.
void XJReportContentView::setWidth(double width) {
    widthConstraint_->setConstant(width);
    widthConstraint_->setActive(true);
    GRRect f = frame();
    // The origin and the other dimension are kept, so width and height can be set in either order.
    setFrame({f.origin, {width, f.height()}});
    setNeedsLayout();
}

void XJReportContentView::setHeight(double height) {
    heightConstraint_->setConstant(height);
    heightConstraint_->setActive(true);
    GRRect f = frame();
    setFrame({f.origin, {f.width(), height}});
    setNeedsLayout();
}

void XJReportContentView::fitContents() {
    // Marked first, since layoutIfNeeded does nothing on a view with no layout pending.
    setNeedsLayout();
    layoutIfNeeded();
}

std::shared_ptr<_XJReportSeparatorView> _XJReportSeparatorView::init() {
    auto made = std::shared_ptr<_XJReportSeparatorView>(new _XJReportSeparatorView());
    made->_initWithFrame({});
    made->line_ = UXView::initWithFrame({});
    made->line_->setTranslatesAutoresizingMaskIntoConstraints(false);
    made->line_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.8, 1));
    // The line must be in the view before constraints between the two are activated. In a band 600
    // points wide it runs from 50 to 630.
    made->addSubview(made->line_);
    UXLayoutConstraint::activateConstraints({
        made->line_->leadingAnchor().constraintEqualToAnchor(made->leadingAnchor(), 50),
        // Beyond the trailing edge, not inside it.
        made->line_->trailingAnchor().constraintEqualToAnchor(made->trailingAnchor(), 30),
        made->line_->bottomAnchor().constraintEqualToAnchor(made->bottomAnchor()),
        made->line_->heightAnchor().constraintEqualToConstant(0.5),
    });
    return made;
}

std::shared_ptr<XJReportLabel> XJReportLabel::initWithFrame(GRRect frame) {
    auto made = std::shared_ptr<XJReportLabel>(new XJReportLabel());
    made->_initWithFrame(frame);
    return made;
}

std::shared_ptr<XJReportImageView> XJReportImageView::initWithImage(UXImageRef image) {
    auto made = std::shared_ptr<XJReportImageView>(new XJReportImageView());
    // Read before the image is moved away below; no image gives a zero size.
    GRSize size = image ? image->size() : GRSize{};
    made->_initWithFrame({{0, 0}, size});
    made->setImage(std::move(image));
    return made;
}
