#pragma once

// The header text of annotated points (marks on a line that carry a title,
// as names of appointments): one item per annotation datum, its title in the
// major font and each value line below it in the minor font. Other data give
// nothing. Main thread only.

#include <memory>
#include <vector>

#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"

class XJInteractiveChartAnnotationFormatter : public XJInteractiveChartDataFormatter {
    KQ_CLASS(XJInteractiveChartAnnotationFormatter, XJInteractiveChartDataFormatter)

public:
    static std::shared_ptr<XJInteractiveChartAnnotationFormatter> init();
    std::vector<XJSelectedRangeDataRef> formattedSelectedRangeLabelDataWithChartData(
        const std::vector<std::shared_ptr<KQObject>>& chartData) const override;

protected:
    XJInteractiveChartAnnotationFormatter() = default;
};
