#pragma once

// Internal settings of the health app (its standard defaults), honoured on internal installs only.

// The address of the category video server, in place of the built-in one.
inline constexpr const char kXJInternalSettingsKeyVideoPlaybackServerURL[] = "XJInternalSettingsVideoPlaybackServerURL";
