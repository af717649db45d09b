#pragma once

// A paginated PDF report laid out from content objects: running header
// contents at the top of every page, footer contents at the bottom, body
// contents flowing down from a cursor and breaking to a new page when the
// next piece does not fit. Generation runs two passes over the same
// contents: a dry run that only lays out and counts the pages, then the
// drawing pass into an in-memory PDF handed to the completion callback.
// Coordinates in points, origin at the page's top-left corner, y downwards.
// A broken requirement raises KQInternalInconsistencyException with its
// message; during generation it is caught, logged and the document closed.
// One generation per report, on the calling thread.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/ui/GRGeometry.h"

class UXGraphicsContext;
class UXView;
class XJReportContent;

class XJReport : public KQObject {
    KQ_CLASS(XJReport, KQObject)

public:
    using ContentRef = std::shared_ptr<XJReportContent>;
    using Completion = std::function<void(const std::shared_ptr<KQData>& pdfData)>;
    static constexpr double kLetterWidth = 612, kLetterHeight = 792;

    static std::shared_ptr<XJReport> initWithPageSize(GRSize pageSize);
    static std::shared_ptr<XJReport> reportWithLetterPageSize();

    void pushHeaderContent(const ContentRef& content);
    void popHeaderContent();
    void unshiftFooterContent(const ContentRef& content);
    void shiftFooterContent();
    void addContent(const ContentRef& content);
    // Calls `completion` exactly once, with the PDF, before it returns.
    void createReportWithCompletionHandler(Completion completion);
    void _determineTotalPages();
    void _beginDocument();
    void _endDocument();
    // The drawing context of the page being drawn; requires drawing.
    UXGraphicsContext* context();
    void setDocumentInfo(std::optional<KQDictionary> info);
    const std::optional<KQDictionary>& documentInfo() const { return documentInfo_; }
    // Counts the pages first when they are not known yet.
    int64_t totalPages();
    void setTotalPages(int64_t pages) { totalPages_ = pages; }
    void beginNextPage();
    void _beginPage();
    void _endPage();

    double headerContentHeight() const;
    double footerContentHeight() const;
    double pageContentHeight() const;
    double remainingPageContentHeight() const;
    // 1 header, 2 content area, 3 footer, 0 off the page's bottom.
    int64_t locationOfPoint(GRPoint point) const;
    bool isCursorValid() const;
    GRPoint cursor() const { return cursor_; }
    void setCursor(GRPoint cursor);
    void moveCursorDown(double distance);
    void moveCursorRight(double distance);
    void prepareToDrawHeight(double height);
    void prepareToDrawView(UXView& view);
    void drawView(UXView& view);

    const std::vector<ContentRef>& contents() const { return contents_; }
    const std::vector<ContentRef>& headerContents() const { return headerContents_; }
    const std::vector<ContentRef>& footerContents() const { return footerContents_; }
    GRSize pageSize() const { return pageSize_; }
    int64_t currentPage() const { return currentPage_; }
    void setCurrentPage(int64_t page) { currentPage_ = page; }
    const std::shared_ptr<KQData>& pdfData() const { return pdfData_; }
    void setPdfData(std::shared_ptr<KQData> data) { pdfData_ = std::move(data); }
    const Completion& completionHandler() const { return completionHandler_; }
    void setCompletionHandler(Completion completion) { completionHandler_ = std::move(completion); }
    bool isDrawing() const { return isDrawing_; }
    void setIsDrawing(bool drawing) { isDrawing_ = drawing; }
    bool currentlyGenerating() const { return currentlyGenerating_; }
    void setCurrentlyGenerating(bool generating) { currentlyGenerating_ = generating; }

protected:
    XJReport() = default;

private:
    void adopt(const ContentRef& content);

    bool isDrawing_ = false;
    bool currentlyGenerating_ = false;
    std::optional<KQDictionary> documentInfo_;
    std::vector<ContentRef> contents_;
    std::vector<ContentRef> headerContents_;
    std::vector<ContentRef> footerContents_;
    int64_t currentPage_ = -1;
    std::shared_ptr<KQData> pdfData_;
    Completion completionHandler_;
    int64_t totalPages_ = -1;
    GRSize pageSize_;
    GRPoint cursor_;
    int runningContents_ = 0;
};

// Raises KQInternalInconsistencyException with `message` unless `condition` holds.
void XJReportRequire(bool condition, const std::string& message);
