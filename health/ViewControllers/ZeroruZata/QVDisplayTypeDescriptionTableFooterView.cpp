/*
 * Wraps a description view as a table footer, inset at both sides, and computes the height it
 * needs for a given width. Measuring and layout use the same inset, so the text wraps as it was
 * measured.
 */
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDescriptionTableFooterView.h"

#include <algorithm>

#include "platform/core/KQException.h"
#include "platform/ui/UXLayoutConstraint.h"

std::shared_ptr<QVDisplayTypeDescriptionTableFooterView> QVDisplayTypeDescriptionTableFooterView::initWithDisplayType(
    const XJDisplayTypeRef& displayType) {
    auto view = std::shared_ptr<QVDisplayTypeDescriptionTableFooterView>(new QVDisplayTypeDescriptionTableFooterView());
    view->_initWithFrame({});
    // Style 1 must match the style whose metrics sizeThatFits adds up, or the footer's height
    // would not fit its content.
    view->descriptionView_ = QVDisplayTypeDescriptionView::initWithDisplayTypeShowAttributionTextStyle(displayType, true, 1);
    QVDisplayTypeDescriptionView::addToContainerWithSideMargin(view->descriptionView_, *view, kSideInset);
    return view;
}

std::shared_ptr<QVDisplayTypeDescriptionTableFooterView> QVDisplayTypeDescriptionTableFooterView::initWithFrame(GRRect) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithFrame:",
             "QVDisplayTypeDescriptionTableFooterView");
}

GRSize QVDisplayTypeDescriptionTableFooterView::sizeThatFits(GRSize size) const {
    // Clamped so that a width smaller than both insets gives zero rather than a negative value.
    const double inner = std::max(0.0, size.width - 2 * kSideInset);
    auto metrics = QVDisplayTypeDescriptionView::metricsForStyle(1);
    double height = metrics["T"] + 2 * metrics["M"] + descriptionView_->descriptionLabel()->sizeThatFits({inner, 0}).height;
    // The heading is optional and adds height only when present.
    if (const auto& heading = descriptionView_->descriptionHeadingLabel()) height += heading->sizeThatFits({inner, 0}).height;
    return {size.width, height};
}

void QVDisplayTypeDescriptionTableFooterView::layoutSubviews() {
    UXView::layoutSubviews();
    // The frame is set again on each layout pass, so it follows changes in the footer's bounds.
    descriptionView_->setFrame({kSideInset, 0, std::max(0.0, bounds().width() - 2 * kSideInset), bounds().height()});
}
