#pragma once

// Keys of the launch options a delegate is given: the quick action the user
// picked to launch the app (its type, as text) and the URL it was opened
// with (absolute, as text).
inline constexpr const char UXApplicationLaunchOptionsShortcutItemKey[] = "UXApplicationLaunchOptionsShortcutItemKey";
inline constexpr const char UXApplicationLaunchOptionsURLKey[] = "UXApplicationLaunchOptionsURLKey";

#include "platform/ui/UXApplication.h"

// The system's share icon for a quick action.
inline constexpr auto UXApplicationShortcutIconTypeShare = static_cast<UXApplicationShortcutIcon::Type>(6);
