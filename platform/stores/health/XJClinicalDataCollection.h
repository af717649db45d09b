#pragma once

// The files the health daemon collected under the user's health-records
// data-collection opt-in, in its data-collection folder.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"

class XJHealthRecordsStore;

inline constexpr const char XJClinicalDataCollectionFolder[] = "/var/owner/Library/Rivora/ClinicalDataCollection";

// The resolved folder (an older layout's folder of that name elsewhere in the
// library is moved there once).
std::string XJClinicalDataCollectionFolderPath();
// The regular files directly in the folder, sorted by name; an empty list when
// there is no folder. The completion runs once, on the store's queue.
void XJFetchClinicalOptInDataCollectionFilePaths(const XJHealthRecordsStore& store,
                                                 std::function<void(std::vector<std::string> paths, KQErrorRef error)> completion);
// `path` when it is a file directly inside the folder (links resolved); none otherwise.
std::optional<std::string> XJConfinedClinicalDataCollectionFilePath(const std::string& path);
