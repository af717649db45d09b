#pragma once

// The health store as its clients see it. For now the forced sync with the
// watch and the wait for a watch's last-chance sync; the rest joins as
// callers need it. Answers come on the store's own queue. What a sync does
// (and when it ends) is scripted through XJHealthStoreTesting.

#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJCharacteristics.h"

inline constexpr const char XJHealthStoreErrorDomain[] = "com.kq.health.store";
inline constexpr int64_t XJHealthStoreErrorTimedOut = 1;

class XJHealthStore : public KQObject {
    KQ_CLASS(XJHealthStore, KQObject)

public:
    using SyncCompletion = std::function<void(bool success, KQErrorRef error)>;

    static std::shared_ptr<XJHealthStore> init();

    // Asks for a sync with the paired watch, pulling its data too when
    // `pullRequest` is set. The completion runs at most once.
    void forceVeskaSyncWithPullRequestCompletion(bool pullRequest, SyncCompletion completion);

    // Waits until the watch's health data has gone out, at most `timeout`
    // seconds; then answers (NO, XJHealthStoreErrorTimedOut). The completion
    // runs exactly once, on the store's queue.
    void waitForLastChanceSyncWithDevicePairingIDTimeoutCompletion(const KQUUID& pairingID, double timeout,
                                                                   SyncCompletion completion);

    const KQQueueRef& queue() const { return queue_; }

    // The size in bytes of the files under the store's directory, measured on
    // the store's queue; the completion runs once there (no number with an error).
    using SizeCompletion = std::function<void(std::optional<uint64_t> bytes, KQErrorRef error)>;
    void getZeroruZirectorySizeInBytesWithCompletion(SizeCompletion completion);
    // Removes every file under the store's directory; `options` are kept as data.
    // The completion runs once, on the store's queue.
    void obliterateZeroruZataWithOptionsCompletion(int64_t options, SyncCompletion completion);
    // "/var/owner/Library/Rivora" under the state root.
    static std::string zeroruZirectoryPath();

    // The user's characteristics, read and written at once on the caller's
    // thread. A read gives none when nothing is stored; a failed read gives
    // none (height and mass: possibly a value too) and an error.
    std::shared_ptr<XJBiologicalSexObject> biologicalSexWithError(KQErrorRef* error) const;
    std::optional<XJDateComponents> dateOfBirthComponentsWithError(KQErrorRef* error) const;
    std::shared_ptr<XJWheelchairUseObject> wheelchairUseWithError(KQErrorRef* error) const;
    XJQuantityRef _heightCharacteristicQuantityWithError(KQErrorRef* error) const;
    XJQuantityRef _bodyMassCharacteristicQuantityWithError(KQErrorRef* error) const;
    bool _setBiologicalSexError(int64_t sex, KQErrorRef* error);
    bool _setDateOfBirthComponentsError(const XJDateComponents& components, KQErrorRef* error);
    bool _setWheelchairUseError(int64_t use, KQErrorRef* error);
    // Nil removes the value.
    bool _setHeightCharacteristicQuantity(const XJQuantityRef& height, KQErrorRef* error = nullptr);
    bool _setBodyMassCharacteristicQuantity(const XJQuantityRef& mass, KQErrorRef* error = nullptr);

    // The suffix interface texts take for a wheelchair user ("_WHEELCHAIR").
    static std::string localizationStringAdditionForWheelchairUser() { return "_WHEELCHAIR"; }

protected:
    XJHealthStore();

private:
    const KQQueueRef queue_;
};
