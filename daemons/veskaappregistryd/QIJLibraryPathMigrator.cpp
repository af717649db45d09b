/*
 * Moves one folder tree to a new path through a file manager that reports back to this object.
 * migrate starts the move; if the manager reports that the target exists, the delegate method
 * deletes the target and lets the move go on. The object is the manager's delegate only while
 * migrate runs.
 */
#include "daemons/veskaappregistryd/QIJLibraryPathMigrator.h"

#include "daemons/veskaappregistryd/QIJLog.h"

KQ_REGISTER_CLASS(QIJLibraryPathMigrator)

namespace {
// A null error matches no code, so callers need no check of their own.
bool isFileError(const KQErrorRef& error, int64_t code) {
    return error && error->domain() == KQBaseErrorDomain && error->code() == code;
}
}  // namespace

std::shared_ptr<QIJLibraryPathMigrator> QIJLibraryPathMigrator::initWithSourceURLDestinationURL(std::string source,
                                                                                              std::string destination) {
    auto migrator = std::shared_ptr<QIJLibraryPathMigrator>(new QIJLibraryPathMigrator());
    migrator->sourceURL_ = std::move(source);
    migrator->destinationURL_ = std::move(destination);
    return migrator;
}

void QIJLibraryPathMigrator::migrate() {
    auto manager = KQFileManager::init();
    manager->setDelegate(std::dynamic_pointer_cast<KQFileManagerDelegate>(shared_from_this()));
    // The destination's parent is the pairing data store, which may not exist yet.
    const auto slash = destinationURL_.find_last_of('/');
    // The parent is made only when there is something to move, so a run without an old folder
    // creates nothing. For "/a/b/Reg" the last slash is at 4 and "/a/b" is created; a slash at 0
    // means the parent is the root.
    if (slash != std::string::npos && slash > 0 && manager->fileExistsAtPath(sourceURL_))
        manager->createDirectoryAtPath(destinationURL_.substr(0, slash), true, {});
    KQErrorRef error;
    if (manager->moveItemAtPath(sourceURL_, destinationURL_, &error)) {
        KQLogDefault(QIJWorkspaceLog(), "Migrated store from %@ to %@", sourceURL_, destinationURL_);
    } else if (error && error->domain() == KQBaseErrorDomain) {
        // A missing source is the ordinary outcome once an earlier run has moved the folder, so it
        // is not logged as an error.
        if (error->code() == KQFileWriteFileExistsError)
            KQLogDefault(QIJWorkspaceLog(), "Migration failed because file already exists.");
        else if (error->code() == KQFileNoSuchFileError)
            KQLogDefault(QIJWorkspaceLog(), "No file to migrate.");
        else
            KQLogError(QIJWorkspaceLog(), "Error migrating from %@ to %@: %@", sourceURL_, destinationURL_,
                       error->description());
    }
    manager->setDelegate({});
}

bool QIJLibraryPathMigrator::fileManagerShouldProceedAfterErrorMovingItem(KQFileManager& manager,
                                                                          const KQErrorRef& error,
                                                                          const std::string& source,
                                                                          const std::string& destination) {
    if (!isFileError(error, KQFileWriteFileExistsError)) return false;
    // The source is checked before anything is deleted: clearing the destination with nothing to
    // put there would lose the only copy.
    if (!manager.fileExistsAtPath(source)) return false;
    KQErrorRef removeError;
    if (manager.removeItemAtPath(destination, &removeError)) return true;
    KQLogError(QIJWorkspaceLog(), "Error removing item at %@ trying to move item from %@: %@", destination, source,
               removeError ? removeError->description() : std::string());
    return false;
}
