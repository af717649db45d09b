#pragma once

// The watch pass library's bundle identifier (ours), which names its cache
// folder "/var/owner/Library/Caches/<identifier>".
inline constexpr const char* QAFPassLibraryBundleIdentifier = "com.orvane.VeskaPassLibrary";
inline constexpr const char* QAFPassLibraryCacheFolder = "/var/owner/Library/Caches/com.orvane.VeskaPassLibrary";
