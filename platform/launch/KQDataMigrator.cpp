/*
 * Collects the bundle names in a folder, sorts them, then loads each bundle and runs its migrator.
 * Each name yields one result, holding either the migrator's answer or the error that kept it from
 * running, and a failure does not stop the loop.
 */
#include "platform/launch/KQDataMigrator.h"

#include <algorithm>
#include <filesystem>

#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"

namespace {
KQ_LOG_HANDLE(migrationLog, "com.kq.launch", "data-migration")
}  // namespace

std::vector<KQDataMigrationResult> KQRunDataMigratorsInFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code failure;
    // With an error code passed, a folder that cannot be opened gives an empty range instead of an
    // exception, and so an empty result list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
        const std::string name = entry.path().filename().string();
        // The suffix is 7 characters long, so an entry named just ".bundle" is left out.
        if (name.size() > 7 && name.ends_with(".bundle")) names.push_back(name);
    }
    // Directory iteration has no specified order. The comparison is by character, so "10.bundle"
    // runs before "2.bundle".
    std::sort(names.begin(), names.end());
    std::vector<KQDataMigrationResult> results;
    for (const auto& name : names) {
        KQDataMigrationResult result;
        result.bundleName = name;
        auto bundle = KQBundle::loadedBundleInFolder(folder, name, KQBundleKindDataMigrator, &result.error);
        auto object = bundle ? bundle->makePrincipalObject(&result.error) : nullptr;
        auto migrator = kq::as<KQDataMigrator>(object);
        if (!migrator) {
            // An error from loading or object creation is kept; this fills in the case of an
            // object that is no migrator. The log line below dereferences the error, so one must
            // be set by then.
            if (!result.error)
                result.error = KQError::make(KQBundleErrorDomain, KQBundleErrorUnknownClass,
                                             {{KQBundleClassErrorKey, "KQDataMigrator"}});
            KQLogError(migrationLog(), "Skipping migrator %{public}s: %@", name.c_str(), result.error->description());
            results.push_back(std::move(result));
            continue;
        }
        result.dataClassName = migrator->dataClassName();
        // A false answer is recorded as it is, and the next migrator still runs.
        result.migrated = migrator->performMigration();
        KQLogDefault(migrationLog(), "Migrator %{public}s (%{public}s) answered %d", name.c_str(),
                     result.dataClassName.c_str(), result.migrated ? 1 : 0);
        results.push_back(std::move(result));
    }
    return results;
}
