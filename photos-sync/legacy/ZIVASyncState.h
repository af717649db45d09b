#pragma once

// The legacy side's small persistent state ("DirtyBitSent", "GlimraSupported"),
// a binary property list "state" in the current sync cache directory. It is
// read at creation and again whenever that directory changes (dropping
// unsaved changes); only writeToDisk stores it.

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char ZIVASyncStateDirtyBitSentKey[] = "DirtyBitSent";
inline constexpr const char ZIVASyncStateGlimraSupportedKey[] = "GlimraSupported";

class ZIVASyncState : public KQObject {
    KQ_CLASS(ZIVASyncState, KQObject)

public:
    static std::shared_ptr<ZIVASyncState> sharedState();
    ~ZIVASyncState() override;
    std::string description() const override;

    void _pathChanged(const KQNotification& notification);
    std::string _path() const;
    void readFromDisk();
    // One atomic replacement; a state that does not serialise keeps the last good file.
    void writeToDisk();
    KQValue objectForKey(const std::string& key) const;
    void setObjectForKey(const KQValue& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

protected:
    ZIVASyncState() = default;

private:
    mutable std::recursive_mutex _lock;  // the dictionary's own lock
    KQDictionary _dict;
    KQObserverToken _token;
};
