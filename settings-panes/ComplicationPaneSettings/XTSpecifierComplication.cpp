/*
 * Keeps a row's complication under a single property key shared by reader and writer, so that both
 * sides use the same entry.
 */
#include "XTSpecifierComplication.h"

namespace {
constexpr char kComplicationKey[] = "ZMQComplication";
}

YDWComplicationDefinitionRef XTSpecifierComplication(const XTSpecifier& row) {
    return row.propertyForKey(kComplicationKey).objectAs<YDWComplicationDefinition>();
}

void XTSpecifierSetComplication(XTSpecifier& row, const YDWComplicationDefinitionRef& complication) {
    row.setPropertyForKey(KQValue(std::static_pointer_cast<KQObject>(complication)), kComplicationKey);
}
