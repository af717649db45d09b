#pragma once

// What the coordinator knows of one watch's sync: whether its initial sync
// completed, and the switch index and migration index of its last
// completed sync. Archivable; archives also decode it under the older
// class name "XTDDeviceSyncState".
//
// hasCompletedInitialSync and hasCompletedSync are both "initialSyncState
// is 3": the coordinator records every completed sync of a watch as the
// entry's complete state, and detects a later reunion or migration need
// itself from switch and migration indices.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

enum class XTYInitialSyncState : uint64_t { Complete = 3, NotComplete = 4 };

class XTYDeviceSyncStateEntry : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTYDeviceSyncStateEntry, KQObject)

public:
    // Not complete, indices 0, no pairing identifier.
    static std::shared_ptr<XTYDeviceSyncStateEntry> init();
    // Indices 0.
    static std::shared_ptr<XTYDeviceSyncStateEntry> initWithPairingIDSyncState(std::optional<KQUUID> pairingID,
                                                                               XTYInitialSyncState state);
    static std::shared_ptr<XTYDeviceSyncStateEntry> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::optional<KQUUID>& pairingID() const { return pairingID_; }
    void setPairingID(std::optional<KQUUID> v) { pairingID_ = v; }
    XTYInitialSyncState initialSyncState() const { return state_; }
    void setInitialSyncState(XTYInitialSyncState v) { state_ = v; }
    int64_t syncSwitchIndex() const { return syncSwitchIndex_; }
    void setSyncSwitchIndex(int64_t v) { syncSwitchIndex_ = v; }
    int64_t migrationIndex() const { return migrationIndex_; }
    void setMigrationIndex(int64_t v) { migrationIndex_ = v; }

    bool hasCompletedInitialSync() const { return state_ == XTYInitialSyncState::Complete; }
    bool hasCompletedSync() const { return hasCompletedInitialSync(); }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    XTYDeviceSyncStateEntry() = default;

private:
    std::optional<KQUUID> pairingID_;
    XTYInitialSyncState state_ = XTYInitialSyncState::NotComplete;
    int64_t syncSwitchIndex_ = 0;
    int64_t migrationIndex_ = 0;
};

// The older archived class name of XTYDeviceSyncStateEntry.
inline constexpr const char XTYLegacyDeviceSyncStateClassName[] = "XTDDeviceSyncState";
