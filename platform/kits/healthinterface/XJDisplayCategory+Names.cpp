/*
 * Builds a category's key name from its registry row and looks its identifier up in the shared
 * controller's top-level list.
 */
#include "platform/kits/healthinterface/XJDisplayCategory+Names.h"

#include <algorithm>
#include <cctype>

#include "platform/kits/healthinterface/XJDisplayTypeController.h"

std::string xj_categoryName(const XJDisplayCategory& category) {
    const KQValue named = category.dictionaryRepresentation().get("categoryName");
    if (!named.isNil()) return named.stringValue();
    std::string name;
    for (unsigned char c : category.displayName()) {
        // A run of other characters becomes one underscore and none leads: "Heart & Lungs" gives
        // "HEART_LUNGS". A trailing one is cut below.
        if (std::isalnum(c)) name += char(std::toupper(c));
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

bool xj_isTopLevelCategory(const XJDisplayCategory& category) {
    const auto& topLevel = XJDisplayCategoryController::sharedInstance()->topLevelCategoryIdentifiers();
    return std::find(topLevel.begin(), topLevel.end(), category.categoryID()) != topLevel.end();
}
