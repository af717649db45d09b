/*
 * Charges a failed passcode attempt before the passcode is tested, so that an interrupted attempt
 * still counts, and takes the charge back if entry is cancelled or the test passes. After init's
 * first load, changes to the lock state run on one serial queue, which the public methods enter
 * with sync or async. The defaults hold the count and flags, and a journal file holds a copy
 * ranked by a generation number, which decides at start whether the file replaces the defaults. An
 * entry must begin with notePasscodeEntryBegan and end in success, failure or cancellation, since
 * one charge at most is outstanding.
 */
#include "twinunlock/core/XQUserAuthenticationJournal.h"

#include <execinfo.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/core/KQDate.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// The values the journal writes and restores, all numbers.
const char* const kJournaledKeys[] = {XQDefaultKeyBlockedForPasscode, XQDefaultKeyNumberOfFailedPasscodeAttempts,
                                      XQDefaultKeyDeviceLockPendingWipe, XQDefaultKeyDeviceLockBlockStateGeneration};

// Applies only when no configured maximum exists and the erase setting is on; see maxFailureCount.
constexpr int64_t kEraseMaximum = 10;
// A marker, not a duration: it must be tested before any arithmetic on the seconds.
constexpr int kPermanentBlock = -1;

double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }
// Stands for "no block" in the unblock time, since now() is always later than it.
double distantPast() { return KQDate::distantPast().timeIntervalSinceReferenceDate(); }

const char* typeName(const KQValue& v) {
    if (v.isNumber()) return "number";
    if (v.isString()) return "string";
    if (v.isData()) return "data";
    if (v.isDate()) return "date";
    if (v.isArray()) return "array";
    if (v.isDictionary()) return "dictionary";
    return "other";
}

// Gives raw frame addresses separated by spaces, without symbol names. Frame 0 is this function
// itself and is skipped, so at most 31 addresses appear.
std::string callStack() {
    void* frames[32];
    int count = ::backtrace(frames, 32);
    std::string text;
    char buffer[24];
    for (int i = 1; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%p", text.empty() ? "" : " ", frames[i]);
        text += buffer;
    }
    return text;
}

}  // namespace

XQUserAuthenticationJournal::XQUserAuthenticationJournal()
    : securityDefaults_(XQSecurityDefaults::init()),
      journalPath_(XQLockoutJournalPath),
      persistentStateQueue_(
          KQQueue::serial("com.orvane.twinunlock.lockjournal", KQQueueAttributes{.qos = KQQoS::UserInitiated})),
      unblockTime_(distantPast()),
      originalUnblockTime_(distantPast()) {}

// The journal is loaded before the first queued job, because that job works from the defaults the
// journal may replace. The job sets block time and flags first, then loadLockState caches them.
// Being first on the serial queue, it runs before any later caller's work, and its weak reference
// does not keep the object alive.
std::shared_ptr<XQUserAuthenticationJournal> XQUserAuthenticationJournal::init() {
    auto journal = std::shared_ptr<XQUserAuthenticationJournal>(new XQUserAuthenticationJournal());
    journal->loadLockControllerDefaultsJournalIfNecessary();
    std::weak_ptr<XQUserAuthenticationJournal> weak = journal;
    journal->persistentStateQueue_->async([weak] {
        if (auto self = weak.lock()) {
            self->updateBlockTimeAndPendingWipe();
            self->loadLockState();
        }
    });
    return journal;
}

// The count includes the attempt being charged: the fifth failure costs nothing, the sixth 60
// seconds, the ninth and tenth an hour each, and from the eleventh on the block is permanent.
int XQUserAuthenticationJournal::secondsToBlockForNumberOfFailedAttempts(int64_t attempts) {
    if (attempts <= 5) return 0;
    switch (attempts) {
    case 6:
        return 60;
    case 7:
        return 300;
    case 8:
        return 900;
    case 9:
    case 10:
        return 3600;
    default:
        return kPermanentBlock;
    }
}

// MARK: the model's operations

void XQUserAuthenticationJournal::notePasscodeEntryBegan() {
    KQLogDefault(XQLog(), "XQUserAuthenticationJournal notePasscodeEntryBegan");
    auto self = shared_from_this();
    persistentStateQueue_->async([self] { self->beginSpeculativeCharge(); });
}

// Runs the test on the queue, so no other charge or rollback can interleave with it. The test must
// not call methods that sync on this queue, such as isPermanentlyBlocked, as it would wait for
// itself. A test that does not pass leaves the charge outstanding for unlockFailed to settle.
void XQUserAuthenticationJournal::performPasswordTest(const std::function<void(bool& passed)>& test) {
    persistentStateQueue_->sync([&] {
        bool passed = false;
        test(passed);
        if (passed) cancelSpeculativeFailureCharge();
    });
}

void XQUserAuthenticationJournal::notePasscodeEntryCancelled() {
    KQLogDefault(XQLog(), "XQUserAuthenticationJournal notePasscodeEntryCancelled");
    auto self = shared_from_this();
    persistentStateQueue_->async([self] { self->cancelSpeculativeFailureCharge(); });
}

void XQUserAuthenticationJournal::notePasscodeUnlockSucceeded() {
    KQLogDefault(XQLog(), "XQUserAuthenticationJournal notePasscodeUnlockSucceeded");
    // Synchronous, so the count is already reset when the delegate is told.
    persistentStateQueue_->sync([this] { unlockSucceeded(); });
    if (auto d = delegate()) d->deviceLockStateMayHaveChangedForModel(*this);
}

void XQUserAuthenticationJournal::notePasscodeUnlockFailedWithError(const KQErrorRef&) {
    KQLogDefault(XQLog(), "XQUserAuthenticationJournal notePasscodeUnlockFailedWithError");
    auto self = shared_from_this();
    // The delegate may be told before this job has run. If it then asks isPermanentlyBlocked, that
    // sync queues behind the job and sees the result.
    persistentStateQueue_->async([self] { self->unlockFailed(); });
    if (auto d = delegate()) d->deviceLockStateMayHaveChangedForModel(*this);
}

void XQUserAuthenticationJournal::clearBlockedState() {
    persistentStateQueue_->sync([this] { clearBlockState(); });
    if (auto d = delegate()) d->deviceLockStateMayHaveChangedForModel(*this);
}

void XQUserAuthenticationJournal::synchronize() { securityDefaults_->synchronizeDefaults(); }

// Takes effect on the queue, so delegate() may still return the old one just after this call. A
// new delegate triggers another look at the pending wipe, which covers a wipe found at start
// before anyone was there to receive the request.
void XQUserAuthenticationJournal::setDelegate(std::weak_ptr<XQUserAuthenticationModelDelegate> delegate) {
    auto self = shared_from_this();
    persistentStateQueue_->async([self, delegate] {
        bool changed;
        {
            std::lock_guard lock(self->delegateMutex_);
            // Compares ownership without locking either pointer, so it also works when the old
            // delegate has already been destroyed.
            changed = self->delegate_.owner_before(delegate) || delegate.owner_before(self->delegate_);
            self->delegate_ = delegate;
        }
        if (changed) self->evaluatePendingWipe();
    });
}

std::shared_ptr<XQUserAuthenticationModelDelegate> XQUserAuthenticationJournal::delegate() const {
    // The queue writes this pointer while callers' threads and the main queue read it, hence a
    // mutex rather than the queue.
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

bool XQUserAuthenticationJournal::isTemporarilyBlocked() { return now() < timeUntilUnblockedSinceReferenceDate(); }

bool XQUserAuthenticationJournal::isPermanentlyBlocked() {
    bool blocked = false;
    persistentStateQueue_->sync([&] { blocked = permanentlyBlocked_; });
    return blocked;
}

double XQUserAuthenticationJournal::timeUntilUnblockedSinceReferenceDate() {
    double time = 0;
    persistentStateQueue_->sync([&] { time = unblockTime_; });
    return time;
}

// MARK: on the queue

int64_t XQUserAuthenticationJournal::maxFailureCount() const {
    auto management = KQDeviceManagement::sharedConnection();
    if (auto configured = management->maximumFailedPasscodeAttempts()) return *configured;
    if (management->effectiveEraseContentAndSettings() != KQRestrictionValue::Forbidden &&
        KQPreferences::sharedInstance()->boolForKey("com.orvane.veskasystemsettings", "erase-data-enabled"))
        return kEraseMaximum;
    return -1;
}

XQUserAuthenticationJournal::WipeOrBlock XQUserAuthenticationJournal::shouldWipeDeviceOrBlock(int64_t count) const {
    int64_t maximum = maxFailureCount();
    // A wipe replaces the block. With a maximum of 10, count 10 gives a wipe and 0 seconds; with
    // no maximum, the same count gives 3600 seconds.
    if (maximum >= 0 && count >= maximum) return {true, 0};
    return {false, secondsToBlockForNumberOfFailedAttempts(count)};
}

// Returns true only for a permanent block, which the caller must store itself. Zero seconds leaves
// the present unblock time untouched rather than clearing it.
bool XQUserAuthenticationJournal::shouldPermanentlyBlockOrSetUnblockTime(int seconds) {
    if (seconds == 0) return false;
    if (seconds == kPermanentBlock) {
        unblockTime_ = distantPast();
        return true;
    }
    unblockTime_ = now() + seconds;
    return false;
}

void XQUserAuthenticationJournal::beginSpeculativeCharge() {
    KQLogDebug(XQLog(), "Beginning speculative charge. Has failure charge outstanding=%s",
               KQString::yesNo(speculativePasscodeFailureChargeOutstanding_));
    // A repeated start of entry must not count twice, nor overwrite the rollback values with ones
    // already charged.
    if (speculativePasscodeFailureChargeOutstanding_) return;
    speculativePasscodeFailureChargeOutstanding_ = true;
    int64_t attempts = securityDefaults_->numberOfFailedPasscodeAttempts().integerValue() + 1;
    WipeOrBlock answer = shouldWipeDeviceOrBlock(attempts);
    // Saved before the change below moves it; the unblock time is not among the journaled keys, so
    // the rollback dictionary does not carry it.
    originalUnblockTime_ = unblockTime_;
    originalDefaultsForRollback_ = updateLockControllerDefaults(
        [&] {
            securityDefaults_->setNumberOfFailedPasscodeAttempts(attempts);
            KQLogDefault(XQLog(), "set failed passcode attempts %d (secondsToBlock=%d)", static_cast<int>(attempts),
                         answer.seconds);
            if (shouldPermanentlyBlockOrSetUnblockTime(answer.seconds)) securityDefaults_->setBlockedForPasscode(true);
            // Only the stored value changes here. The cached pendingWipe_ that evaluatePendingWipe
            // reads is refreshed in unlockFailed, so a charge alone does not request a wipe.
            if (answer.wipe) securityDefaults_->setPendingWipe(true);
        },
        true);
    securityDefaults_->synchronizeDefaults();
}

void XQUserAuthenticationJournal::cancelSpeculativeFailureCharge() {
    KQLogDebug(XQLog(), "Canceling speculative charge");
    if (!speculativePasscodeFailureChargeOutstanding_) return;
    speculativePasscodeFailureChargeOutstanding_ = false;
    updateLockControllerDefaults(
        [&] {
            // This also restores the old generation, which updateLockControllerDefaults then
            // overwrites with a higher one. Starting at 4, the charge writes 5 to defaults and
            // journal; the rollback puts back 4, then stores 6, so the journal with the charged
            // count no longer outranks the defaults.
            for (const char* key : kJournaledKeys)
                securityDefaults_->setDeviceLockDefaultForKey(originalDefaultsForRollback_.get(key), key);
            unblockTime_ = originalUnblockTime_;
        },
        false);
    originalUnblockTime_ = distantPast();
    originalDefaultsForRollback_ = {};
}

void XQUserAuthenticationJournal::unlockSucceeded() {
    KQLogDebug(XQLog(), "Unlock succeeded. Reverting speculative charge");
    // Rolls back first, so that flags set by the charge, such as a pending wipe, return to their
    // earlier values. With three earlier failures the count goes from 4 back to 3, and then to 0
    // below.
    cancelSpeculativeFailureCharge();
    unblockTime_ = distantPast();
    updateLockControllerDefaults(
        [&] {
            securityDefaults_->setNumberOfFailedPasscodeAttempts(int64_t(0));
            securityDefaults_->setBlockedForPasscode(int64_t(0));
        },
        false);
}

void XQUserAuthenticationJournal::unlockFailed() {
    KQLogDebug(XQLog(), "Unlock failed.  Not reverting speculative charge");
    if (!speculativePasscodeFailureChargeOutstanding_) {
        KQLogInfo(XQLog(),
                  "A passcode attempt failed without a corresponding speculative failure charge. Callstack %@",
                  callStack());
        // Without a charge this failure would go uncounted, so one is made now and kept.
        beginSpeculativeCharge();
    }
    // Dropping the rollback data makes the charge final: a later cancel finds nothing outstanding
    // and returns.
    speculativePasscodeFailureChargeOutstanding_ = false;
    originalDefaultsForRollback_ = {};
    originalUnblockTime_ = distantPast();
    loadLockState();
    evaluatePendingWipe();
}

void XQUserAuthenticationJournal::clearBlockState() {
    KQLogDefault(XQLog(), "Clearing lock state.");
    // Must come before the reset; otherwise a later cancel would bring back the count and block
    // from before the entry.
    cancelSpeculativeFailureCharge();
    updateLockControllerDefaults(
        [&] {
            securityDefaults_->setNumberOfFailedPasscodeAttempts(int64_t(0));
            securityDefaults_->setBlockedForPasscode(int64_t(0));
            unblockTime_ = distantPast();
        },
        false);
    loadLockState();
}

void XQUserAuthenticationJournal::loadLockState() {
    pendingWipe_ = securityDefaults_->pendingWipe().boolValue();
    permanentlyBlocked_ = securityDefaults_->blockedForPasscode().boolValue();
    KQLogDefault(XQLog(), "Loading lock state. pendingWipe=%s permanentlyBlocked=%s", KQString::yesNo(pendingWipe_),
                 KQString::yesNo(permanentlyBlocked_));
}

// The unblock time lives only in memory, so the wait starts afresh from the stored count: after
// seven failures, 300 seconds from now.
void XQUserAuthenticationJournal::updateBlockTimeAndPendingWipe() {
    KQLogDebug(XQLog(), "Updating block time");
    WipeOrBlock answer = shouldWipeDeviceOrBlock(securityDefaults_->numberOfFailedPasscodeAttempts().integerValue());
    bool changed = false;
    if (answer.wipe) {
        securityDefaults_->setPendingWipe(true);
        changed = true;
    }
    if (shouldPermanentlyBlockOrSetUnblockTime(answer.seconds)) {
        securityDefaults_->setBlockedForPasscode(true);
        changed = true;
    }
    if (changed) securityDefaults_->synchronizeDefaults();
}

// The request goes to the main queue and looks up the delegate there. With no delegate it is
// dropped, but pendingWipe_ stays set, so a later call asks again.
void XQUserAuthenticationJournal::evaluatePendingWipe() {
    if (!pendingWipe_) return;
    std::weak_ptr<XQUserAuthenticationJournal> weak = shared_from_this();
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        KQLogInfo(XQLog(), "Wiping device");
        if (auto d = self->delegate()) d->deviceLockModelRequestsDeviceWipe(*self);
    });
}

// MARK: the journal file

KQDictionary XQUserAuthenticationJournal::copyLockControllerDefaults() const {
    KQDictionary values;
    for (const char* key : kJournaledKeys) values.set(key, securityDefaults_->deviceLockDefaultForKey(key));
    return values;
}

void XQUserAuthenticationJournal::loadLockControllerDefaults(const KQDictionary& values) {
    // All values are checked before any is written, so a bad entry cannot leave the defaults half
    // replaced. A missing value passes the check.
    for (const char* key : kJournaledKeys) {
        KQValue value = values.get(key);
        if (!value.isNil() && !value.isNumber()) {
            KQLogInfo(XQLog(),
                      "Loading journal key %@ found object %@ of type %@ but expected type %@. Aborting journal loading.",
                      key, value, typeName(value), "number");
            return;
        }
    }
    for (const char* key : kJournaledKeys) securityDefaults_->setDeviceLockDefaultForKey(values.get(key), key);
}

void XQUserAuthenticationJournal::loadLockControllerDefaultsJournalIfNecessary() {
    auto files = KQFileManager::defaultManager();
    std::string path = KQRoot::resolve(journalPath_);
    int64_t defaultsGeneration = securityDefaults_->blockStateGeneration().integerValue();
    if (files->fileExistsAtPath(path)) {
        KQValue journal = KQPlist::read(path);
        if (!journal.isDictionary()) {
            // Unreadable or not a dictionary: as if there were none, and nothing imported over it.
            KQLogError(XQLog(), "Lockout journal is not a dictionary; ignoring it");
            return;
        }
        KQDictionary values = journal.dictionaryValue();
        KQValue generation = values.get(XQDefaultKeyDeviceLockBlockStateGeneration);
        int64_t journalGeneration = generation.isNumber() ? generation.integerValue() : 0;
        // The journal wins only when strictly newer: 5 replaces defaults at 4, while equal
        // generations keep the defaults. A journal without a numeric generation counts as 0.
        if (defaultsGeneration < journalGeneration) {
            KQLogInfo(XQLog(), "journalGeneration = %lld defaultsGeneration = %lld. Updating defaults from journal",
                      static_cast<long long>(journalGeneration), static_cast<long long>(defaultsGeneration));
            loadLockControllerDefaults(values);
            securityDefaults_->synchronizeDefaults();
        }
        return;
    }
    std::string oldPath = KQRoot::resolve(XQOldLockoutJournalPath);
    // The old journal is imported only while no new one exists and the generation is still 0. The
    // import raises it to 1, so it does not happen twice.
    if (defaultsGeneration == 0 && files->fileExistsAtPath(oldPath)) {
        loadLockControllerDefaultsJournalFromOldJournal(oldPath);
        securityDefaults_->synchronizeDefaults();
    }
}

void XQUserAuthenticationJournal::loadLockControllerDefaultsJournalFromOldJournal(const std::string& path) {
    KQLogDefault(XQLog(), "Importing old journal");
    KQDictionary old = KQPlist::read(path).dictionaryValue();
    KQValue failed = old.get("XRVDeviceLockFailedAttempts");
    KQValue inLockout = old.get("XRVDeviceLockInLockout");
    // A value of the wrong type is treated as absent, and the other one is still imported.
    if (!failed.isNumber()) failed = KQValue();
    if (!inLockout.isNumber()) inLockout = KQValue();
    KQLogDefault(XQLog(), "failed attempts = %@", failed);
    KQLogDefault(XQLog(), "in lockout = %@", inLockout);
    updateLockControllerDefaults(
        [&] {
            securityDefaults_->setNumberOfFailedPasscodeAttempts(failed);
            securityDefaults_->setBlockedForPasscode(inLockout);
        },
        true);
}

// Failures are logged and not reported to the caller, so the change to the defaults stands even
// when the file could not be written.
void XQUserAuthenticationJournal::updateLockControllerDefaultsJournal() {
    auto files = KQFileManager::defaultManager();
    std::string path = KQRoot::resolve(journalPath_);
    std::string folder = path.substr(0, path.find_last_of('/'));
    KQErrorRef error;
    if (!files->fileExistsAtPath(folder) &&
        !files->createDirectoryAtPath(folder, true, KQDictionary{{KQFilePosixPermissions, 0700}}, &error)) {
        KQLogError(XQLog(), "could not create the lockout journal's folder: %@", error);
        return;
    }
    auto data = KQPlist::dataFromValue(KQValue(copyLockControllerDefaults()), KQPlistFormat::XML, &error);
    if (!data || !files->writeData(*data, path, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error)) {
        KQLogError(XQLog(), "could not write the lockout journal: %@", error);
        return;
    }
    // Readable while locked (no protection class), but by no other local user.
    ::chmod(path.c_str(), 0600);
}

KQDictionary XQUserAuthenticationJournal::updateLockControllerDefaults(const std::function<void()>& change,
                                                                       bool journaled) {
    KQDictionary before = copyLockControllerDefaults();
    // Read before the change, because a rollback rewrites this very key.
    int64_t generation = securityDefaults_->blockStateGeneration().integerValue();
    change();
    securityDefaults_->setBlockStateGeneration(generation + 1);
    // Comes after the generation is raised, so the file carries the same number as the defaults.
    // Changes that are not journaled leave the file one generation further behind.
    if (journaled) updateLockControllerDefaultsJournal();
    return before;
}
