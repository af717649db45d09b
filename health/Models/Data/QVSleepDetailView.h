#pragma once

// The summary under a day-scope sleep chart: one large main section above
// rows of small sections, each a header with a detail text. Built once from
// its sections and never updated (a new view replaces it). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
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
