/*
 * Finds one shared shrink factor for several labels by measuring each word of each label and
 * keeping the smallest width-to-word ratio.
 */
#include "platform/kits/healthinterface/XJLabelFitting.h"

#include <algorithm>
#include <string>

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"

double xj_fittingScaleFactorForUXLabelsConstrainingWidth(const std::vector<std::shared_ptr<UXLabel>>& labels, double width) {
    if (width <= 0) return 1;
    double factor = 1;
    for (const auto& label : labels) {
        if (!label || !label->font()) continue;
        // Attributed text wins over plain text when a label has both.
        std::string text = label->attributedText() ? label->attributedText()->string() : label->text().value_or("");
        double widest = 0;
        size_t start = 0;
        // The <= lets empty text, or text ending in a separator, give one last empty word; substr
        // accepts a start equal to the size.
        while (start <= text.size()) {
            size_t end = text.find_first_of(" \t\n", start);
            if (end == std::string::npos) end = text.size();
            widest = std::max(widest, label->font()->widthOfText(std::string_view(text).substr(start, end - start)));
            start = end + 1;
        }
        // A widest word of 100 in a width of 80 gives 0.8; a later label can only lower the
        // factor.
        if (widest > width) factor = std::min(factor, width / widest);
    }
    return factor;
}
