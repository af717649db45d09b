#pragma once

// The catalog last accepted for sending to the watch, kept in
// "Catalog.archive" under the watch pass framework's home directory, and the
// one question asked of it: is this catalog a new one?

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QKPass.h"

class QAFCompanionCatalogManager : public KQObject {
    KQ_CLASS(QAFCompanionCatalogManager, KQObject)

public:
    static constexpr const char* kMutexLabel = "com.orvane.veskaledgra.QAFCompanionAgent.QAFCompanionAgentCatalogManager";

    // Loads the archive; a missing, unreadable or corrupt one is no catalog.
    static std::shared_ptr<QAFCompanionCatalogManager> init();
    std::string archiveFileName() const;
    std::shared_ptr<QKCatalog> currentCatalog() const;
    // YES when `catalog` replaced the kept one (and the archive with it).
    bool needsUpdateForNewCatalog(const std::shared_ptr<QKCatalog>& catalog);

    // Only while initialising, before any other queue can see the manager.
    void setCurrentCatalog(std::shared_ptr<QKCatalog> catalog) { currentCatalog_ = std::move(catalog); }
    KQQueueRef mutex() const { return mutex_; }
    void setMutex(KQQueueRef mutex) { mutex_ = std::move(mutex); }

protected:
    QAFCompanionCatalogManager() = default;

private:
    std::shared_ptr<QKCatalog> currentCatalog_;
    // A serial queue: readers and the compare-and-replace never overlap.
    KQQueueRef mutex_;
};
