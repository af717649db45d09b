#include "settings-panes/VeskaBackupUsage/JXUsageStorageReporter.h"

#include <algorithm>

#include "platform/log/KQLog.h"
#include "settings-panes/VeskaBackupUsage/JXUsageDetailController.h"

KQ_REGISTER_CLASS(JXUsageStorageReporter)

namespace {

constexpr const char kBackupKey[] = "veskaBackup";
constexpr uint64_t kSizeOfAnEmptyBackup = 1024;

}  // namespace

JXBackupRef XTUsageBundleCategoryVeskaBackup(const std::shared_ptr<XTUsageBundleCategory>& category) {
    return category ? category->associatedValueForKey(kBackupKey).objectAs<JXBackup>() : nullptr;
}

void XTUsageBundleCategorySetVeskaBackup(const std::shared_ptr<XTUsageBundleCategory>& category, JXBackupRef backup) {
    if (category) category->setAssociatedValueForKey(backup ? KQValue(backup) : KQValue(), kBackupKey);
}

std::shared_ptr<JXUsageStorageReporter> JXUsageStorageReporter::init() {
    auto reporter = std::shared_ptr<JXUsageStorageReporter>(new JXUsageStorageReporter());
    reporter->backupQueue_ = KQQueue::serial("com.orvane.veskabackup.zizaziUsage", KQQueueAttributes::autoreleasing());
    reporter->backupManager_ = JXManager::initWithQueue(reporter->backupQueue_);
    std::weak_ptr<JXUsageStorageReporter> weak = reporter;
    reporter->backupQueue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->allBackups_.clear();
        self->backupManager_->listBackupsWithSynchronousCompletionHandler([&](const std::vector<JXBackupRef>& backups, KQErrorRef) {
            for (const auto& backup : backups)
                if (backup && backup->uuid) self->allBackups_[backup->uuid->UUIDString()] = backup;
        });
    });
    return reporter;
}

void JXUsageStorageReporter::populateUsageBundleApps() {
    auto app = XTUsageBundleApp::usageBundleAppWithBundleIdentifierName("com.orvane.Zizazi", "");
    cachedCategorySizes_.clear();
    std::vector<std::shared_ptr<XTUsageBundleCategory>> categories;
    uint64_t total = 0;
    backupQueue_->sync([&] {
        for (const auto& [uuid, backup] : allBackups_) {
            auto category = XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp(backup->name, uuid, app);
            categories.push_back(category);
            XTUsageBundleCategorySetVeskaBackup(category, backup);
            const uint64_t size = backup->sizeInBytes == 0 ? kSizeOfAnEmptyBackup : backup->sizeInBytes;
            cachedCategorySizes_[uuid] = size;
            total += size;
        }
    });
    // By the raw sizes, so empty backups come after every real one.
    std::stable_sort(categories.begin(), categories.end(), [](const auto& a, const auto& b) {
        return XTUsageBundleCategoryVeskaBackup(a)->sizeInBytes > XTUsageBundleCategoryVeskaBackup(b)->sizeInBytes;
    });
    app->totalSize = static_cast<float>(total);
    app->categories = std::move(categories);
    cachedBundleApps_ = {app};
    populated_ = true;
}

std::vector<std::shared_ptr<XTUsageBundleApp>> JXUsageStorageReporter::usageBundleApps() {
    if (!populated_) populateUsageBundleApps();
    return cachedBundleApps_;
}

const KQClass* JXUsageStorageReporter::usageDetailControllerClassForUsageBundleApp(const std::shared_ptr<XTUsageBundleApp>&) {
    return JXUsageDetailController::kqClass();
}

bool JXUsageStorageReporter::deleteDataForCategoryWithError(const std::shared_ptr<XTUsageBundleCategory>& category,
                                                            KQErrorRef* error) {
    auto keep = category;  // the caller's reference may be the app's own entry, which the deletion removes
    auto uuid = keep ? KQUUID::initWithUUIDString(keep->identifier) : std::nullopt;
    if (!uuid) return false;
    const std::string key = uuid->UUIDString();
    KQErrorRef failure;
    backupQueue_->sync([&] {
        auto found = allBackups_.find(key);
        failure = backupManager_->deleteBackup(found == allBackups_.end() ? nullptr : found->second);
        if (failure) return;
        allBackups_.erase(key);
        if (auto app = keep->usageBundleApp()) {
            std::erase(app->categories, keep);
            // The total and the cache lose the backup too, so the sizes shown stay right.
            if (auto cached = cachedCategorySizes_.find(key); cached != cachedCategorySizes_.end()) {
                app->totalSize = std::max(0.0, app->totalSize - static_cast<double>(cached->second));
                cachedCategorySizes_.erase(cached);
            }
        }
    });
    if (failure)
        KQLogError(KQLogCreate("com.orvane.veskabackup", "usage"), "Deleting backup %{public}@ failed: %@", key,
                   failure->description());
    if (error) *error = failure;
    return failure == nullptr;
}

double JXUsageStorageReporter::sizeForCategory(const std::shared_ptr<XTUsageBundleCategory>& category) {
    auto found = category ? cachedCategorySizes_.find(category->identifier) : cachedCategorySizes_.end();
    return found == cachedCategorySizes_.end() ? 0.0 : static_cast<float>(found->second);
}
