#pragma once
// Where the internal user study keeps its resources: a bundle present only on
// internal installs, with a detail file naming the scan video's path.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/fs/KQBundle.h"

inline constexpr const char ZEBInternalUserStudyBundlePath[] = "/OrvaneInternal/Library/Bundles/Sparwell.bundle";

class ZEBInternalUserStudyAssetManager {
public:
    // Opened anew on every call; nil when the folder does not exist.
    static std::shared_ptr<KQBundle> detailBundle();
    // The "SparwellDetail" plist's dictionary; none without the bundle or the file.
    static std::optional<KQDictionary> sparwellDetailInfo();
    static std::optional<std::string> path();
    // "file://" + path; none without a path.
    static std::optional<std::string> filePath();
};
