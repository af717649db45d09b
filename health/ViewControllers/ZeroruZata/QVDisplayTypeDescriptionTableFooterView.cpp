#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDescriptionTableFooterView.h"

#include <algorithm>

#include "platform/ui/UXFont.h"

std::shared_ptr<QVDisplayTypeDescriptionTableFooterView> QVDisplayTypeDescriptionTableFooterView::initWithDisplayType(
    const XJDisplayTypeRef& displayType) {
    auto view = std::shared_ptr<QVDisplayTypeDescriptionTableFooterView>(new QVDisplayTypeDescriptionTableFooterView());
    view->_initWithFrame({});
    view->descriptionLabel_ = UXLabel::initWithFrame({});
    view->descriptionLabel_->setNumberOfLines(0);
    view->descriptionLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote));
    view->descriptionLabel_->setText(displayType ? displayType->summary() : std::string());
    view->addSubview(view->descriptionLabel_);
    return view;
}

GRSize QVDisplayTypeDescriptionTableFooterView::sizeThatFits(GRSize size) const {
    const double inner = std::max(0.0, size.width - 2 * kSideInset);
    return {size.width, descriptionLabel_->sizeThatFits({inner, 0}).height};
}

void QVDisplayTypeDescriptionTableFooterView::layoutSubviews() {
    UXView::layoutSubviews();
    const double inner = std::max(0.0, bounds().width() - 2 * kSideInset);
    descriptionLabel_->setFrame({kSideInset, 0, inner, bounds().height()});
}
