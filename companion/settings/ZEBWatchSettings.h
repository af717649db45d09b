#pragma once

// Watch settings as the panes write and read them: a write stores the value
// through the domain's synced accessor, synchronises it and pushes exactly
// that key; a read synchronises first. Nothing without a watch.

#include <string>

#include "platform/core/KQValue.h"
#include "platform/settingskit/XTSpecifier.h"

void ZEBWriteWatchSetting(const std::string& domain, const std::string& key, const KQValue& value);
KQValue ZEBReadWatchSetting(const std::string& domain, const std::string& key);
// A row bound to a watch domain (XTDefaultsKey, XTKeyNameKey; XTDefaultValueKey while absent).
void ZEBWriteWatchSettingForSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
KQValue ZEBReadWatchSettingForSpecifier(const XTSpecifierRef& specifier);
