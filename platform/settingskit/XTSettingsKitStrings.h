#pragma once

// The kit's own texts (its usage pages'), read from its bundle
// (SettingsKit.library, installed at XTSettingsKitBundlePath under the state
// root), table "Localizable". A missing bundle or key answers the key itself.

#include <memory>
#include <string>

#include "platform/fs/KQBundle.h"

inline constexpr const char XTSettingsKitBundlePath[] = "/System/Share/PrivateLibraries/SettingsKit.library";

// Nil when the bundle is not installed.
std::shared_ptr<KQBundle> XTSettingsKitBundle();
std::string XTSettingsKitLocalizedString(const std::string& key);
