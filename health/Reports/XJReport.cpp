/*
 * Runs the report's contents twice over one shared cursor, with isDrawing_ deciding whether the
 * PDF context is touched. Contents call back while they render: prepareToDrawHeight may end the
 * page and begin the next, which runs the footers and then the headers, and drawView draws at the
 * cursor and moves it down. Because the cursor moves the same way in both passes, the page count
 * found by the first holds for the second.
 */
#include "health/Reports/XJReport.h"

#include "health/Reports/XJReportContent.h"
#include "platform/core/KQException.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXPDFContext.h"
#include "platform/ui/UXView.h"

KQ_REGISTER_CLASS(XJReport)

void XJReportRequire(bool condition, const std::string& message) {
    if (!condition) throw KQException(KQInternalInconsistencyException, message);
}

std::shared_ptr<XJReport> XJReport::initWithPageSize(GRSize pageSize) {
    auto made = std::shared_ptr<XJReport>(new XJReport());
    made->pageSize_ = pageSize;
    // The buffer exists from the start, so the completion has a data object to receive even when
    // the counting pass fails and no PDF is begun.
    made->pdfData_ = std::make_shared<KQData>();
    return made;
}

std::shared_ptr<XJReport> XJReport::reportWithLetterPageSize() { return initWithPageSize({kLetterWidth, kLetterHeight}); }

// Contents refer back to the report weakly, so this makes no ownership cycle. shared_from_this()
// needs the report to be held by a shared_ptr, as the factories return it.
void XJReport::adopt(const ContentRef& content) {
    XJReportRequire(content != nullptr, "A report content is required");
    content->setReport(std::static_pointer_cast<XJReport>(shared_from_this()));
}

void XJReport::pushHeaderContent(const ContentRef& content) {
    adopt(content);
    // Adopting comes first because it rejects a null content, which this check would dereference.
    XJReportRequire(content->height() > 0, "Header content must have a non-zero height");
    headerContents_.push_back(content);
}

void XJReport::popHeaderContent() {
    XJReportRequire(!headerContents_.empty(), "Can not pop, header contents is empty");
    headerContents_.pop_back();
}

void XJReport::unshiftFooterContent(const ContentRef& content) {
    adopt(content);
    XJReportRequire(content->height() > 0, "Footer content must have a non-zero height");
    // Footers run from the front of the list downwards, so the newest sits above the others and is
    // the one shiftFooterContent removes.
    footerContents_.insert(footerContents_.begin(), content);
}

void XJReport::shiftFooterContent() {
    XJReportRequire(!footerContents_.empty(), "Can not shift, footer contents is empty");
    footerContents_.erase(footerContents_.begin());
}

void XJReport::addContent(const ContentRef& content) {
    XJReportRequire(!currentlyGenerating_,
                    "All content must be added before calling `createReportWithCompletionHandler:`");
    adopt(content);
    contents_.push_back(content);
}

namespace {

// Counts the header or footer passes under way.
struct RunningContents {
    explicit RunningContents(int& depth) : depth_(depth) { ++depth_; }
    ~RunningContents() { --depth_; }
    int& depth_;
};

// An exception is described by its reason, as the platform's are.
std::string describe(const std::exception& error) {
    if (auto* raised = dynamic_cast<const KQException*>(&error)) return raised->reason();
    return error.what();
}

}  // namespace

void XJReport::createReportWithCompletionHandler(Completion completion) {
    XJReportRequire(static_cast<bool>(completion), "A completion handler is required");
    currentlyGenerating_ = true;
    completionHandler_ = std::move(completion);
    try {
        _determineTotalPages();
    } catch (const std::exception& error) {
        KQLogError(XJLogDefault(), "[Report] Error while determining total pages: %{public}@", describe(error));
        // No PDF context has been begun at this point, so isDrawing_ is false and none is ended;
        // the completion still gets its call.
        _endDocument();
        return;
    }
    try {
        _beginDocument();
        _beginPage();
        for (const auto& content : std::vector<ContentRef>(contents_)) content->renderAndDraw(true);
        _endPage();
    } catch (const std::exception& error) {
        KQLogError(XJLogDefault(), "[Report] Error during generation: %{public}@", describe(error));
    }
    _endDocument();
}

void XJReport::_determineTotalPages() {
    // Set before the contents run, so one that asks for totalPages() during the count gets 1
    // instead of starting another count.
    totalPages_ = 1;
    if (contents_.empty() || pageContentHeight() == 0) return;
    _beginPage();
    for (const auto& content : std::vector<ContentRef>(contents_)) content->renderAndDraw(false);
    _endPage();
    // Pages are numbered from 0: a pass that breaks twice ends on page 2 and gives 3 pages.
    totalPages_ = currentPage_ + 1;
    currentPage_ = -1;
}

void XJReport::_beginDocument() {
    UXGraphicsBeginPDFContextToData(pdfData_, {{0, 0}, pageSize_}, documentInfo_.value_or(KQDictionary{}));
    isDrawing_ = true;
    currentPage_ = -1;
}

void XJReport::_endDocument() {
    if (isDrawing_) UXGraphicsEndPDFContext();
    isDrawing_ = false;
    // The handler is taken out and cleared before it is called, so a second _endDocument() cannot
    // call it again.
    auto completion = std::move(completionHandler_);
    completionHandler_ = nullptr;
    if (completion) completion(pdfData_);
}

UXGraphicsContext* XJReport::context() {
    XJReportRequire(isDrawing_, "Drawing operations can only occur while drawing");
    return isDrawing_ ? UXGraphicsGetCurrentContext() : nullptr;
}

void XJReport::setDocumentInfo(std::optional<KQDictionary> info) {
    XJReportRequire(!isDrawing_, "Document info has already been applied to the PDF");
    documentInfo_ = std::move(info);
}

int64_t XJReport::totalPages() {
    if (totalPages_ == -1) _determineTotalPages();
    return totalPages_;
}

void XJReport::beginNextPage() {
    _endPage();
    _beginPage();
}

void XJReport::_beginPage() {
    ++currentPage_;
    // Assigned directly because setCursor would translate the context, which at this point still
    // belongs to the page just ended.
    cursor_ = {0, 0};
    if (isDrawing_) UXGraphicsBeginPDFPage();
    RunningContents running(runningContents_);
    for (const auto& header : std::vector<ContentRef>(headerContents_)) header->renderAndDraw(isDrawing_);
}

void XJReport::_endPage() {
    // Footers start at a fixed place however full the page is: with 792 points and 40 of footers,
    // at y 752.
    setCursor({0, pageSize_.height - footerContentHeight()});
    RunningContents running(runningContents_);
    for (const auto& footer : std::vector<ContentRef>(footerContents_)) footer->renderAndDraw(isDrawing_);
}

double XJReport::headerContentHeight() const {
    double sum = 0;
    for (const auto& content : headerContents_) sum += content->height();
    return sum;
}

double XJReport::footerContentHeight() const {
    double sum = 0;
    for (const auto& content : footerContents_) sum += content->height();
    return sum;
}

double XJReport::pageContentHeight() const { return pageSize_.height - headerContentHeight() - footerContentHeight(); }

// Measured from the cursor, so headers already drawn are accounted for. A header pushed in
// mid-page lowers pageContentHeight() at once but leaves this value alone.
double XJReport::remainingPageContentHeight() const { return pageSize_.height - cursor_.y - footerContentHeight(); }

int64_t XJReport::locationOfPoint(GRPoint point) const {
    const double header = headerContentHeight(), content = pageContentHeight(), footer = footerContentHeight();
    // With 50 points of header and 40 of footer on a 792 point page, y 49 gives 1, 50 gives 2, 752
    // gives 3 and 792 gives 0. The x coordinate plays no part.
    if (point.y < header) return 1;
    if (point.y < header + content) return 2;
    if (point.y < header + content + footer) return 3;
    return 0;
}

bool XJReport::isCursorValid() const {
    return cursor_.x >= 0 && cursor_.x < pageSize_.width && cursor_.y >= 0 && cursor_.y < pageSize_.height;
}

void XJReport::setCursor(GRPoint cursor) {
    // The context's origin follows the cursor by the difference: going from y 100 to y 150
    // translates by 50. In the counting pass just the stored position changes.
    if (isDrawing_)
        if (UXGraphicsContext* drawing = UXGraphicsGetCurrentContext())
            drawing->translateBy(cursor.x - cursor_.x, cursor.y - cursor_.y);
    cursor_ = cursor;
}

void XJReport::moveCursorDown(double distance) { setCursor({cursor_.x, cursor_.y + distance}); }

void XJReport::moveCursorRight(double distance) { setCursor({cursor_.x + distance, cursor_.y}); }

void XJReport::prepareToDrawHeight(double height) {
    XJReportRequire(height <= pageContentHeight(), "Can not draw content larger than the page");
    // Headers and footers have their fixed place: one preparing its height breaks no page (it would end
    // the page it is drawn on, and so run itself again without end).
    if (runningContents_ > 0) return;
    // A piece that fits exactly stays: with the cursor at 700 and 40 points of footer, 52 remain,
    // so 52 is kept here and 53 begins a new page.
    if (height > remainingPageContentHeight()) beginNextPage();
}

void XJReport::prepareToDrawView(UXView& view) { prepareToDrawHeight(view.frame().height()); }

void XJReport::drawView(UXView& view) {
    // Layout comes before the height is read, since a view may resize itself while laying out.
    view.setNeedsLayout();
    view.layoutIfNeeded();
    const double height = view.frame().height();
    XJReportRequire(height > 0, "Rendered views must never have 0 height");
    if (isDrawing_ && context()) view.drawHierarchyInCurrentContext();
    moveCursorDown(height);
}
