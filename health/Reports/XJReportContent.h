#pragma once

// Contents of a report: each lays itself out at the report's cursor, moves
// the cursor past itself and draws when asked to, making the same page
// decisions whether or not it draws. Block contents run a callback the
// engine's user writes; a section keeps its title with its first item and
// repeats it as a running header on the pages it continues onto; a
// separator draws a hairline at the bottom of a 10-point band.
//
// The base's minimumHeightNeeded is the stored value (0 until set), so a
// block content can serve as a section's title or item.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "health/Reports/XJReport.h"
#include "health/Reports/XJReportView.h"
#include "platform/core/KQObject.h"

class XJReportContent : public KQObject {
    KQ_CLASS(XJReportContent, KQObject)

public:
    static std::shared_ptr<XJReportContent> init();
    // Abstract: the base raises the abstract-method exception.
    virtual void renderAndDraw(bool draw);
    // Requires that the report was set.
    std::shared_ptr<XJReport> report() const;
    virtual void setReport(const std::shared_ptr<XJReport>& report) { report_ = report; }
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    virtual double minimumHeightNeeded() const { return minimumHeightNeeded_; }
    void setMinimumHeightNeeded(double height) { minimumHeightNeeded_ = height; }

protected:
    XJReportContent() = default;

private:
    std::weak_ptr<XJReport> report_;
    double height_ = 0;
    double minimumHeightNeeded_ = 0;
};

class XJReportBlockContent : public XJReportContent {
    KQ_CLASS(XJReportBlockContent, XJReportContent)

public:
    using RenderHandler = std::function<void(XJReport& report, XJReportBlockContent& content, bool draw)>;
    static std::shared_ptr<XJReportBlockContent> blockContentWithName(std::string name);
    // The handler, when there is one.
    void renderAndDraw(bool draw) override;
    std::string description() const override;
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const RenderHandler& renderHandler() const { return renderHandler_; }
    void setRenderHandler(RenderHandler handler) { renderHandler_ = std::move(handler); }

protected:
    XJReportBlockContent() = default;

private:
    std::string name_;
    RenderHandler renderHandler_;
};

class XJReportSeparatorContent : public XJReportContent {
    KQ_CLASS(XJReportSeparatorContent, XJReportContent)

public:
    static constexpr double kHeight = 10;
    static std::shared_ptr<XJReportSeparatorContent> init();
    void renderAndDraw(bool draw) override;
    const std::shared_ptr<_XJReportSeparatorView>& view() const { return view_; }
    void setView(std::shared_ptr<_XJReportSeparatorView> view) { view_ = std::move(view); }

protected:
    XJReportSeparatorContent() = default;

private:
    std::shared_ptr<_XJReportSeparatorView> view_;
};

class XJReportSectionContent : public XJReportContent {
    KQ_CLASS(XJReportSectionContent, XJReportContent)

public:
    static std::shared_ptr<XJReportSectionContent> init();
    void renderAndDraw(bool draw) override;
    // On itself, its title, its separator and every item.
    void setReport(const std::shared_ptr<XJReport>& report) override;
    // 0 without items; else the first item's and the title's, so a title never stands alone at a page's foot.
    double minimumHeightNeeded() const override;
    std::string description() const override;
    const std::shared_ptr<XJReportContent>& titleContent() const { return titleContent_; }
    void setTitleContent(std::shared_ptr<XJReportContent> title) { titleContent_ = std::move(title); }
    const std::vector<std::shared_ptr<XJReportContent>>& contents() const { return contents_; }
    void setContents(std::vector<std::shared_ptr<XJReportContent>> contents) { contents_ = std::move(contents); }
    const std::shared_ptr<XJReportSeparatorContent>& separatorContent() const { return separatorContent_; }
    void setSeparatorContent(std::shared_ptr<XJReportSeparatorContent> separator) {
        separatorContent_ = std::move(separator);
    }

protected:
    XJReportSectionContent() = default;

private:
    std::shared_ptr<XJReportContent> titleContent_;
    std::vector<std::shared_ptr<XJReportContent>> contents_;
    std::shared_ptr<XJReportSeparatorContent> separatorContent_;
};
