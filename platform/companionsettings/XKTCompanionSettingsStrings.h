#pragma once

// The framework's own texts (the standard rows of the notification-pane base:
// the mirror choice and the alert switches), read from its bundle
// (CompanionSettings.library, installed at XKTCompanionSettingsBundlePath under
// the state root), table "Localizable". A pane shows these rows with the
// framework's words, whatever its own tables hold. A missing bundle or key
// answers the key itself.

#include <memory>
#include <string>

#include "platform/fs/KQBundle.h"

inline constexpr const char XKTCompanionSettingsBundlePath[] = "/System/Share/PrivateLibraries/CompanionSettings.library";

// Nil when the bundle is not installed.
std::shared_ptr<KQBundle> XKTCompanionSettingsBundle();
std::string XKTCompanionSettingsLocalizedString(const std::string& key);
