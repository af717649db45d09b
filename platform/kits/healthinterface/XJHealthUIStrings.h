#pragma once

// The kit's string tables, read from its bundle (HealthInterface.library,
// installed at XJHealthUIBundlePath under the state root): the interface's,
// its clinical records' and the health framework's own. A missing bundle,
// table or key answers the key itself.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fs/KQBundle.h"

class UXImage;

inline constexpr const char XJHealthUIBundlePath[] = "/System/Share/PrivateLibraries/HealthInterface.library";
inline constexpr const char XJHealthUIStringsTable[] = "HealthUI-Localizable";
inline constexpr const char XJHealthUIClinicalStringsTable[] = "HealthUI-Localizable-Clinical";
inline constexpr const char XJHealthFrameworkStringsTable[] = "HealthFramework-Localizable";

// Nil when the bundle is not installed.
std::shared_ptr<KQBundle> XJHealthUIBundle();
std::string XJHealthUILocalizedString(const std::string& key);
std::string XJHealthUIClinicalLocalizedString(const std::string& key);
std::string XJHealthFrameworkLocalizedString(const std::string& key);
// The device model's variant of the key in the interface's table.
std::string XJHealthUIModelSpecificLocalizedString(const std::string& key);
// The framework's name of a wheelchair-use value (0 not set, 1 no, 2 yes); empty for another.
std::string XJWheelchairUseDisplayName(int64_t wheelchairUse);
// The bundle's PNG image `name` (no trait collection); nil when the bundle
// or the image is absent.
std::shared_ptr<const UXImage> XJHealthUIImageNamed(const std::string& name);
