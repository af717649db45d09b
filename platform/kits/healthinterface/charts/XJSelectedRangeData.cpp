#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"

KQ_REGISTER_CLASS(XJSelectedRangeData)

std::shared_ptr<XJSelectedRangeData> XJSelectedRangeData::init() {
    return std::shared_ptr<XJSelectedRangeData>(new XJSelectedRangeData());
}

UXAttributedStringRef XJSelectedRangeLabel::labelTextForSelectedRangeData(const XJSelectedRangeData& data, UXFontRef font,
                                                                          UXColorRef color, bool prefersImagePrefix) {
    std::optional<std::string> text = data.prefixText();
    if ((!text || text->empty()) && prefersImagePrefix) text = data.prefixImageName();
    if (!text || text->empty()) return nullptr;
    UXTextAttributes attributes;
    attributes.font = std::move(font);
    attributes.foregroundColor = std::move(color);
    return UXAttributedString::initWithString(*text, attributes);
}

UXAttributedStringRef XJUIJoinAttributedStringsForLocale(const std::vector<UXAttributedStringRef>& parts,
                                                         const std::shared_ptr<const KQLocale>&) {
    auto joined = UXMutableAttributedString::initWithString("");
    for (const auto& part : parts)
        if (part) joined->appendAttributedString(*part);
    return joined->immutableCopy();
}

KQ_REGISTER_CLASS(XJSelectedRangeFormatter)

std::shared_ptr<XJSelectedRangeFormatter> XJSelectedRangeFormatter::init() {
    return std::shared_ptr<XJSelectedRangeFormatter>(new XJSelectedRangeFormatter());
}

std::vector<XJSelectedRangeDataRef> XJSelectedRangeFormatter::selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
    const XJGraphView&, const UXFontRef&, const UXFontRef&, const std::shared_ptr<const XJDisplayType>&, int64_t, int64_t) const {
    return {};
}
