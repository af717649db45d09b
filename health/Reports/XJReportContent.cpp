/*
 * Supplies the pieces a report lays out, each through renderAndDraw, which runs once to count
 * pages and again to draw. A block hands the work to a handler, a separator draws a view, and a
 * section runs its items in order under a title. They reach the report through a weak reference
 * that must be set before rendering.
 */
#include "health/Reports/XJReportContent.h"

#include "platform/core/KQAbstractMethod.h"
#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(XJReportContent)
KQ_REGISTER_CLASS(XJReportBlockContent)
KQ_REGISTER_CLASS(XJReportSeparatorContent)
KQ_REGISTER_CLASS(XJReportSectionContent)

std::shared_ptr<XJReportContent> XJReportContent::init() {
    return std::shared_ptr<XJReportContent>(new XJReportContent());
}

void XJReportContent::renderAndDraw(bool) { KQRaiseAbstractMethod(className(), "renderAndDraw:"); }

// Raises both when no report was set and when it has since been destroyed. The returned pointer
// keeps it alive while the caller works.
std::shared_ptr<XJReport> XJReportContent::report() const {
    auto owner = report_.lock();
    XJReportRequire(owner != nullptr, "This report content's report was not set");
    return owner;
}

std::shared_ptr<XJReportBlockContent> XJReportBlockContent::blockContentWithName(std::string name) {
    auto made = std::shared_ptr<XJReportBlockContent>(new XJReportBlockContent());
    made->name_ = std::move(name);
    return made;
}

void XJReportBlockContent::renderAndDraw(bool draw) {
    if (!renderHandler_) return;
    // The copy stays alive if the handler replaces renderHandler_ while it runs.
    auto handler = renderHandler_;
    handler(*report(), *this, draw);
}

std::string XJReportBlockContent::description() const {
    return KQFormat("%@ name: '%@'", XJReportContent::description(), name_);
}

std::shared_ptr<XJReportSeparatorContent> XJReportSeparatorContent::init() {
    auto made = std::shared_ptr<XJReportSeparatorContent>(new XJReportSeparatorContent());
    made->setHeight(kHeight);
    made->view_ = _XJReportSeparatorView::init();
    return made;
}

// The flag can be ignored because drawView checks for itself whether the report is drawing.
void XJReportSeparatorContent::renderAndDraw(bool) {
    auto owner = report();
    view_->setFrame({0, 0, owner->pageSize().width, height()});
    owner->drawView(*view_);
}

std::shared_ptr<XJReportSectionContent> XJReportSectionContent::init() {
    auto made = std::shared_ptr<XJReportSectionContent>(new XJReportSectionContent());
    made->separatorContent_ = XJReportSeparatorContent::init();
    return made;
}

// The report adopts just the section, so the section passes the reference on; its separator, for
// one, would raise without it.
void XJReportSectionContent::setReport(const std::shared_ptr<XJReport>& report) {
    XJReportContent::setReport(report);
    if (titleContent_) titleContent_->setReport(report);
    if (separatorContent_) separatorContent_->setReport(report);
    for (const auto& item : contents_) item->setReport(report);
}

// Keeps a title together with the first item: a title of 30 and an item needing 100 ask for 130.
double XJReportSectionContent::minimumHeightNeeded() const {
    if (contents_.empty()) return 0;
    return contents_.front()->minimumHeightNeeded() + (titleContent_ ? titleContent_->minimumHeightNeeded() : 0);
}

// The title is a running header while the section is laid out, so every page
// begun inside it shows the title at its top.
void XJReportSectionContent::renderAndDraw(bool draw) {
    auto owner = report();
    const int64_t page = owner->currentPage();
    const double needed = minimumHeightNeeded();
    // Pushed before space is prepared, so that a page begun there already carries the title.
    if (titleContent_) owner->pushHeaderContent(titleContent_);
    owner->prepareToDrawHeight(needed);
    // With 130 needed and 120 left, the new page has drawn the title as a header and it is not
    // repeated; with 200 left, it is drawn here.
    if (titleContent_ && owner->currentPage() == page) titleContent_->renderAndDraw(draw);
    for (size_t i = 0; i < contents_.size(); ++i) {
        const auto& item = contents_[i];
        owner->prepareToDrawHeight(item->minimumHeightNeeded());
        item->renderAndDraw(draw);
        // Goes between items, not after the last, and is left out where it would run into the
        // footer.
        if (i + 1 < contents_.size() && separatorContent_ &&
            owner->remainingPageContentHeight() >= separatorContent_->height())
            separatorContent_->renderAndDraw(draw);
    }
    // Removes whichever header was pushed last, so items must leave the header list as they found
    // it.
    if (titleContent_) owner->popHeaderContent();
}

std::string XJReportSectionContent::description() const {
    std::string items = "(";
    for (size_t i = 0; i < contents_.size(); ++i) items += (i ? ", " : "") + contents_[i]->description();
    items += ")";
    return KQFormat("%@, title = %@, contents = %@", XJReportContent::description(),
                    titleContent_ ? titleContent_->description() : std::string("(null)"), items);
}
