#pragma once

// The summary under a day-scope sleep chart: one large main section above
// rows of small sections, each a header with a detail text. Built once from
// its sections and never updated (a new view replaces it). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJSleepAnalysis.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class QVSleepDetailSection : public KQObject {
    KQ_CLASS(QVSleepDetailSection, KQObject)

public:
    // The detail becomes an attributed string without attributes.
    static std::shared_ptr<const QVSleepDetailSection> sectionWithHeaderTextDetailText(std::string headerText, std::string detailText);
    static std::shared_ptr<const QVSleepDetailSection> sectionWithHeaderTextAttributedDetailText(std::string headerText,
                                                                                                 UXAttributedStringRef detailText);
    static std::shared_ptr<const QVSleepDetailSection> initWithHeaderTextAttributedDetailText(std::string headerText,
                                                                                              UXAttributedStringRef detailText);
    // Raises: a section needs its texts.
    [[noreturn]] static std::shared_ptr<const QVSleepDetailSection> init();
    const std::string& headerText() const { return headerText_; }
    const UXAttributedStringRef& attributedDetailText() const { return attributedDetailText_; }

protected:
    QVSleepDetailSection() = default;

private:
    std::string headerText_;
    UXAttributedStringRef attributedDetailText_;
};
using QVSleepDetailSectionRef = std::shared_ptr<const QVSleepDetailSection>;

// What fills a detail view.
class QVChartDetailViewDataSource {
public:
    virtual ~QVChartDetailViewDataSource() = default;
    virtual int64_t numberOfRows() const = 0;
    virtual int64_t numberOfColumnsForRow(int64_t row) const = 0;
    // Nil where the row and column hold nothing.
    virtual QVSleepDetailSectionRef detailSectionForRowColumn(int64_t row, int64_t column) const = 0;
    virtual QVSleepDetailSectionRef mainSection() const = 0;
};

class QVSleepDetailViewAppearance {
public:
    static UXFontRef headerFont();
    static UXColorRef headerColor();
    static UXFontRef mainSectionDetailFont();
    static UXFontRef mainSectionUnitDetailFont();
    static UXFontRef detailSectionDetailFont();
};

class QVSleepDetailView : public UXView {
    KQ_CLASS(QVSleepDetailView, UXView)

public:
    static std::shared_ptr<QVSleepDetailView> initWithMainSectionDetailSections(
        const QVSleepDetailSectionRef& mainSection, const std::vector<std::vector<QVSleepDetailSectionRef>>& detailSections);

protected:
    QVSleepDetailView() = default;

private:
    std::shared_ptr<UXView> _rowStackWithSections(const std::vector<QVSleepDetailSectionRef>& sections);
};

// The day chart under the summary: each night as a bar across the hours it spans, in bed in the in-bed colour
// and the spans asleep over it, with the hours written under them (the first and last whole hour and those
// between, every two or three). Empty, and no height, without a night.
class QVSleepNightTimelineView : public UXView {
    KQ_CLASS(QVSleepNightTimelineView, UXView)

public:
    static constexpr double kRowHeight = 16, kRowSpacing = 6, kLabelGap = 4, kMargin = 12;
    static std::shared_ptr<QVSleepNightTimelineView> initWithSleepDays(std::vector<XJSleepDayRef> days);
    const std::vector<XJSleepDayRef>& nights() const { return nights_; }
    // The whole hours the axis spans.
    KQDate axisStart() const { return axisStart_; }
    KQDate axisEnd() const { return axisEnd_; }
    double preferredHeight() const;
    // The bars: one in-bed bar, then its asleep spans, for each night in order.
    const std::vector<std::shared_ptr<UXView>>& bars() const { return bars_; }
    const std::vector<std::shared_ptr<UXLabel>>& hourLabels() const { return hourLabels_; }
    void layoutSubviews() override;

protected:
    QVSleepNightTimelineView() = default;

private:
    std::vector<XJSleepDayRef> nights_;
    KQDate axisStart_, axisEnd_;
    std::vector<std::shared_ptr<UXView>> bars_;
    std::vector<std::pair<KQDate, std::shared_ptr<UXLabel>>> hours_;
    std::vector<std::shared_ptr<UXLabel>> hourLabels_;
};
