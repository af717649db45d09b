#pragma once

// The complication a row of the complication pane stands for, kept as the
// row property "ZMQComplication".

#include "platform/settingskit/XTSpecifier.h"
#include "platform/stores/complications/YDWSettingsManager.h"

YDWComplicationDefinitionRef XTSpecifierComplication(const XTSpecifier& row);
void XTSpecifierSetComplication(XTSpecifier& row, const YDWComplicationDefinitionRef& complication);
