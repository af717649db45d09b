/*
 * Builds one header text per annotation, in input order, by appending differently styled pieces to
 * a single string.
 */
#include "platform/kits/healthinterface/charts/XJInteractiveChartAnnotationFormatter.h"

#include "platform/kits/healthinterface/charts/XJChartPoint.h"

KQ_REGISTER_CLASS(XJInteractiveChartAnnotationFormatter)

std::shared_ptr<XJInteractiveChartAnnotationFormatter> XJInteractiveChartAnnotationFormatter::init() {
    return std::shared_ptr<XJInteractiveChartAnnotationFormatter>(new XJInteractiveChartAnnotationFormatter());
}

std::vector<XJSelectedRangeDataRef> XJInteractiveChartAnnotationFormatter::formattedSelectedRangeLabelDataWithChartData(
    const std::vector<std::shared_ptr<KQObject>>& chartData) const {
    std::vector<XJSelectedRangeDataRef> items;
    for (const auto& datum : chartData) {
        auto annotation = kq::as<XJInteractiveChartAnnotationData>(datum);
        // Data of other types are skipped, so the result can be shorter than the input and
        // positions in the two need not match.
        if (!annotation) continue;
        // Starts empty so that each appended piece brings its own font.
        auto text = UXMutableAttributedString::initWithString("");
        text->appendAttributedString(*UXAttributedString::initWithString(annotation->title(), UXTextAttributes::withFont(majorFont())));
        // The line break leads each value line, so a title without values has no trailing break; a
        // title with two values makes three lines.
        for (const auto& line : annotation->valueLines())
            text->appendAttributedString(*UXAttributedString::initWithString("\n" + line, UXTextAttributes::withFont(minorFont())));
        auto item = XJSelectedRangeData::init();
        item->setAttributedString(text);
        items.push_back(item);
    }
    return items;
}
