#include "pass-agent/stores/QAFCompanionCatalogManager.h"

#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"

std::shared_ptr<QAFCompanionCatalogManager> QAFCompanionCatalogManager::init() {
    auto manager = std::shared_ptr<QAFCompanionCatalogManager>(new QAFCompanionCatalogManager());
    manager->setMutex(KQQueue::serial(kMutexLabel));
    if (auto data = KQFileManager::defaultManager()->contentsAtPath(manager->archiveFileName()))
        manager->setCurrentCatalog(QAFSecureUnarchiveObject<QKCatalog>(*data));
    return manager;
}

std::string QAFCompanionCatalogManager::archiveFileName() const { return QAFHomeDirectoryPath() + "/Catalog.archive"; }

std::shared_ptr<QKCatalog> QAFCompanionCatalogManager::currentCatalog() const {
    std::shared_ptr<QKCatalog> catalog;
    mutex_->sync([&] { catalog = currentCatalog_; });
    return catalog;
}

bool QAFCompanionCatalogManager::needsUpdateForNewCatalog(const std::shared_ptr<QKCatalog>& catalog) {
    bool replaced = false;
    mutex_->sync([&] {
        if (!currentCatalog_ && !catalog) return;
        if (currentCatalog_ && catalog && currentCatalog_->isEqual(*catalog)) return;
        currentCatalog_ = catalog;
        replaced = true;
        auto fm = KQFileManager::defaultManager();
        const std::string path = archiveFileName();
        if (!catalog) {
            fm->removeItemAtPath(path);
            return;
        }
        QAFNotice(QAFLogGeneral(), "Writing out new Catalog.archive to: %@", path);
        // writeData goes through a temporary file that then replaces the archive.
        if (auto data = QAFSecureArchiveObject(catalog)) fm->writeData(*data, path, KQDataWritingAtomic);
    });
    return replaced;
}
