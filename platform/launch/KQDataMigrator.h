#pragma once

// The data-migration host's plug-in side: after an update the host loads the
// migrator bundles (kind KQBundleKindDataMigrator) of its folder in name
// order, makes each principal class, a KQDataMigrator, and asks it for its
// data-class name and to perform its migration.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

inline constexpr const char KQBundleKindDataMigrator[] = "data-migrator";
// Where the host finds the migrator bundles (under the root).
inline constexpr const char KQDataMigratorsFolder[] = "/System/Share/DataMigrators";

class KQDataMigrator : public KQObject {
    KQ_CLASS(KQDataMigrator, KQObject)

public:
    virtual std::string dataClassName() const = 0;
    // YES when the data class is where it should be afterwards.
    virtual bool performMigration() = 0;

protected:
    KQDataMigrator() = default;
};

struct KQDataMigrationResult {
    std::string bundleName;
    std::string dataClassName;  // empty when the bundle did not load
    bool migrated = false;
    KQErrorRef error;  // why a bundle did not run
};

// Runs every migrator bundle in `folder` (an absolute, resolved path), in
// name order; a bundle that does not load or whose principal class is no
// migrator is reported with its error and the others still run.
std::vector<KQDataMigrationResult> KQRunDataMigratorsInFolder(const std::string& folder);
