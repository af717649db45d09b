#pragma once

// Installed applications as the icon code sees them: the application whose
// bundle names another as its companion ("KQCompanionAppIdentifier" in its
// information dictionary, ours), and an application's own icon drawn at a
// screen scale.

#include <optional>
#include <string>

#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/ui/UXGraphics.h"

inline constexpr const char KQCompanionAppIdentifierKey[] = "KQCompanionAppIdentifier";

// The first listed application (user ones, then the system's) whose companion
// identifier is `companionIdentifier`; none without one.
std::optional<KQApplicationRecord> KQApplicationProxyForCompanionIdentifier(const std::string& companionIdentifier);

// The application's icon (its record's drawing; the system's own
// applications need no record) at `scale` (at most 2: the 2x icon, else 3x).
// Every `format` draws the one home-screen shape here. None when it cannot be drawn.
UXImageRef _applicationIconImageForBundleIdentifierFormatScale(const std::string& bundleIdentifier, int64_t format, double scale);
