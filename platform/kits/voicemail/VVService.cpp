/*
 * Plays the carrier's side of a voicemail mailbox: calls on a service mostly end as lines in its
 * journal, and scripted setters decide what it answers. Moves to and from the trash also reach the
 * message store, but only when a parameter file on disk shows the account as provisioned. A
 * process-wide record beside the services holds every service and migrator made, plus a few
 * counters, until a test reset empties it. Each service guards its changing state with its own
 * mutex and the record has another; no function here takes both. Notifications and completions run
 * with neither held, so their receivers may call back in.
 */
#include "platform/kits/voicemail/VVService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQNoFollowFiles.h"
#include "platform/kits/voicemail/VMTranscriptionService.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"

KQ_LOG_HANDLE(VMLogDaemon, "com.orvane.voicemail", "daemon")

KQ_REGISTER_CLASS(VMCarrierStateRequestController)
KQ_REGISTER_CLASS(VVVerifier)
KQ_REGISTER_CLASS(VVService)
KQ_REGISTER_CLASS(VVDataMigrator)

namespace {

// State shared by the whole process. The services vector owns what it lists, so a service lives at
// least until the next reset, even when its creator has let go of it.
struct Framework {
    std::mutex mutex;  // guards the fields below; never held while calling out
    std::vector<VVServiceRef> services;
    int subscriptionStateChanges = 0;
    bool ignoresRoamingSwitch = false;
    std::vector<VVDataMigrator::Record> migrators;
    // Reasons in the order reported, repeats included.
    std::vector<int64_t> greetingFailures;
};

// The record is made on first use, which is also when the reset hook is registered, so the hook
// exists once however often this is called. It is never deleted, so code that runs during static
// destruction can still use it.
Framework& framework() {
    static Framework* state = [] {
        auto* s = new Framework();
        kq::detail::addTestResetHook([] { VVServiceTesting::reset(); });
        return s;
    }();
    return *state;
}

// Gives the journal its compact form: 4 and 9 become "4,9", a single 4 stays "4", and an empty
// list gives an empty string.
std::string joinIdentifiers(const std::vector<uint64_t>& identifiers) {
    std::string text;
    for (auto id : identifiers) text += text.empty() ? std::to_string(id) : ',' + std::to_string(id);
    return text;
}

// The first parameter file found, the line's account folder before the
// mailbox's own, decides: any "AccountState" but "NewAccount" is provisioned.
bool accountIsProvisioned(const std::string& identifier, const QTQIPCServiceSubscriptionContextRef& subscription) {
    std::vector<KQUUID> folders;
    // A label that does not parse as a UUID names no folder and is passed over, as is a mailbox
    // identifier that does not parse below. With neither, the account counts as not provisioned.
    if (subscription && subscription->labelID())
        if (auto account = KQUUID::initWithUUIDString(*subscription->labelID())) folders.push_back(*account);
    if (auto mailbox = KQUUID::initWithUUIDString(identifier)) folders.push_back(*mailbox);
    for (const auto& folder : folders) {
        const std::string file = VMGetUserAccountDirectoryPath(folder) + "/" + kVVAccountParametersFileName;
        struct stat st {};
        // Only a path that cannot be examined moves the search on to the next folder. lstat does
        // not follow links, so a symbolic link counts as found; the read below then refuses it and
        // the answer is false, without trying the mailbox's folder.
        if (::lstat(file.c_str(), &st) != 0) continue;
        auto data = VMReadRegularFile(file, kVVAccountParametersMaximumBytes);
        // An unreadable or oversized file leaves the state empty, which the string check below
        // turns into false. So does a missing key or a value of another type.
        KQValue state = data ? KQPlist::valueFromData(*data).dictionaryValue().get("AccountState") : KQValue();
        return state.isString() && state.stringValue() != "NewAccount";
    }
    return false;
}

}  // namespace

// Builds the path only; the folder need not exist. Callers that need it made go through the
// migrator's createFoldersIfNecessary.
std::string VMGetUserAccountDirectoryPath(const KQUUID& account) {
    return VMStore::directoryPath() + "/" + account.UUIDString();
}

std::optional<KQData> VMReadRegularFile(const std::string& path, size_t maximumBytes, KQErrorRef* error) {
    // Every failure leaves through here, so the caller gets a POSIX error naming the path. The
    // error is written only on failure; on success the caller's variable keeps its old value.
    auto fail = [&](int code) -> std::optional<KQData> {
        if (error) *error = KQError::make(KQPOSIXErrorDomain, code, {{KQFilePathErrorKey, path}});
        return std::nullopt;
    };
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer. O_NOFOLLOW makes a link
    // in the last component fail here, with the code from errno.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno);
    struct stat st {};
    // The type and size are taken from the open descriptor, not the path, so they describe the
    // very file that is read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(EINVAL);
    }
    // Checked before the buffer is allocated, so the limit also bounds memory. A file of exactly
    // maximumBytes is accepted; one byte more gives EFBIG.
    if (static_cast<uint64_t>(st.st_size) > maximumBytes) {
        ::close(fd);
        return fail(EFBIG);
    }
    KQData bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // read may return fewer bytes than asked, so the loop continues from where it stopped. It ends
    // early at end of file or on an error.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank after its size was taken ends up here: with 100 bytes expected and 60
    // read, the result is EIO, not a partly filled buffer. An empty file passes, since 0 equals 0.
    if (got != bytes.size()) return fail(EIO);
    return bytes;
}

std::shared_ptr<VMCarrierStateRequestController> VMCarrierStateRequestController::init() {
    return std::shared_ptr<VMCarrierStateRequestController>(new VMCarrierStateRequestController());
}

std::shared_ptr<VVVerifier> VVVerifier::init() { return std::shared_ptr<VVVerifier>(new VVVerifier()); }
void VVVerifier::_checkpointDictionaryChanged() { ++checkpointChanges_; }

// Takes the starting subscription from disk once; later changes to the parameter file do not alter
// isSubscribed(). The fields are set without the service's mutex because nobody else can see the
// object yet.
std::shared_ptr<VVService> VVService::serviceWithIdentifierSubscriptionStateRequestController(
    std::string identifier, QTQIPCServiceSubscriptionContextRef subscription,
    VMCarrierStateRequestControllerRef stateRequestController) {
    auto service = std::shared_ptr<VVService>(new VVService());
    service->identifier_ = std::move(identifier);
    service->subscription_ = std::move(subscription);
    service->stateRequestController_ = std::move(stateRequestController);
    service->verifier_ = VVVerifier::init();
    service->subscribed_ = accountIsProvisioned(service->identifier_, service->subscription_);
    auto& f = framework();
    // Taken only after the parameter file was read, so disk access never holds up other users of
    // the shared record.
    std::lock_guard lock(f.mutex);
    f.services.push_back(service);
    return service;
}

// Locks the service's mutex, which is not recursive: a caller that already holds it would
// deadlock. Methods that also change state therefore close their locked block before they journal.
void VVService::record(std::string entry) {
    std::lock_guard lock(mutex_);
    journal_.push_back(std::move(entry));
}

bool VVService::isSubscribed() const {
    std::lock_guard lock(mutex_);
    return subscribed_;
}
bool VVService::isOnline() const {
    std::lock_guard lock(mutex_);
    return online_;
}
bool VVService::isSyncInProgress() const {
    std::lock_guard lock(mutex_);
    return syncInProgress_;
}

std::string VVService::serviceDestinationID() const {
    std::lock_guard lock(mutex_);
    // A scripted destination wins even when it is an empty string; only an unset one falls back to
    // the subscription. With no subscription or no number the result is empty.
    if (destination_) return *destination_;
    return subscription_ && subscription_->phoneNumber() ? *subscription_->phoneNumber() : std::string();
}

std::shared_ptr<VMTranscriptionService> VVService::transcriptionService() const {
    std::lock_guard lock(mutex_);
    return transcriptionService_;
}

void VVService::setTranscriptionService(std::shared_ptr<VMTranscriptionService> service) {
    {
        std::lock_guard lock(mutex_);
        transcriptionService_ = std::move(service);
    }
    record("setTranscriptionService:");
}

void VVService::setSMSReady(bool ready) { record(KQFormat("setSMSReady:%d", ready ? 1 : 0)); }
void VVService::synchronize(bool userInitiated) { record(KQFormat("synchronize:%d", userInitiated ? 1 : 0)); }
namespace {
// The carrier of a provisioned mailbox (a headless run's seeded one) takes a move at once: the
// store gets the trash bit as its sync would set it.
void applyMove(const std::string& identifier, const QTQIPCServiceSubscriptionContextRef& subscription,
               const std::vector<uint64_t>& identifiers, bool toTrash) {
    // Provisioning is read from disk again for each move and does not follow isSubscribed(): a
    // service scripted as subscribed without a parameter file leaves the store untouched.
    if (identifiers.empty() || !accountIsProvisioned(identifier, subscription)) return;
    auto store = VMStore::shared();
    if (!store) return;
    for (uint64_t id : identifiers) store->setFlagForRecord(id, kVMFlagTrashed, toTrash);
    // One save after the loop covers the whole batch.
    store->save();
}
}  // namespace

// The call is journalled before the store is touched, so the entry is there even when the mailbox
// is not provisioned or there is no store.
void VVService::moveRecordsWithIdentifiersToTrash(const std::vector<uint64_t>& identifiers) {
    record("moveRecordsWithIdentifiersToTrash:" + joinIdentifiers(identifiers));
    applyMove(identifier_, subscription_, identifiers, true);
}
void VVService::moveRecordsWithIdentifiersToInbox(const std::vector<uint64_t>& identifiers) {
    record("moveRecordsWithIdentifiersToInbox:" + joinIdentifiers(identifiers));
    applyMove(identifier_, subscription_, identifiers, false);
}
void VVService::retrieveDataForRecord(const VMStoreRecord& r) {
    record("retrieveDataForRecord:" + std::to_string(r.identifier));
}
// Journals the keys alone, in the dictionary's iteration order; the values stay out of the
// journal.
void VVService::handleVoicemailInfoUpdate(const KQDictionary& info) {
    std::string keys;
    for (auto& [key, value] : info) keys += keys.empty() ? key.stringValue() : ',' + key.stringValue();
    record("handleVoicemailInfoUpdate:" + keys);
}
void VVService::_dataAvailabilityChanged() { record("_dataAvailabilityChanged"); }
void VVService::_handleSMSCAvailable() { record("_handleSMSCAvailable"); }
void VVService::_carrierBundleChanged() { record("_carrierBundleChanged"); }
void VVService::_dataRoamingStatusChanged() { record("_dataRoamingStatusChanged"); }
// Belongs to no single service, so it raises the shared counter and leaves no journal entry.
void VVService::_subscriptionStateChanged() {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    ++f.subscriptionStateChanges;
}

int32_t VVService::minimumPasswordLength() const {
    std::lock_guard lock(mutex_);
    return minimumPasswordLength_;
}
int32_t VVService::maximumPasswordLength() const {
    std::lock_guard lock(mutex_);
    return maximumPasswordLength_;
}

// Answers success at once, on the caller's thread and before returning. The passcode parameter is
// left unnamed so that nothing here can use it. An empty completion is allowed.
void VVService::setPasscodeCompletion(const std::string&, PasscodeCompletion completion) {
    record("setPasscode:completion:");
    if (completion) completion(true, nullptr);
}

// The answer is the scripted flag, whichever kind of load is asked about.
bool VVService::greetingFetchExistsProgressiveLoadInProgress(bool) const {
    std::lock_guard lock(mutex_);
    return greetingFetchInProgress_;
}

void VVService::retrieveGreetingForAccountUUID(const KQUUID& account) {
    record("retrieveGreetingForAccountUUID:" + account.UUIDString());
}

uint64_t VVService::mailboxGreetingType() const {
    std::lock_guard lock(mutex_);
    return mailboxGreetingType_;
}

void VVService::setGreetingTypeDataDurationForAccountUUID(uint64_t type, const std::optional<KQData>& data,
                                                         uint64_t duration, const KQUUID& account) {
    {
        std::lock_guard lock(mutex_);
        // A save without data clears what an earlier save left, so the kept value always belongs
        // to the latest call. The journal shows data:0 both for no data and for empty data; only
        // lastGreetingData() tells them apart.
        lastGreetingData_ = data;
    }
    record(KQFormat("setGreetingType:%llu data:%llu duration:%llu forAccountUUID:%@", (unsigned long long)type,
                    (unsigned long long)(data ? data->size() : 0), (unsigned long long)duration,
                    account.UUIDString()));
}

std::string VVService::description() const {
    return KQFormat("<VVService %@ %@>", identifier_, subscription_ ? subscription_->description() : "none");
}

std::vector<std::string> VVService::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

// Going from all false to subscribed and online posts the subscription notice, then the online
// notice, and no sync notice. Setting the values already held posts nothing.
void VVService::setScriptedState(bool subscribed, bool online, bool syncInProgress) {
    std::vector<const char*> changed;
    {
        std::lock_guard lock(mutex_);
        if (subscribed_ != subscribed) changed.push_back(VVServiceSubscriptionStatusChangedNotification);
        if (online_ != online) changed.push_back(VVServiceOnlineStateChangedNotification);
        if (syncInProgress_ != syncInProgress) changed.push_back(VVServiceSyncStatusChangedNotification);
        // All three values are stored before the first notice goes out, so an observer of any of
        // them sees the complete new state.
        subscribed_ = subscribed;
        online_ = online;
        syncInProgress_ = syncInProgress;
    }
    // Posted after the lock is released, because an observer that asks isOnline() or a similar
    // getter needs the same mutex.
    for (const char* name : changed) KQNotificationCenter::defaultCenter().postNotificationName(name, this);
}
// The usage travels in the notice alone; the service does not keep it.
void VVService::postMailboxUsage(uint64_t usage) const {
    KQNotificationCenter::defaultCenter().postNotificationName(VVServiceMailboxUsageChangedNotification, this,
                                                               {{kVVServiceMailboxUsageKey, usage}});
}
void VVService::setScriptedDestinationID(std::optional<std::string> destination) {
    std::lock_guard lock(mutex_);
    destination_ = std::move(destination);
}
void VVService::setScriptedGreetingFetchInProgress(bool inProgress) {
    std::lock_guard lock(mutex_);
    greetingFetchInProgress_ = inProgress;
}
void VVService::setScriptedMailboxGreetingType(uint64_t type) {
    std::lock_guard lock(mutex_);
    mailboxGreetingType_ = type;
}
void VVService::setScriptedPasswordLengths(int32_t minimum, int32_t maximum) {
    std::lock_guard lock(mutex_);
    minimumPasswordLength_ = minimum;
    maximumPasswordLength_ = maximum;
}
std::optional<KQData> VVService::lastGreetingData() const {
    std::lock_guard lock(mutex_);
    return lastGreetingData_;
}

void VVService::post(const char* name, uint64_t type, bool willBeRetried, KQErrorRef error) const {
    KQDictionary info{{kVVServiceTaskTypeKey, KQValue(type)}, {kVVServiceTaskWillBeRetriedKey, KQValue(willBeRetried)}};
    // The error key is present only when there is an error, so receivers must expect it to be
    // missing.
    if (error) info.set(kVVServiceErrorKey, KQValue(std::shared_ptr<const KQObject>(error)));
    KQNotificationCenter::defaultCenter().postNotificationName(name, this, info);
}
void VVService::postTaskEnded(uint64_t type, bool willBeRetried, KQErrorRef error) const {
    post(VVServiceTaskEndedNotification, type, willBeRetried, std::move(error));
}
void VVService::postTaskCancelled(uint64_t type, bool willBeRetried, KQErrorRef error) const {
    post(VVServiceTaskCancelledNotification, type, willBeRetried, std::move(error));
}

// Returns a copy that shares ownership, so the services in it stay valid after a reset.
std::vector<VVServiceRef> VVServiceTesting::createdServices() {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    return f.services;
}
int VVServiceTesting::subscriptionStateChanges() {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    return f.subscriptionStateChanges;
}
// Also run by the hook that framework() registers. It drops the record's references only: a
// service or migrator held elsewhere lives on but is no longer listed.
void VVServiceTesting::reset() {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    f.services.clear();
    f.subscriptionStateChanges = 0;
    f.ignoresRoamingSwitch = false;
    f.migrators.clear();
    f.greetingFailures.clear();
}

bool VVCarrierParameters::ignoresRoamingSwitch() {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    return f.ignoresRoamingSwitch;
}
void VVCarrierParameters::setIgnoresRoamingSwitch(bool ignores) {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    f.ignoresRoamingSwitch = ignores;
}

std::shared_ptr<VVDataMigrator> VVDataMigrator::initWithServiceIdentifierSearchHintISOCountryCode(
    std::string serviceIdentifier, std::optional<std::string> searchHint, std::optional<std::string> isoCountryCode) {
    auto migrator = std::shared_ptr<VVDataMigrator>(new VVDataMigrator());
    migrator->serviceIdentifier_ = std::move(serviceIdentifier);
    migrator->searchHint_ = std::move(searchHint);
    migrator->isoCountryCode_ = std::move(isoCountryCode);
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    // The index is the list's size before the append, so the third migrator gets 2. Both steps
    // need the same lock; otherwise two migrators made at once could share an index.
    migrator->index_ = f.migrators.size();
    f.migrators.push_back({migrator->serviceIdentifier_, migrator->searchHint_, migrator->isoCountryCode_, {}});
    return migrator;
}

void VVDataMigrator::step(const std::string& name) {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    // The list may have been emptied since this migrator was made; the check keeps a stale index
    // from reaching past its end.
    if (index_ < f.migrators.size()) f.migrators[index_].steps.push_back(name);
}

bool VVDataMigrator::createFoldersIfNecessary() {
    step("createFoldersIfNecessary");
    // The folder is named by the canonical UUID text only, never by the hint.
    auto uuid = KQUUID::initWithUUIDString(serviceIdentifier_);
    // Parsing alone is not enough: a text that parses but is spelled differently from UUIDString()
    // is refused, so the folder name and the service identifier are always the same text. The step
    // is journalled even when this fails.
    if (!uuid || uuid->UUIDString() != serviceIdentifier_) return false;
    return KQNoFollowFiles::createDirectories(VMGetUserAccountDirectoryPath(*uuid));
}

void VVDataMigrator::performMigrationIfNecessary() { step("performMigrationIfNecessary"); }

std::vector<VVDataMigrator::Record> VVDataMigrator::journal() {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    return f.migrators;
}

void VMOWDReporter::reportCustomGreetingFailedWithReason(int64_t reason) {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    f.greetingFailures.push_back(reason);
}
std::vector<int64_t> VMOWDReporter::reportedGreetingFailures() {
    auto& f = framework();
    std::lock_guard lock(f.mutex);
    return f.greetingFailures;
}
