#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthUIFormatters.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"

KQ_REGISTER_CLASS(XJInteractiveChartDataFormatter)

std::shared_ptr<XJInteractiveChartDataFormatter> XJInteractiveChartDataFormatter::init() {
    return std::shared_ptr<XJInteractiveChartDataFormatter>(new XJInteractiveChartDataFormatter());
}

std::vector<XJSelectedRangeDataRef> XJInteractiveChartDataFormatter::formattedSelectedRangeLabelDataWithChartData(
    const std::vector<std::shared_ptr<KQObject>>& chartData) const {
    std::vector<XJSelectedRangeDataRef> items;
    const auto type = displayType();
    for (const auto& datum : chartData) {
        auto point = kq::as<XJInteractiveChartSinglePointData>(datum);
        if (!point || point->value().isNil()) continue;
        auto text = UXMutableAttributedString::initWithString("");
        text->appendAttributedString(*UXAttributedString::initWithString(
            XJFormattedNumber(point->value().doubleValue(), type ? type->decimalPrecision() : 0), UXTextAttributes::withFont(majorFont_)));
        if (!point->unit().empty())
            text->appendAttributedString(*UXAttributedString::initWithString(" " + point->unit(), UXTextAttributes::withFont(minorFont_)));
        auto item = XJSelectedRangeData::init();
        item->setAttributedString(text);
        if (point->representsRange()) item->setPrefixText(std::string("RANGE"));
        items.push_back(item);
    }
    return items;
}
