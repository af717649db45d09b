#pragma once

// The kit's string tables, read from its bundle (HealthInterface.library,
// installed at XJHealthInterfaceBundlePath under the state root): the interface's,
// its clinical records' and the health framework's own. A missing bundle,
// table or key answers the key itself.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fs/KQBundle.h"

class UXImage;

inline constexpr const char XJHealthInterfaceBundlePath[] = "/System/Share/PrivateLibraries/HealthInterface.library";
inline constexpr const char XJHealthInterfaceStringsTable[] = "HealthInterface-Localizable";
inline constexpr const char XJHealthInterfaceClinicalStringsTable[] = "HealthInterface-Localizable-Clinical";
inline constexpr const char XJHealthFrameworkStringsTable[] = "HealthFramework-Localizable";

// Nil when the bundle is not installed.
std::shared_ptr<KQBundle> XJHealthInterfaceBundle();
std::string XJHealthInterfaceLocalizedString(const std::string& key);
std::string XJHealthInterfaceClinicalLocalizedString(const std::string& key);
std::string XJHealthFrameworkLocalizedString(const std::string& key);
// The device model's variant of the key in the interface's table.
std::string XJHealthInterfaceModelSpecificLocalizedString(const std::string& key);
// The framework's name of a wheelchair-use value (0 not set, 1 no, 2 yes); empty for another.
std::string XJWheelchairUseDisplayName(int64_t wheelchairUse);
// The bundle's PNG image `name` (no trait collection); nil when the bundle
// or the image is absent.
std::shared_ptr<const UXImage> XJHealthInterfaceImageNamed(const std::string& name);
