/*
 * Holds one in-memory dictionary behind a lock and mirrors it to a property list file. Reads
 * replace the whole dictionary, while the setters and the remover touch memory alone, so a change
 * that must outlive the process needs a writeToDisk call after it. File access stays outside the
 * lock, which covers just the swap, the lookup or the serialising.
 */
#include "photos-sync/legacy/ZIVASyncState.h"

#include "photos-sync/support/ZIVALogging.h"
#include "photos-sync/support/ZIVAPairingListener.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(ZIVASyncState)

std::shared_ptr<ZIVASyncState> ZIVASyncState::sharedState() {
    return KQShared<ZIVASyncState>::get([] {
        auto state = std::shared_ptr<ZIVASyncState>(new ZIVASyncState());
        // Observing starts before the first read, so a directory change that falls between the two
        // still leads to a reread.
        state->_token = KQNotificationCenter::defaultCenter().addObserver<ZIVASyncState>(
            state, ZIVASyncCacheDirectoryChangedNotification, nullptr, nullptr,
            [](ZIVASyncState& self, const KQNotification& n) { self._pathChanged(n); });
        state->readFromDisk();
        return state;
    });
}

ZIVASyncState::~ZIVASyncState() { KQNotificationCenter::defaultCenter().removeObserver(_token); }

std::string ZIVASyncState::description() const {
    std::lock_guard lock(_lock);
    return KQValue(_dict).description();
}

void ZIVASyncState::_pathChanged(const KQNotification&) { readFromDisk(); }

std::string ZIVASyncState::_path() const { return ZIVASyncCacheDirectory() + "/state"; }

void ZIVASyncState::readFromDisk() {
    const std::string path = _path();
    // Starts empty, so a missing or unreadable file clears the values of the previous directory
    // instead of carrying them into the new one.
    KQDictionary content;
    auto data = KQFileManager::defaultManager()->contentsAtPath(path);
    if (data) {
        KQErrorRef error;
        KQValue value = KQPlist::valueFromData(*data, &error);
        if (error) KQLogError(veskaphotos_log_sync(), "Error reading %@", error);
        // Another top level than a dictionary is as unreadable as a broken file.
        if (value.isDictionary()) content = value.dictionaryValue();
    }
    std::lock_guard lock(_lock);
    _dict = content;
}

void ZIVASyncState::writeToDisk() {
    std::optional<KQData> data;
    KQErrorRef error;
    {
        // The bytes are a snapshot taken under the lock; the slower disk write below then blocks
        // no reader or setter.
        std::lock_guard lock(_lock);
        data = KQPlist::dataFromValue(KQValue(_dict), KQPlistFormat::Binary, &error);
    }
    const std::string path = _path();
    if (!data) {
        KQLogError(veskaphotos_log_sync(), "Error serializing: %@", error);
        return;
    }
    if (!KQFileManager::defaultManager()->writeData(*data, path, KQDataWritingAtomic, &error))
        KQLogError(veskaphotos_log_sync(), "Error writing to %@: %@", path, error);
}

KQValue ZIVASyncState::objectForKey(const std::string& key) const {
    std::lock_guard lock(_lock);
    return _dict.get(key);
}

void ZIVASyncState::setObjectForKey(const KQValue& value, const std::string& key) {
    std::lock_guard lock(_lock);
    _dict.set(key, value);
}

void ZIVASyncState::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(_lock);
    _dict.remove(key);
}
