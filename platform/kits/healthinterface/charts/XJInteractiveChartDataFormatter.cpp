/*
 * Turns the chart data of a selection into at most one labelled text. Usable points are gathered
 * first. A single one is formatted here with the display type's decimals, while several go to
 * XJSelectedRangeDataForValues, which sums them up for the time scope. Fonts, units and scope are
 * read at the call, so they have to be set before it.
 */
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"

KQ_REGISTER_CLASS(XJInteractiveChartDataFormatter)

std::shared_ptr<XJInteractiveChartDataFormatter> XJInteractiveChartDataFormatter::init() {
    return std::shared_ptr<XJInteractiveChartDataFormatter>(new XJInteractiveChartDataFormatter());
}

std::vector<XJSelectedRangeDataRef> XJInteractiveChartDataFormatter::formattedSelectedRangeLabelDataWithChartData(
    const std::vector<std::shared_ptr<KQObject>>& chartData) const {
    std::vector<std::shared_ptr<XJInteractiveChartSinglePointData>> points;
    // Data of another class and points with a nil value are dropped, so the code below can read
    // numbers without checking again.
    for (const auto& datum : chartData)
        if (auto point = kq::as<XJInteractiveChartSinglePointData>(datum); point && !point->value().isNil()) points.push_back(point);
    if (points.empty()) return {};
    // The type is held weakly and may be gone; a lone value is then shown with 0 decimals.
    const auto type = displayType();
    UXTextAttributes minor;
    minor.font = minorFont_;
    if (points.size() == 1) {
        const auto& point = points.front();
        const int64_t decimals = type ? type->decimalPrecision() : 0;
        std::string number = XJFormattedNumber(point->value().doubleValue(), decimals);
        // A span with equal ends keeps the single number: 60 to 72 reads "60–72", 60 to 60 does
        // not.
        if (point->representsRange() && point->low() != point->high())
            number = XJFormattedNumber(point->low(), decimals) + "\u2013" + XJFormattedNumber(point->high(), decimals);
        auto text = UXMutableAttributedString::initWithString("");
        text->appendAttributedString(*UXAttributedString::initWithString(number, UXTextAttributes::withFont(majorFont_)));
        if (!point->unit().empty()) text->appendAttributedString(*UXAttributedString::initWithString(" " + point->unit(), minor));
        auto item = XJSelectedRangeData::init();
        item->setAttributedString(text);
        if (point->representsRange()) item->setPrefixText(std::string("RANGE"));
        return {XJSelectedRangeDataRef(item)};
    }
    std::vector<double> values, ends;
    bool ranges = false;
    for (const auto& point : points) {
        values.push_back(point->value().doubleValue());
        ranges = ranges || point->representsRange();
        // Each point adds two entries, low then high, so three points give three values and six
        // ends.
        ends.insert(ends.end(), {point->low(), point->high()});
    }
    auto item = XJSelectedRangeDataForValues(values, ranges, type, timeScope_, majorFont_, minorFont_, unitController_, ends);
    // Without the user's units the data's own unit names the value.
    if (!unitController_ && !points.front()->unit().empty()) {
        // The first point's unit stands for the whole selection.
        auto text = UXMutableAttributedString::initWithString("");
        text->appendAttributedString(*item->attributedString());
        text->appendAttributedString(*UXAttributedString::initWithString(" " + points.front()->unit(), minor));
        item->setAttributedString(text->immutableCopy());
    }
    return {item};
}
