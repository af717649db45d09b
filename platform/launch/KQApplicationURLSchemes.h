#pragma once

// The key of an application bundle's description that lists the URL schemes
// it opens (an array of strings). The launcher's openURL looks it up in the
// root's installed-applications list ("/etc/installed-applications.plist")
// when no application known to the process claims the scheme.

inline constexpr const char KQApplicationURLSchemesKey[] = "KQURLSchemes";
