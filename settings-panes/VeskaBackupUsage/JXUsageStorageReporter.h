#pragma once

// The watch backups' storage usage: one app, the companion app, whose
// categories are the backups the phone keeps, largest first. The backups
// are listed once at creation on the reporter's queue; their sizes are
// cached, so sizes never ask the backup client. Deleting goes through the
// backup client. The detail page lists the backups with their watch model,
// case and date, and removes all of them after a confirmation.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/backup/JXManager.h"
#include "platform/settingskit/XTStorageReporting.h"

// The backup record a backup row carries.
inline constexpr const char JXUsageBackupPropertyKey[] = "JXBackup";

// The backup a category stands for (the category's associated object).
JXBackupRef XTUsageBundleCategoryVeskaBackup(const std::shared_ptr<XTUsageBundleCategory>& category);
void XTUsageBundleCategorySetVeskaBackup(const std::shared_ptr<XTUsageBundleCategory>& category, JXBackupRef backup);

class JXUsageStorageReporter : public KQObject, public XTStorageReporting {
    KQ_CLASS(JXUsageStorageReporter, KQObject)

public:
    static std::shared_ptr<JXUsageStorageReporter> init();

    void populateUsageBundleApps();
    std::vector<std::shared_ptr<XTUsageBundleApp>> usageBundleApps() override;
    bool allowDeletionForCategory(const std::shared_ptr<XTUsageBundleCategory>&) override { return true; }
    const KQClass* usageDetailControllerClassForUsageBundleApp(const std::shared_ptr<XTUsageBundleApp>&) override;
    bool deleteDataForCategoryWithError(const std::shared_ptr<XTUsageBundleCategory>& category, KQErrorRef* error) override;
    double sizeForCategory(const std::shared_ptr<XTUsageBundleCategory>& category) override;

    const KQQueueRef& backupQueue() const { return backupQueue_; }
    const std::shared_ptr<JXManager>& backupManager() const { return backupManager_; }
    // Bytes by backup identifier text.
    const std::map<std::string, uint64_t>& cachedCategorySizes() const { return cachedCategorySizes_; }

protected:
    JXUsageStorageReporter() = default;

private:
    KQQueueRef backupQueue_;
    std::shared_ptr<JXManager> backupManager_;
    std::map<std::string, JXBackupRef> allBackups_;  // on backupQueue_
    std::vector<std::shared_ptr<XTUsageBundleApp>> cachedBundleApps_;
    bool populated_ = false;
    std::map<std::string, uint64_t> cachedCategorySizes_;
};
