/*
 * Finds the data-collection folder, lists the regular files in it and checks that a given path
 * names something directly inside it, with the listing and the check both taking the folder from
 * the same resolver.
 */
#include "platform/stores/health/XJClinicalDataCollection.h"

#include <algorithm>
#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/stores/health/XJAuthorization.h"

std::string XJClinicalDataCollectionFolderPath() {
    const std::string path = KQRoot::resolve(XJClinicalDataCollectionFolder);
    // An older layout kept the folder in another folder of the library.
    return KQRoot::moveOlderLayoutOnce(
        path, {KQRoot::resolve("/var/owner/Library"), 2, [](const std::string& name) { return name == "ClinicalDataCollection"; }});
}

void XJFetchClinicalOptInDataCollectionFilePaths(const XJHealthRecordsStore& store,
                                                 std::function<void(std::vector<std::string>, KQErrorRef)> completion) {
    if (!completion) return;
    store.queue()->async([completion = std::move(completion)] {
        std::vector<std::string> paths;
        std::error_code failure;
        // The error_code overload turns a missing folder into an end iterator instead of an
        // exception, so the loop runs zero times and the completion gets an empty list.
        for (const auto& entry : std::filesystem::directory_iterator(XJClinicalDataCollectionFolderPath(), failure))
            if (entry.is_regular_file()) paths.push_back(entry.path().string());
        // Directory iteration has no specified order. The sort compares characters, so a10 comes
        // before a2.
        std::sort(paths.begin(), paths.end());
        completion(std::move(paths), nullptr);
    });
}

std::optional<std::string> XJConfinedClinicalDataCollectionFilePath(const std::string& path) {
    const std::filesystem::path given(path);
    // Compares the parent exactly: for sub/a.txt under the folder the parent ends in sub, so the
    // result is none.
    if (given.parent_path() != std::filesystem::path(XJClinicalDataCollectionFolderPath())) return std::nullopt;
    return KQRoot::joinConfined(XJClinicalDataCollectionFolderPath(), given.filename().string());
}
