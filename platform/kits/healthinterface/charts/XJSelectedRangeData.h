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
class XJUnitPreferenceController;

// One header column for the values of a span of points, by the chart style
// the type has at the scope: bars (style 1) "TOTAL" and the sum; ranges
// (style 2, or values that stand for ranges) "RANGE" and low–high; other
// styles the value alone for one, else "AVG" and the mean. The number in the
// major font with the type's decimals, the unit name after it in the minor
// font (none without a type or units). Nil without values. A range reads the
// spans' ends where given (each value's low and high) in place of the values.
XJSelectedRangeDataRef XJSelectedRangeDataForValues(const std::vector<double>& values, bool valuesAreRanges,
                                                    const std::shared_ptr<const XJDisplayType>& displayType, int64_t timeScope,
                                                    const UXFontRef& majorFont, const UXFontRef& minorFont,
                                                    const std::shared_ptr<XJUnitPreferenceController>& unitController,
                                                    const std::vector<double>& ends = {});

// The header columns of a graph view's visible range: one per series (stack
// order) with visible points. By the type's chart style at the scope: bars
// (style 1) "TOTAL" and the sum; ranges (style 2) "RANGE" and low–high; other
// styles the value alone for one point, else "AVG" and the mean. The number in
// the major font with the type's decimals, the unit name after it in the minor
// font. Chart pages may override the answer.
class XJSelectedRangeFormatter : public KQObject {
    KQ_CLASS(XJSelectedRangeFormatter, KQObject)

public:
    static std::shared_ptr<XJSelectedRangeFormatter> init();
    virtual std::vector<XJSelectedRangeDataRef> selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
        const XJGraphView& graphView, const UXFontRef& majorFont, const UXFontRef& minorFont,
        const std::shared_ptr<const XJDisplayType>& displayType, int64_t timeScope, int64_t context) const;
    // Names the unit after each value; none without it.
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }
    void setUnitController(std::shared_ptr<XJUnitPreferenceController> units) { unitController_ = std::move(units); }

protected:
    XJSelectedRangeFormatter() = default;

private:
    std::shared_ptr<XJUnitPreferenceController> unitController_;
};
