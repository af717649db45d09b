#pragma once

// What a chart's header shows for one series over the visible or selected
// range: an optional prefix ("AVG", "RANGE", "TOTAL", or an image name) and
// the attributed value text. The label helper renders the prefix; the join
// helper puts header parts together. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/intl/KQLocale.h"
#include "platform/ui/UXAttributedString.h"

class XJSelectedRangeData : public KQObject {
    KQ_CLASS(XJSelectedRangeData, KQObject)

public:
    static std::shared_ptr<XJSelectedRangeData> init();
    const UXAttributedStringRef& attributedString() const { return attributedString_; }
    void setAttributedString(UXAttributedStringRef text) { attributedString_ = std::move(text); }
    const std::optional<std::string>& prefixText() const { return prefixText_; }
    void setPrefixText(std::optional<std::string> text) { prefixText_ = std::move(text); }
    // The name of an image that may stand for the prefix.
    const std::optional<std::string>& prefixImageName() const { return prefixImageName_; }
    void setPrefixImageName(std::optional<std::string> name) { prefixImageName_ = std::move(name); }

protected:
    XJSelectedRangeData() = default;

private:
    UXAttributedStringRef attributedString_;
    std::optional<std::string> prefixText_;
    std::optional<std::string> prefixImageName_;
};
using XJSelectedRangeDataRef = std::shared_ptr<XJSelectedRangeData>;

class XJSelectedRangeLabel {
public:
    // The prefix of the data in the font and colour; nil when it has none. Text has
    // no inline images, so an image prefix shows as its name only when there is no text.
    static UXAttributedStringRef labelTextForSelectedRangeData(const XJSelectedRangeData& data, UXFontRef font,
                                                               UXColorRef color, bool prefersImagePrefix);
};

// The parts in logical order: the text system lays a right-to-left locale out
// from the right, so the order stays that of reading in every locale.
UXAttributedStringRef XJUIJoinAttributedStringsForLocale(const std::vector<UXAttributedStringRef>& parts,
                                                         const std::shared_ptr<const KQLocale>& locale = nullptr);

class XJGraphView;
class XJDisplayType;

// The header columns of a graph view's visible range, one per series. The
// chart pages that compute them from chart points override the answer; the
// base, with no points to read, answers none.
class XJSelectedRangeFormatter : public KQObject {
    KQ_CLASS(XJSelectedRangeFormatter, KQObject)

public:
    static std::shared_ptr<XJSelectedRangeFormatter> init();
    virtual std::vector<XJSelectedRangeDataRef> selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
        const XJGraphView& graphView, const UXFontRef& majorFont, const UXFontRef& minorFont,
        const std::shared_ptr<const XJDisplayType>& displayType, int64_t timeScope, int64_t context) const;

protected:
    XJSelectedRangeFormatter() = default;
};
