#pragma once

// Names of the icon cache's files: salted SHA-1 hashes of their keys, so the
// file names do not show which apps the user has. The salt is random per
// device and kept in a file beside the icons; it is worked out once per process.

#include <string>

class ZEBIconCachePrivacyHelper {
public:
    // Before the first hash; later changes do not change a salt already made.
    static void setCachePath(const std::string& path);
    static std::string cachePath();
    // 40 lower-case hexadecimal digits.
    static std::string saltedHashForString(const std::string& text);
    static std::string _perDeviceSalt();
    static std::string _naiveHashForString(const std::string& text);
    // Where the salt lives: the cache folder joined with a hash of this class's
    // name and the device's unique identifier.
    static std::string _saltFilePath();
    // Test face: forgets the path and the salt, as a new process would.
    static void _forgetProcessStateForTesting();
};

// The icon cache of the settings lists: "<caches>/ZizaziIconCache/", made on
// first use, and the file of one key in it.
std::string ZEBIconCacheDirectory();
std::string ZEBIconCachePathForKey(const std::string& key);
