/*
 * Creates, archives, compares and copies the record of one watch's sync state. The factories start
 * from init, which supplies the default field values, and then fill in what they were given. The
 * keys in encodeWithCoder and initWithCoder must stay the same in both, since existing archives
 * are read by them.
 */
#include "platform/kits/twinsync/XTYDeviceSyncStateEntry.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(XTYDeviceSyncStateEntry)

namespace {
// The constant exists for its initializer, which registers the older class name during static
// initialization, so that code running later can decode old archives without a setup call.
const bool kLegacyNameRegistered = [] {
    KQKeyedUnarchiver::setClassForClassName(XTYDeviceSyncStateEntry::kqClass(), XTYLegacyDeviceSyncStateClassName);
    return true;
}();
}  // namespace

std::shared_ptr<XTYDeviceSyncStateEntry> XTYDeviceSyncStateEntry::init() {
    return std::shared_ptr<XTYDeviceSyncStateEntry>(new XTYDeviceSyncStateEntry());
}

std::shared_ptr<XTYDeviceSyncStateEntry> XTYDeviceSyncStateEntry::initWithPairingIDSyncState(
    std::optional<KQUUID> pairingID, XTYInitialSyncState state) {
    auto e = init();
    e->pairingID_ = pairingID;
    e->state_ = state;
    return e;
}

std::shared_ptr<XTYDeviceSyncStateEntry> XTYDeviceSyncStateEntry::initWithCoder(KQCoder& coder) {
    auto e = init();
    KQValue pairing = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "pairingID");
    // A missing or differently typed identifier leaves the entry without one; decoding still
    // succeeds.
    if (pairing.isUUID()) e->pairingID_ = pairing.uuidValue();
    // Only the value 3 counts as complete. Any other number, such as 0 or 7, becomes NotComplete,
    // so an unexpected archived value never ends up in state_ and is never taken for a finished
    // sync.
    e->state_ = coder.decodeUInt64ForKey("initialSyncState") == static_cast<uint64_t>(XTYInitialSyncState::Complete)
                    ? XTYInitialSyncState::Complete
                    : XTYInitialSyncState::NotComplete;
    e->syncSwitchIndex_ = coder.decodeInt64ForKey("syncSwitchIndex");
    e->migrationIndex_ = coder.decodeInt64ForKey("migrationIndex");
    return e;
}

void XTYDeviceSyncStateEntry::encodeWithCoder(KQCoder& coder) const {
    // Without an identifier the key is left out, which initWithCoder reads back as no identifier.
    if (pairingID_) coder.encodeObjectForKey(*pairingID_, "pairingID");
    coder.encodeUInt64ForKey(static_cast<uint64_t>(state_), "initialSyncState");
    coder.encodeInt64ForKey(syncSwitchIndex_, "syncSwitchIndex");
    coder.encodeInt64ForKey(migrationIndex_, "migrationIndex");
}

std::string XTYDeviceSyncStateEntry::description() const {
    return KQFormat("<XTYDeviceSyncStateEntry pairingID=%@, initialSyncComplete=%s, syncSwitchIndex=%lld, "
                    "migrationIndex=%lld>",
                    pairingID_ ? pairingID_->UUIDString() : std::string("(null)"),
                    hasCompletedInitialSync() ? "YES" : "NO", static_cast<long long>(syncSwitchIndex_),
                    static_cast<long long>(migrationIndex_));
}

bool XTYDeviceSyncStateEntry::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const XTYDeviceSyncStateEntry*>(&other);
    return o && pairingID_ == o->pairingID_ && state_ == o->state_ && syncSwitchIndex_ == o->syncSwitchIndex_ &&
           migrationIndex_ == o->migrationIndex_;
}

std::shared_ptr<KQObject> XTYDeviceSyncStateEntry::copy() const {
    // Entries have setters, so the copy must be a separate object; changing one then leaves the
    // other as it was.
    auto e = init();
    *e = *this;
    return e;
}
