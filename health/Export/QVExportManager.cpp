/*
 * Provides the export object and the share-sheet item that carries a file URL with its subject. An
 * export run answers through a completion, and cleanup through its return value.
 */
#include "health/Export/QVExportManager.h"

#include "platform/dispatch/KQQueue.h"

std::shared_ptr<QVExportManager> QVExportManager::initWithProfile(const std::shared_ptr<QVProfile>& profile) {
    auto manager = std::shared_ptr<QVExportManager>(new QVExportManager());
    manager->profile_ = profile;
    return manager;
}

// The completion is moved into the block because it must outlive this call. It must not be empty,
// since calling an empty std::function throws.
void QVExportManager::createExportFileWithCompletion(Completion completion) {
    KQQueue::global()->async([completion = std::move(completion)] { completion(std::nullopt); });
}

// Clears the caller's error, if one was passed, so an old one is not mistaken for this call's.
bool QVExportManager::cleanupExportFilesWithError(KQErrorRef* error) {
    if (error) *error = nullptr;
    return true;
}

std::shared_ptr<QVExportSource> QVExportSource::initWithFileURLSubject(std::string fileURL, std::string subject) {
    auto source = std::shared_ptr<QVExportSource>(new QVExportSource());
    source->fileURL_ = std::move(fileURL);
    source->subject_ = std::move(subject);
    return source;
}

UXActivityItem QVExportSource::activityItem() const {
    UXActivityItem item;
    item.fileURL = fileURL_;
    item.subject = subject_;
    return item;
}
