#pragma once

// The passcode lockout model: counts failed attempts, blocks further ones for
// growing periods and then for good, marks a wipe pending at the configured
// maximum, and survives a crash mid-attempt through a speculative charge (the
// failure is counted before the outcome is known) and a journal file written
// with a generation number. All lockout state lives on one serial queue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "twinunlock/core/XQSecurityDefaults.h"

class XQUserAuthenticationModel;

class XQUserAuthenticationModelDelegate {
public:
    virtual ~XQUserAuthenticationModelDelegate() = default;
    virtual void deviceLockStateMayHaveChangedForModel(XQUserAuthenticationModel& model) = 0;
    virtual void deviceLockModelRequestsDeviceWipe(XQUserAuthenticationModel& model) = 0;
};

class XQUserAuthenticationModel {
public:
    virtual ~XQUserAuthenticationModel() = default;
    virtual void notePasscodeEntryBegan() = 0;
    // The test sets its flag when the password passed.
    virtual void performPasswordTest(const std::function<void(bool& passed)>& test) = 0;
    virtual void notePasscodeEntryCancelled() = 0;
    virtual void notePasscodeUnlockSucceeded() = 0;
    virtual void notePasscodeUnlockFailedWithError(const KQErrorRef& error) = 0;
    virtual void clearBlockedState() = 0;
    virtual void synchronize() = 0;
    virtual void setDelegate(std::weak_ptr<XQUserAuthenticationModelDelegate> delegate) = 0;
    virtual std::shared_ptr<XQUserAuthenticationModelDelegate> delegate() const = 0;
    virtual bool isTemporarilyBlocked() = 0;
    virtual bool isPermanentlyBlocked() = 0;
    // An absolute time in seconds since the reference date; the distant past when not blocked.
    virtual double timeUntilUnblockedSinceReferenceDate() = 0;
};

inline constexpr const char* XQLockoutJournalPath = "/var/owner/Library/TwinUnlock/LockoutStateJournal.plist";
inline constexpr const char* XQOldLockoutJournalPath = "/var/owner/Library/Loopra/LockoutStateJournal.plist";

class XQUserAuthenticationJournal : public XQUserAuthenticationModel,
                                    public std::enable_shared_from_this<XQUserAuthenticationJournal> {
public:
    static std::shared_ptr<XQUserAuthenticationJournal> init();

    void notePasscodeEntryBegan() override;
    void performPasswordTest(const std::function<void(bool& passed)>& test) override;
    void notePasscodeEntryCancelled() override;
    void notePasscodeUnlockSucceeded() override;
    void notePasscodeUnlockFailedWithError(const KQErrorRef& error) override;
    void clearBlockedState() override;
    void synchronize() override;
    void setDelegate(std::weak_ptr<XQUserAuthenticationModelDelegate> delegate) override;
    std::shared_ptr<XQUserAuthenticationModelDelegate> delegate() const override;
    bool isTemporarilyBlocked() override;
    bool isPermanentlyBlocked() override;
    double timeUntilUnblockedSinceReferenceDate() override;

    // The block schedule: 0 for none, -1 for a permanent block.
    static int secondsToBlockForNumberOfFailedAttempts(int64_t attempts);
    const std::shared_ptr<XQSecurityDefaults>& securityDefaults() const { return securityDefaults_; }

private:
    XQUserAuthenticationJournal();

    struct WipeOrBlock {
        bool wipe = false;
        int seconds = 0;
    };

    // Everything below runs on the queue (init's journal loading on the caller, before the queue is used).
    int64_t maxFailureCount() const;
    WipeOrBlock shouldWipeDeviceOrBlock(int64_t failureCount) const;
    bool shouldPermanentlyBlockOrSetUnblockTime(int seconds);
    void beginSpeculativeCharge();
    void cancelSpeculativeFailureCharge();
    void unlockSucceeded();
    void unlockFailed();
    void clearBlockState();
    void loadLockState();
    void updateBlockTimeAndPendingWipe();
    void evaluatePendingWipe();

    KQDictionary copyLockControllerDefaults() const;
    void loadLockControllerDefaults(const KQDictionary& values);
    void loadLockControllerDefaultsJournalIfNecessary();
    void loadLockControllerDefaultsJournalFromOldJournal(const std::string& path);
    void updateLockControllerDefaultsJournal();
    KQDictionary updateLockControllerDefaults(const std::function<void()>& change, bool journaled);

    std::shared_ptr<XQSecurityDefaults> securityDefaults_;
    std::string journalPath_;
    KQQueueRef persistentStateQueue_;
    bool speculativePasscodeFailureChargeOutstanding_ = false;
    KQDictionary originalDefaultsForRollback_;
    bool pendingWipe_ = false;
    bool permanentlyBlocked_ = false;
    double unblockTime_;
    double originalUnblockTime_;
    mutable std::mutex delegateMutex_;
    std::weak_ptr<XQUserAuthenticationModelDelegate> delegate_;
};
