#pragma once

// Test face of the photo library (test targets only). Every call is a
// change of the library and is posted to its observers.

#include <optional>
#include <string>
#include <vector>

#include "platform/stores/photos/PXObject.h"

struct PXPhotoLibraryTesting {
    // Adds or replaces the asset of that UUID; a replacement whose image or
    // video is new says so with `contentChanged`.
    static void addAsset(const PXAssetProperties& properties, bool contentChanged = false);
    // Adds (or replaces) a collection holding the assets of those UUIDs, in that order; answers its local identifier.
    static std::string addCollection(const std::string& uuid, PXAssetCollectionType type, int64_t subtype,
                                     const std::string& title, const std::vector<std::string>& assetUUIDs = {},
                                     std::optional<std::string> subtitle = std::nullopt);
    // Adds (or replaces) a memory: a collection of type 4 with its score, date, states and key photo.
    static std::string addMemory(const std::string& uuid, const std::string& title, const std::vector<std::string>& assetUUIDs,
                                 const PXMemoryProperties& memory, std::optional<std::string> subtitle = std::nullopt);
    static void setCollectionAssets(const std::string& localIdentifier, const std::vector<std::string>& assetUUIDs);
    static void removeCollection(const std::string& localIdentifier);
    static void removeAsset(const std::string& uuid);
    // A change the library reports without incremental details (everything may have changed).
    static void postWholesaleChange();
};
