#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {

KQErrorRef copyError(const std::string& path, const std::string& why) {
    return KQError::make(KQBaseErrorDomain, KQFileReadCorruptFileError,
                         KQDictionary{{"KQFilePath", path}, {KQLocalizedDescriptionKey, why}});
}

std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Copies a flat pass bundle: its plain files within the bundle limits. A link
// that leads outside the bundle refuses the whole copy; other links and
// sub-folders are not part of the format and stay behind.
bool copyBundle(const std::string& source, const std::string& destination, KQErrorRef* error) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = copyError(source, "the source is not a pass bundle folder");
        return false;
    }
    const std::string root = realPath(source);
    if (DIR* dir = ::opendir(source.c_str())) {
        bool escapes = false;
        while (dirent* entry = ::readdir(dir)) {
            const std::string path = source + "/" + entry->d_name;
            struct stat link {};
            if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) continue;
            const std::string target = realPath(path);
            if (target.empty() || target.compare(0, root.size() + 1, root + "/") != 0) escapes = true;
        }
        ::closedir(dir);
        if (escapes) {
            *error = copyError(source, "the bundle links outside itself");
            return false;
        }
    }
    auto files = QKPassReadBundleFiles(source, error);
    if (!files) return false;
    auto fm = KQFileManager::defaultManager();
    if (!fm->createDirectoryAtPath(destination, false, {}, error)) return false;
    for (const auto& [name, bytes] : *files)
        if (!fm->writeData(bytes, destination + "/" + name, 0, error)) return false;
    return true;
}

}  // namespace

std::shared_ptr<QAWCompanionPaymentPassDatabase> QAWCompanionPaymentPassDatabase::initWithDevice(
    const std::shared_ptr<const VXDevice>& device) {
    auto db = std::shared_ptr<QAWCompanionPaymentPassDatabase>(new QAWCompanionPaymentPassDatabase());
    db->queue_ = KQQueue::serial(kQueueLabel);
    db->directory_ = QAFPaymentPassDirectoryPathForDevice(device);
    KQFileManager::defaultManager()->createDirectoryAtPath(db->directory_, true, {});
    return db;
}

std::shared_ptr<QAWCompanionPaymentPassDatabase> QAWCompanionPaymentPassDatabase::init() {
    return initWithDevice(QAFPairedOrPairingDevice());
}

void QAWCompanionPaymentPassDatabase::post(const char* name, const std::shared_ptr<QKPass>& pass) {
    auto self = std::static_pointer_cast<QAWCompanionPaymentPassDatabase>(shared_from_this());
    KQDictionary info;
    if (pass) info.set(QAWCompanionPaymentPassDatabasePassKey, KQValue(std::static_pointer_cast<KQObject>(pass)));
    KQQueue::main()->async([self, name, info] {
        KQNotificationCenter::defaultCenter().postNotificationName(name, self.get(), info);
    });
}

void QAWCompanionPaymentPassDatabase::_postPaymentPassDatabaseChanged() {
    post(QAWCompanionPaymentPassDatabaseChangedNotification, nullptr);
}

std::shared_ptr<QKPaymentPass> QAWCompanionPaymentPassDatabase::_paymentPassFromURL(const KQURL& url) {
    KQErrorRef error;
    auto pass = QKPassReadBundle(url.path(), &error);
    if (!pass) {
        QAFError(QAFLogPayment(), "Could not initialize pass at URL %@ error %@", url.path(),
                 error ? error->description() : std::string());
        return nullptr;
    }
    auto payment = kq::as<QKPaymentPass>(pass);
    if (!payment) {
        QAFError(QAFLogPayment(), "Pass at URL %@ was not a payment pass", url.path());
        return nullptr;
    }
    payment->setPreferredImageScale(QAFTrovikScreenScale());
    payment->setPreferredImageSuffix(QAFWatchSpecificAssetSuffix);
    payment->flushLoadedImageSets();
    payment->imageSetLoadedIfNeeded(QKImageSetTypeNotification);
    return payment;
}

std::shared_ptr<QKPaymentPass> QAWCompanionPaymentPassDatabase::_paymentPassWithUniqueID(const std::string& uniqueID) {
    // This database's own folder, so one made for another watch reads its own cards.
    auto path = QKPassBundlePathInFolder(directory_, uniqueID);
    if (!path) return nullptr;
    return _paymentPassFromURL(KQURL::fileURLWithPath(*path));
}

bool QAWCompanionPaymentPassDatabase::_savePaymentLockedPassAtURLWithUniqueID(const KQURL& url,
                                                                              const std::string& uniqueID) {
    KQErrorRef error;
    auto destination = QKPassBundlePathInFolder(directory_, uniqueID, &error);
    if (!destination) {
        QAFError(QAFLogPayment(), "Failed to write pass with unique ID %@ from %@ to %@ (%@)", uniqueID, url.path(),
                 directory_, error ? error->description() : std::string());
        return false;
    }
    auto fm = KQFileManager::defaultManager();
    fm->createDirectoryAtPath(directory_, true, {});
    const std::string backup = QKCacheItemPathWithExtension(QKRawPassExtension);
    const bool backedUp = fm->moveItemAtPath(*destination, backup);
    fm->removeItemAtPath(*destination);
    if (!copyBundle(url.path(), *destination, &error)) {
        QAFError(QAFLogPayment(), "Failed to write pass with unique ID %@ from %@ to %@ (%@)", uniqueID, url.path(),
                 *destination, error ? error->description() : std::string());
        fm->removeItemAtPath(*destination);
        if (backedUp) {
            const bool restored = fm->moveItemAtPath(backup, *destination);
            QAFNotice(QAFLogPayment(), "Restored previous version of pass with unique ID %@ to %@ success %d", uniqueID,
                      *destination, restored);
        }
        return false;
    }
    // The earlier version is no longer needed once the new one is in place.
    if (backedUp) fm->removeItemAtPath(backup);
    if (auto pass = _paymentPassFromURL(url))
        post(backedUp ? QAWCompanionPaymentPassDatabasePassUpdatedNotification
                      : QAWCompanionPaymentPassDatabasePassAddedNotification,
             pass);
    _postPaymentPassDatabaseChanged();
    return true;
}

void QAWCompanionPaymentPassDatabase::savePaymentPassAtURLWithUniqueIDCompletion(const KQURL& url,
                                                                                 const std::string& uniqueID,
                                                                                 std::function<void(bool)> completion) {
    auto self = std::static_pointer_cast<QAWCompanionPaymentPassDatabase>(shared_from_this());
    queue_->async([self, url, uniqueID, completion = std::move(completion)] {
        const bool ok = self->_savePaymentLockedPassAtURLWithUniqueID(url, uniqueID);
        if (completion) KQQueue::main()->async([completion, ok] { completion(ok); });
    });
}

void QAWCompanionPaymentPassDatabase::savePaymentPassRequireExistingRequireNewerCompletion(
    const std::shared_ptr<QKPaymentPass>& pass, bool requireExisting, bool requireNewer,
    std::function<void(bool, bool)> completion) {
    auto self = std::static_pointer_cast<QAWCompanionPaymentPassDatabase>(shared_from_this());
    queue_->async([self, pass, requireExisting, requireNewer, completion = std::move(completion)] {
        // Every answer, the skip cases too, arrives on the main queue.
        auto complete = [&completion](bool success, bool didSave) {
            if (completion) KQQueue::main()->async([completion, success, didSave] { completion(success, didSave); });
        };
        if (!pass) return complete(false, false);
        const std::string uniqueID = !pass->uniqueID.empty()
                                         ? pass->uniqueID
                                         : QKGeneratePassUniqueID(pass->passTypeIdentifier, pass->serialNumber);
        auto existing = self->_paymentPassWithUniqueID(uniqueID);
        if (!existing && requireExisting) {
            QAFNotice(QAFLogPayment(), "No existing pass with unique ID %@; not saving updated pass", uniqueID);
            return complete(true, false);
        }
        if (existing) {
            const bool downloaded = pass->dataAccessor() && pass->dataAccessor()->remoteAssetsDownloaded();
            if (qafCompleteHash(*pass) == qafCompleteHash(*existing) && !downloaded) {
                QAFNotice(QAFLogPayment(),
                          "Manifest hash of new pass matches what's already on disk and does not have remote assets "
                          "downloaded; not saving again");
                return complete(true, false);
            }
            if (requireNewer && !(pass->sequenceCounter && existing->sequenceCounter &&
                                  *pass->sequenceCounter > *existing->sequenceCounter)) {
                QAFNotice(QAFLogPayment(), "New pass (%@) is not newer than what's already on disk (%@); not saving",
                          pass->description(), existing->description());
                return complete(true, false);
            }
        }
        auto accessor = kq::as<QKFileDataAccessor>(pass->dataAccessor());
        if (!accessor) {
            QAFError(QAFLogPayment(), "Pass data accessor %@ is not a file data accessor!",
                     pass->dataAccessor() ? pass->dataAccessor()->description() : std::string("(null)"));
            return complete(false, false);
        }
        const bool ok = self->_savePaymentLockedPassAtURLWithUniqueID(accessor->fileURL(), uniqueID);
        complete(ok, ok);
    });
}

void QAWCompanionPaymentPassDatabase::removePaymentPassWithUniqueIDCompletion(
    const std::string& uniqueID, std::function<void(bool, KQErrorRef)> completion) {
    auto self = std::static_pointer_cast<QAWCompanionPaymentPassDatabase>(shared_from_this());
    queue_->async([self, uniqueID, completion = std::move(completion)] {
        KQErrorRef error;
        bool ok = false;
        auto path = QKPassBundlePathInFolder(self->directory_, uniqueID, &error);
        if (path) {
            auto pass = self->_paymentPassFromURL(KQURL::fileURLWithPath(*path));
            auto fm = KQFileManager::defaultManager();
            ok = fm->fileExistsAtPath(*path) && fm->removeItemAtPath(*path, &error);
            if (!ok && !error) error = KQError::make(KQBaseErrorDomain, KQFileNoSuchFileError);
            if (ok) {
                QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore()->noteDeletionPendingForUniqueID(uniqueID);
                if (pass) self->post(QAWCompanionPaymentPassDatabasePassRemovedNotification, pass);
                self->_postPaymentPassDatabaseChanged();
            }
        }
        if (!ok)
            QAFError(QAFLogPayment(), "Unable to remove payment pass with unique ID = %@, path = %@, error = %@", uniqueID,
                     path.value_or(""), error ? error->description() : std::string());
        if (completion) KQQueue::main()->async([completion, ok, error] { completion(ok, error); });
    });
}

std::set<std::string> QAWCompanionPaymentPassDatabase::uniqueIDs() {
    std::set<std::string> ids;
    queue_->sync([&] {
        auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(directory_);
        if (!names) return;
        const std::string suffix = std::string(".") + QKRawPassExtension;
        for (const std::string& name : *names) {
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string base = name.substr(0, name.size() - suffix.size());
            if (base.find('.') != std::string::npos) continue;
            struct stat st {};
            if (::lstat((directory_ + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ids.insert(base);
        }
    });
    return ids;
}

std::shared_ptr<QKPaymentPass> QAWCompanionPaymentPassDatabase::paymentPassWithUniqueID(const std::string& uniqueID) {
    std::shared_ptr<QKPaymentPass> pass;
    queue_->sync([&] { pass = _paymentPassWithUniqueID(uniqueID); });
    return pass;
}
