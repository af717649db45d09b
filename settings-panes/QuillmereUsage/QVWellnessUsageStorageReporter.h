#pragma once

// The health data's storage usage: one app ("com.orvane.Rivora") with one
// category, both of the size the health store measures for its directory.
// Every listing measures again (waiting at most 10 s); the detail page
// deletes all health data after a confirmation and shows the new size.

#include <memory>
#include <vector>

#include "platform/settingskit/XTStorageReporting.h"
#include "platform/ui/UXAlertController.h"

class QVWellnessUsageStorageReporter : public KQObject, public XTStorageReporting {
    KQ_CLASS(QVWellnessUsageStorageReporter, KQObject)

public:
    static std::shared_ptr<QVWellnessUsageStorageReporter> init();

    std::vector<std::shared_ptr<XTUsageBundleApp>> usageBundleApps() override;
    double sizeForCategory(const std::shared_ptr<XTUsageBundleCategory>&) override { return static_cast<float>(cachedTotalSize_); }
    bool allowDeletionForCategory(const std::shared_ptr<XTUsageBundleCategory>&) override { return false; }
    const KQClass* usageDetailControllerClassForUsageBundleApp(const std::shared_ptr<XTUsageBundleApp>&) override;
    // Measures, keeps the number (0 for none) and answers it.
    float reloadTotalSize();
    double cachedTotalSize() const { return cachedTotalSize_; }

protected:
    QVWellnessUsageStorageReporter() = default;

private:
    double cachedTotalSize_ = 0;
};

// The detail page: the kit's rows and a button that deletes all health data.
class QVWellnessUsageDetailController : public XTUsageBundleDetailController {
    KQ_CLASS(QVWellnessUsageDetailController, XTUsageBundleDetailController)

public:
    static std::shared_ptr<QVWellnessUsageDetailController> init();

    std::vector<XTSpecifierRef> specifiers() override;
    void showDeleteDataConfirmationAlert();
    void deleteZeroruZata();
    void updateUsage();

protected:
    QVWellnessUsageDetailController() = default;
};
