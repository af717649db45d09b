/*
 * Turns the phone's telephony subscriptions into a list of voicemail accounts and tells delegates
 * when that list changes. The data source rebuilds the list from subscriptions and saved account
 * files, then adjusts single accounts as state and IMAP parameter notifications arrive; this work
 * runs on its serial queue. The list itself is guarded by accessorLock_, so it can be read from
 * other threads. A real change schedules a callback to the manager on the manager's queue, and the
 * manager passes it on to each of its delegates on that delegate's own queue.
 */
#include "voicemail/Daemon/Carrier/ZOVAccount.h"

#include <filesystem>

#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/plist/KQPlist.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+VMCarrierServicesController.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+ZOV.h"

KQ_REGISTER_CLASS(ZOVCarrierAccountDataSource)
KQ_REGISTER_CLASS(ZOVAccountManager)

namespace {

// AccountState sits at the top level of the parameters dictionary, while the login is nested
// inside the AccountSettings dictionary.
constexpr const char kAccountStateKey[] = "AccountState";
constexpr const char kAccountSettingsKey[] = "AccountSettings";
constexpr const char kNewAccountState[] = "NewAccount";

// The text starts as "(", so its size is 1 before the first account and no separator is added; two
// accounts described as a and b give "(a, b)", and an empty list gives "()".
std::string describeAccounts(const std::vector<VMMutableAccountRef>& accounts) {
    std::string text = "(";
    for (auto& a : accounts) text += (text.size() > 1 ? ", " : "") + a->description();
    return text + ")";
}

// The state and the login, each only when it has its type.
void applyStateAndLogin(VMMutableAccount& account, const KQValue& state, const KQValue& login) {
    // Any string other than NewAccount counts as provisioned. A missing or non-string value leaves
    // the account's flag as it was, which matters when an existing account is being updated.
    if (state.isString()) account.setProvisioned(state.stringValue() != kNewAccountState);
    if (login.isString()) account.setHandle(VMHandle::initWithTypeValue(1, login.stringValue()));
}

}  // namespace

// Gives nothing unless the info has a URL that parses into a dictionary with a non-empty string as
// its name. The whole dictionary travels on as userInfo, name included.
std::optional<QTVoicemailNotification> vmaild_notification(const QTVoicemailInfoType& info) {
    auto url = info.url();
    if (!url) return std::nullopt;
    auto dictionary = VMCopyDictionaryForNotificationString(*url);
    if (!dictionary) return std::nullopt;
    KQValue name = dictionary->get(kVMNotificationNameKey);
    if (!name.isString() || name.stringValue().empty()) return std::nullopt;
    return QTVoicemailNotification{name.stringValue(), *dictionary};
}

std::shared_ptr<ZOVCarrierAccountDataSource> ZOVCarrierAccountDataSource::init() {
    KQDoesNotRecognizeSelector("ZOVCarrierAccountDataSource", "init");
}

// The list is first filled by a block on queue_, so accounts() may still be empty when this
// returns. The controller must not be null, because the passcode length and change methods
// dereference it directly. Set-up is done here and not in the constructor because registering the
// source as a delegate needs a shared_ptr to it.
std::shared_ptr<ZOVCarrierAccountDataSource> ZOVCarrierAccountDataSource::initWithServicesController(
    VMCarrierServicesControllerRef controller) {
    auto source = std::shared_ptr<ZOVCarrierAccountDataSource>(new ZOVCarrierAccountDataSource());
    source->queue_ = KQQueue::serial(KQFormat("%@.%@", "ZOVCarrierAccountDataSource", "queue"));
    source->controller_ = std::move(controller);
    source->bundleClient_ = VMTelephonyCarrierBundleClient::initWithQueue(source->queue_);
    source->subscriptionClient_ = VMTelephonySubscriptionClient::initWithQueue(source->queue_);
    // Registered before the first listing is queued, so a subscription change during start-up is
    // not missed. Callbacks are asked for on queue_, which the handlers assert.
    source->subscriptionClient_->addDelegateQueue(source, source->queue_);
    source->voicemailClient_ = QTCarrierTelephonyClient::initWithQueue(source->queue_);
    source->voicemailClient_->setDelegate(source);
    std::weak_ptr<ZOVCarrierAccountDataSource> weak = source;
    // Holds the source weakly, so a pending start does not keep it alive. It has to run on queue_
    // because updateAccounts asserts that.
    source->queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->updateAccounts();
        // Observing starts after the first listing because the handler ignores accounts that are
        // not in the list yet.
        self->parametersObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZOVCarrierAccountDataSource>(
            weak, VMCarrierIMAPParametersChangedNotification, nullptr, nullptr,
            [](ZOVCarrierAccountDataSource& s, const KQNotification& n) { s.handleVMCarrierIMAPParametersChangedNotification(n); });
    });
    return source;
}

ZOVCarrierAccountDataSource::~ZOVCarrierAccountDataSource() {
    KQNotificationCenter::defaultCenter().removeObserver(parametersObserver_);
}

// The vector is a copy but its elements are the stored account objects themselves. Take a
// mutableCopy before changing one, or the change bypasses both the lock and the notification.
std::vector<VMMutableAccountRef> ZOVCarrierAccountDataSource::accounts() {
    KQUnfairLockGuard guard(accessorLock_);
    return accounts_;
}

void ZOVCarrierAccountDataSource::setAccounts(const std::vector<VMMutableAccountRef>& accounts) {
    KQUnfairLockGuard guard(accessorLock_);
    // The comparison goes by position, so the same accounts in another order count as a change.
    // The sizes are compared first because this form of std::equal would otherwise read past the
    // end of a shorter accounts_.
    bool same = accounts.size() == accounts_.size() &&
                std::equal(accounts.begin(), accounts.end(), accounts_.begin(),
                           [](const auto& x, const auto& y) { return x->isEqualToAccount(*y); });
    if (same) return;
    accounts_.clear();
    // Stores copies, so later edits to the caller's objects do not reach the list.
    for (auto& a : accounts) accounts_.push_back(a->mutableCopy());
    KQLogDefault(VMLogDaemon(), "Notifying delegate the list of accounts was set to %@", describeAccounts(accounts_));
    notifyLocked();
}

// Appends an unknown account, replaces one that differs, and returns without notifying when the
// stored one is equal. The search uses uuid, not the account's own UUID, so the two must match;
// otherwise the next call would not find the entry and would append another. A null account is
// ignored.
void ZOVCarrierAccountDataSource::setAccountForUUID(const VMMutableAccountRef& account, const KQUUID& uuid) {
    if (!account) return;
    KQUnfairLockGuard guard(accessorLock_);
    auto found = std::find_if(accounts_.begin(), accounts_.end(), [&](const auto& a) { return a->UUID() == uuid; });
    if (found == accounts_.end()) {
        accounts_.push_back(account->mutableCopy());
    } else if (!(*found)->isEqualToAccount(*account)) {
        *found = account->mutableCopy();
    } else {
        return;
    }
    notifyLocked();
}

std::shared_ptr<VMAccountDataSourceDelegate> ZOVCarrierAccountDataSource::delegate() {
    KQUnfairLockGuard guard(accessorLock_);
    return delegate_.lock();
}

void ZOVCarrierAccountDataSource::setDelegate(const std::shared_ptr<VMAccountDataSourceDelegate>& delegate) {
    KQUnfairLockGuard guard(accessorLock_);
    if (delegate_.lock() != delegate) delegate_ = delegate;
}

VMOperationQueueRef ZOVCarrierAccountDataSource::delegateQueue() {
    KQUnfairLockGuard guard(accessorLock_);
    // The queue is held weakly, like the delegate, so whoever sets it has to keep it alive;
    // ZOVAccountManager does so in dataSourceDelegateQueue_.
    return delegateQueue_.lock();
}

void ZOVCarrierAccountDataSource::setDelegateQueue(const VMOperationQueueRef& queue) {
    KQUnfairLockGuard guard(accessorLock_);
    if (delegateQueue_.lock() != queue) delegateQueue_ = queue;
}

// The block runs with accessorLock_ held, so it must not call accounts(), setAccounts or other
// members that take the lock themselves. An empty block raises before the lock is taken.
void ZOVCarrierAccountDataSource::performAtomicAccessorBlock(const std::function<void()>& block) {
    if (!block) KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", "block");
    KQUnfairLockGuard guard(accessorLock_);
    block();
}

void ZOVCarrierAccountDataSource::notifyDelegateAccountsDidChange() {
    KQUnfairLockGuard guard(accessorLock_);
    notifyLocked();
}

// Call with accessorLock_ held. The callback has to be asynchronous because a delegate will
// typically call accounts(), which takes the same lock. Without a delegate nothing is queued, and
// a delegate set later is not told of earlier changes.
void ZOVCarrierAccountDataSource::notifyLocked() {
    // Only schedules: the lock is held.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto delegateQueue = delegateQueue_.lock();
    // Falls back to the main queue when no delegate queue is set, when it has gone away, or when
    // it has no underlying queue.
    KQQueueRef target =
        delegateQueue && delegateQueue->underlyingQueue() ? delegateQueue->underlyingQueue() : KQQueue::main();
    std::weak_ptr<ZOVCarrierAccountDataSource> weakSelf = kq::weakSelf(this);
    std::weak_ptr<VMAccountDataSourceDelegate> weakDelegate = delegate;
    // The block carries no list, so after two quick changes both callbacks may read the later
    // state. It does nothing if the source or the delegate is gone by then.
    target->async([weakSelf, weakDelegate] {
        auto self = weakSelf.lock();
        auto d = weakDelegate.lock();
        if (self && d) d->accountsDidChangeForAccountDataSource(self);
    });
}

// Returns a plain path, and the file need not exist.
std::string ZOVCarrierAccountDataSource::accountFileURLForUUID(const KQUUID& uuid) {
    return VMGetUserAccountDirectoryPath(uuid) + "/" + kZOVAccountParametersFileName;
}

// Fills in only what the subscription knows: its two labels and the country code. Provisioned
// state and handle keep their initial values until a file or notification supplies them.
VMMutableAccountRef ZOVCarrierAccountDataSource::freshAccount(const QTQIPCServiceSubscriptionContextRef& subscription,
                                                             const KQUUID& uuid) const {
    auto account = VMMutableAccount::initWithUUID(uuid);
    account->setAccountDescription(subscriptionClient_->labelForSubscription(subscription));
    account->setAbbreviatedAccountDescription(subscriptionClient_->abbreviatedLabelForSubscription(subscription));
    account->setIsoCountryCode(subscriptionClient_->isoCountryCodeForSubscription(subscription));
    return account;
}

// Builds the list from scratch, so accounts whose subscription has gone drop out. State and login
// come only from the saved file here; values learned earlier from a notification are not carried
// over from the old list.
void ZOVCarrierAccountDataSource::updateAccounts() {
    KQ_ASSERT(queue_->isCurrent());
    std::vector<VMMutableAccountRef> list;
    for (const auto& subscription : subscriptionClient_->subscriptions()) {
        if (!subscription) continue;
        if (!bundleClient_->isServiceSupportedForSubscription(subscription)) {
            KQLogDefault(VMLogDaemon(), "Carrier does not support voicemail service for subscription %@",
                         subscription->description());
            continue;
        }
        auto uuid = vmaild_labelUUID(*subscription);
        if (!uuid) continue;
        auto account = freshAccount(subscription, *uuid);
        namespace fs = std::filesystem;
        std::error_code ec;
        std::string file = accountFileURLForUUID(*uuid);
        // The error_code overload does not throw, and a path that cannot be examined counts as
        // absent. Since symlink_status does not follow the final link, a link counts as present
        // even if its target is missing, and then the phone number is not tried.
        if (!fs::exists(fs::symlink_status(file, ec))) {
            // Falls back to a file stored under the UUID derived from the phone number. Only the
            // path changes; the account keeps its label UUID.
            if (auto numberUUID = uuidFromPhoneNumber(*subscription)) file = accountFileURLForUUID(*numberUUID);
        }
        // With neither file present the account is still listed, with just its labels and country
        // code, and nothing is logged.
        if (fs::exists(fs::symlink_status(file, ec))) {
            KQErrorRef error;
            auto data = VMReadRegularFile(file, kZOVAccountParametersMaximumBytes, &error);
            KQValue value = data ? KQPlist::valueFromData(*data, &error) : KQValue();
            if (value.isDictionary()) {
                updateAccountWithDictionary(*account, value.dictionaryValue());
            } else {
                // A file can parse well and still not hold a dictionary, for example when its root
                // is an array; error is then null and must be filled in before its description is
                // logged. The account is listed all the same.
                if (!error) error = KQError::make(KQBaseErrorDomain, KQPropertyListReadCorruptError);
                KQLogError(VMLogDaemon(), "Could not open account file at %@ due to error %@", file, error->description());
            }
        }
        list.push_back(account->mutableCopy());
    }
    setAccounts(list);
}

// With AccountState "NewAccount" and a login string inside AccountSettings, the account becomes
// unprovisioned and gets that login as its handle. If AccountSettings is not a dictionary, the
// handle is left alone but the state still applies.
void ZOVCarrierAccountDataSource::updateAccountWithDictionary(VMMutableAccount& account, const KQDictionary& parameters) {
    KQValue settings = parameters.get(kAccountSettingsKey);
    KQValue login = settings.isDictionary() ? settings.dictionaryValue().get(kVMNotificationLoginKey) : KQValue();
    applyStateAndLogin(account, parameters.get(kAccountStateKey), login);
}

// Looks through the current subscriptions, not accounts_, and the first one whose label UUID
// matches decides. An account without a subscription gives false.
bool ZOVCarrierAccountDataSource::isPasscodeChangeSupportedForAccountUUID(const KQUUID& account) {
    for (const auto& subscription : subscriptionClient_->subscriptions()) {
        if (!subscription) continue;
        auto uuid = vmaild_labelUUID(*subscription);
        if (uuid && *uuid == account) return bundleClient_->isPasswordChangeSupportedForSubscription(subscription);
    }
    return false;
}

int64_t ZOVCarrierAccountDataSource::minimumPasscodeLengthForAccountUUID(const KQUUID& account) {
    return controller_->minimumPasscodeLengthForAccountUUID(account);
}

int64_t ZOVCarrierAccountDataSource::maximumPasscodeLengthForAccountUUID(const KQUUID& account) {
    return controller_->maximumPasscodeLengthForAccountUUID(account);
}

void ZOVCarrierAccountDataSource::setPasscodeForAccountUUIDCompletion(const std::string& passcode, const KQUUID& account,
                                                                      VVService::PasscodeCompletion completion) {
    controller_->setPasscodeForAccountUUIDCompletion(passcode, account, std::move(completion));
}

void ZOVCarrierAccountDataSource::subscriptionsChangedForTelephonyClient(
    const std::shared_ptr<VMTelephonySubscriptionClient>& client) {
    KQ_ASSERT(queue_->isCurrent());
    if (client == subscriptionClient_) updateAccounts();
}

// Acts only on state notifications that come with a subscription. The account is built afresh and
// replaces the stored one whole, so a missing state or login is not filled in from the old entry.
// An account not listed yet is appended.
void ZOVCarrierAccountDataSource::voicemailInfoAvailableNotificationVoicemailInfo(
    const QTQIPCServiceSubscriptionContextRef& context, const KQDictionary& info) {
    KQ_ASSERT(queue_->isCurrent());
    auto notification = vmaild_notification(QTVoicemailInfoType{info});
    if (!notification || notification->name != kVMStateNotificationName) return;
    KQLogDefault(VMLogDaemon(), "%@ is handling %@ ", className(), notification->name);
    auto uuid = context ? vmaild_labelUUID(*context) : std::nullopt;
    if (!uuid || notification->userInfo.empty()) return;
    auto account = freshAccount(context, *uuid);
    applyStateAndLogin(*account, notification->userInfo.get(kVMNotificationStateKey),
                       notification->userInfo.get(kVMNotificationLoginKey));
    setAccountForUUID(account->mutableCopy(), *uuid);
}

void ZOVCarrierAccountDataSource::handleVMCarrierIMAPParametersChangedNotification(const KQNotification& notification) {
    KQDictionary userInfo = notification.userInfo;
    std::weak_ptr<ZOVCarrierAccountDataSource> weak = kq::weakSelf(this);
    // Moves to the serial queue, whatever thread posted the notification, so the read, edit and
    // store below cannot interleave with updateAccounts or the state handler.
    queue_->async([weak, userInfo] {
        auto self = weak.lock();
        if (!self) return;
        KQValue id = userInfo.get(VMCarrierNotificationUserInfoAccountUUID);
        std::optional<KQUUID> uuid;
        if (id.isUUID()) uuid = id.uuidValue();
        // The account may be named by a UUID or by its string form; a string that does not parse
        // leaves uuid empty, and the notification is dropped.
        if (id.isString()) uuid = KQUUID::initWithUUIDString(id.stringValue());
        KQValue parameters = userInfo.get(VMCarrierNotificationUserInfoIMAPParameters);
        if (!uuid || !parameters.isDictionary()) return;
        VMMutableAccountRef existing;
        for (auto& a : self->accounts())
            if (a->UUID() == *uuid) {
                // Edits a copy because setAccountForUUID compares against the stored object.
                // Changing that object in place would make the two equal, and no delegate would be
                // told.
                existing = a->mutableCopy();
                break;
            }
        if (!existing) return;
        // Starts from the existing values, so parameters that carry only a login leave the
        // provisioned state as it was.
        self->updateAccountWithDictionary(*existing, parameters.dictionaryValue());
        self->setAccountForUUID(existing->mutableCopy(), *uuid);
    });
}

std::shared_ptr<ZOVAccountManager> ZOVAccountManager::initWithDataSource(
    std::shared_ptr<ZOVCarrierAccountDataSource> dataSource) {
    auto manager = std::shared_ptr<ZOVAccountManager>(new ZOVAccountManager());
    // Wraps the manager's own queue, so the source's callbacks arrive where
    // accountsDidChangeForAccountDataSource asserts they do.
    manager->dataSourceDelegateQueue_ = VMOperationQueue::initWithUnderlyingQueue(manager->queue());
    manager->dataSource_ = std::move(dataSource);
    if (manager->dataSource_) {
        // The queue is set before the delegate. In the other order, a change landing between the
        // two calls would be delivered on the main queue and fail the manager's queue assertion.
        manager->dataSource_->setDelegateQueue(manager->dataSourceDelegateQueue_);
        manager->dataSource_->setDelegate(manager);
    }
    return manager;
}

void ZOVAccountManager::addDelegateQueue(const std::shared_ptr<VMAccountManagerDelegate>& delegate, KQQueueRef queue) {
    addDelegateEntry(std::weak_ptr<VMAccountManagerDelegate>(delegate), std::move(queue));
}

std::vector<VMMutableAccountRef> ZOVAccountManager::accounts() {
    return dataSource_ ? dataSource_->accounts() : std::vector<VMMutableAccountRef>{};
}
bool ZOVAccountManager::isPasscodeChangeSupportedForAccountUUID(const KQUUID& account) {
    return dataSource_ && dataSource_->isPasscodeChangeSupportedForAccountUUID(account);
}
int64_t ZOVAccountManager::minimumPasscodeLengthForAccountUUID(const KQUUID& account) {
    // Dereferences dataSource_ without a null check, as do the maximum length and set-passcode
    // methods, so these need a manager created with a data source. The account list and the
    // change-supported query also work without one, giving an empty list and false.
    return dataSource_->minimumPasscodeLengthForAccountUUID(account);
}
int64_t ZOVAccountManager::maximumPasscodeLengthForAccountUUID(const KQUUID& account) {
    return dataSource_->maximumPasscodeLengthForAccountUUID(account);
}
void ZOVAccountManager::setPasscodeForAccountUUIDCompletion(const std::string& passcode, const KQUUID& account,
                                                            VVService::PasscodeCompletion completion) {
    dataSource_->setPasscodeForAccountUUIDCompletion(passcode, account, std::move(completion));
}

void ZOVAccountManager::accountsDidChangeForAccountDataSource(const std::shared_ptr<VMAccountDataSource>& dataSource) {
    KQ_ASSERT(queue()->isCurrent());
    // Ignores callbacks from any other source. The cast brings both pointers to the same base
    // type, so the addresses can be compared.
    if (!dataSource_ || dataSource.get() != static_cast<VMAccountDataSource*>(dataSource_.get())) return;
    std::weak_ptr<VMManager> weakSelf = std::static_pointer_cast<VMManager>(shared_from_this());
    performAtomicDelegateBlock([&](const std::vector<DelegateEntry>& delegates) {
        for (const auto& entry : delegates) {
            // Only addDelegateQueue registers here, so every entry is a VMAccountManagerDelegate.
            std::weak_ptr<VMAccountManagerDelegate> delegate =
                std::static_pointer_cast<VMAccountManagerDelegate>(entry.delegate.lock());
            // Each delegate is called on the queue it registered with, and is skipped if it or the
            // manager has gone by then. The block only schedules, so no delegate code runs inside
            // performAtomicDelegateBlock.
            entry.queue->async([weakSelf, delegate] {
                auto manager = weakSelf.lock();
                auto d = delegate.lock();
                if (manager && d) d->accountsDidChangeForAccountManager(manager);
            });
        }
    });
}
