/*
 * Keeps one layout manager over the whole text and adds a container to it for each label, so a new
 * container fills from where the last one ended. The characters that landed there are copied to a
 * label. Labels therefore come out in text order, and callers go on until allTextUsed is true.
 */
#include "health/Reports/XJReportTextHelper.h"

#include <cmath>

#include "platform/core/KQString.h"

KQ_REGISTER_CLASS(XJReportTextHelper)

std::shared_ptr<XJReportTextHelper> XJReportTextHelper::initWithStringFont(std::optional<std::string> string,
                                                                           UXFontRef font) {
    auto made = std::shared_ptr<XJReportTextHelper>(new XJReportTextHelper());
    made->string_ = string.value_or("");
    made->font_ = font ? std::move(font) : UXFont::systemFontOfSize(UXFont::kDefaultLabelFontSize);
    made->layoutManager_ = UXLayoutManager::init();
    made->layoutManager_->setAllowsNonContiguousLayout(true);
    made->textStorage_ = UXTextStorage::initWithStringFont(made->string_, made->font_);
    made->textStorage_->addLayoutManager(made->layoutManager_);
    made->usedLength_ = 0;
    return made;
}

std::shared_ptr<XJReportLabel> XJReportTextHelper::labelWithSize(GRSize size) {
    auto container = UXTextContainer::initWithSize(size);
    container->setLineFragmentPadding(0);
    layoutManager_->addTextContainer(container);
    const UXRange glyphs = layoutManager_->glyphRangeForTextContainer(*container);
    const UXRange characters = layoutManager_->characterRangeForGlyphRange(glyphs);
    // Counted in UTF-16 units, as allTextUsed counts the string; an empty string is used up from
    // the start.
    usedLength_ = characters.end();
    const GRRect bounding = layoutManager_->boundingRectForGlyphRangeInTextContainer(glyphs, *container);
    auto label = XJReportLabel::initWithFrame(bounding);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setNumberOfLines(0);
    label->setFont(font_);
    label->setText(UXSubstringWithUTF16Range(string_, characters));
    // Going through float drops tiny layout noise before rounding up: 20.0000001 gives 20, not 21,
    // while 20.3 gives 21.
    const double height = std::ceil(static_cast<float>(bounding.height()));
    label->heightAnchor().constraintEqualToConstant(height)->setActive(true);
    label->setFrame({bounding.origin, {bounding.width(), height}});
    return label;
}

bool XJReportTextHelper::allTextUsed() const { return usedLength_ >= KQString::utf16Length(string_); }
