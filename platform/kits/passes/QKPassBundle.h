#pragma once

// Reading and writing pass bundles, and the unique IDs that name them.
// Bundles come from clients and the watch: the reader caps the manifest, each
// file, the total and the number of entries, opens every item without
// following a symbolic link, and skips what is not a plain file.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQError.h"
#include "platform/core/KQURL.h"

class QKPass;

struct QKPassBundleLimits {
    static constexpr size_t kMaxManifestBytes = 1u << 20;
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr size_t kMaxTotalBytes = 64u << 20;
    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxManifestDepth = 16;
};

// A unique ID (and a bundle's file name) is a path component: UTF-8 text,
// not empty, at most 255 bytes, no "/" or NUL, not "." or "..", no leading ".".
bool QKPassUniqueIDIsValid(std::string_view uniqueID);

// "<folder>/<uniqueID>.<QKRawPassExtension>" through the confined join;
// nullopt (and an error) for an invalid unique ID.
std::optional<std::string> QKPassBundlePathInFolder(const std::string& folder, std::string_view uniqueID,
                                                    KQErrorRef* error = nullptr);

// Reads the bundle's manifest into a pass (a QKPaymentPass for type 1) whose
// data accessor is a QKFileDataAccessor on the bundle. Nil with an error for
// a missing, linked, oversized or malformed bundle.
std::shared_ptr<QKPass> QKPassReadBundle(const std::string& bundlePath, KQErrorRef* error = nullptr);

// File name -> bytes of every plain file of the bundle, within the limits.
std::optional<std::map<std::string, KQData>> QKPassReadBundleFiles(const std::string& bundlePath,
                                                                   KQErrorRef* error = nullptr);

// Writes the pass as a bundle into `folder` (its manifest and the files its
// accessor has), replacing a bundle of the same ID. Answers the bundle path.
std::optional<std::string> QKPassWriteBundle(const QKPass& pass, const std::string& folder,
                                             KQErrorRef* error = nullptr);
