/*
 * Looks up a style's font in a table and fills the gap on first use.
 */
#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"

#include <map>

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXApplication.h"

UXFontRef qy_largeFontForTextStyle(const std::string& textStyle) {
    if (!KQQueue::main()->isCurrent()) return nullptr;
    // Only the main thread reaches the table.
    static std::map<std::string, UXFontRef> fonts;
    auto found = fonts.find(textStyle);
    if (found != fonts.end()) return found->second;
    // Naming the category overrides the user's choice: Title1 stays 28 points where the user's
    // setting would give 34.
    auto styled = UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(textStyle, UXContentSizeCategoryLarge);
    auto font = UXFont::fontWithDescriptorSize(styled->fontDescriptor(), styled->pointSize());
    fonts.emplace(textStyle, font);
    return font;
}
