/*
 * Keeps the passes of phone and watch in step over a device-link service, one exchange at a time
 * on a serial queue. An exchange reads this side's passes, asks the watch for its own, compares
 * both with the hashes agreed last time, works through the resulting steps one by one and stores
 * the new agreement. Overridable hooks do the library work, and answers are matched to the
 * exchange by its sync ID. mutex_ guards the state that callers on other threads read, while the
 * exchange's contents belong to the queue. The last part plays the watch's side of the same
 * messages.
 */
#include "platform/kits/passes/QAFPassSyncService.h"

#include <set>

#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFProtoSend.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"

// MARK: - Sync state

std::shared_ptr<QAFPassSyncStateItem> QAFPassSyncStateItem::initWithPass(const QKPass& pass) {
    // The manifest hash stands for the pass's whole content from here on: the plan compares hashes
    // and never looks at pass data.
    return initWithUniqueIDPassTypeManifestHash(pass.uniqueID, pass.passType, pass.manifestHash());
}

std::shared_ptr<QAFPassSyncStateItem> QAFPassSyncStateItem::initWithUniqueIDPassTypeManifestHash(std::string uniqueID,
                                                                                                 int64_t passType,
                                                                                                 KQData manifestHash) {
    auto item = std::shared_ptr<QAFPassSyncStateItem>(new QAFPassSyncStateItem());
    item->uniqueID = std::move(uniqueID);
    item->passType = passType;
    item->manifestHash = std::move(manifestHash);
    return item;
}

// The type counts as well as the hash, so two items with the same ID and content but different
// types are unequal. An object of another class is unequal too.
bool QAFPassSyncStateItem::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QAFPassSyncStateItem*>(&other);
    return o && o->uniqueID == uniqueID && o->passType == passType && o->manifestHash == manifestHash;
}

std::string QAFPassSyncStateItem::description() const {
    return KQFormat("<QAFPassSyncStateItem %s type=%lld>", uniqueID.c_str(), static_cast<long long>(passType));
}

std::shared_ptr<QAFPassSyncState> QAFPassSyncState::initWithPasses(const std::vector<std::shared_ptr<QKPass>>& passes) {
    std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>> items;
    // Null passes are skipped, and of two passes with the same unique ID the later one stays.
    for (const auto& pass : passes)
        if (pass) items[pass->uniqueID] = QAFPassSyncStateItem::initWithPass(*pass);
    return initWithItems(std::move(items));
}

// Takes the map as it is. Its items must not be null, because isEqual and QAFPassSyncPlan
// dereference them without a check.
std::shared_ptr<QAFPassSyncState> QAFPassSyncState::initWithItems(
    std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>> items) {
    auto state = std::shared_ptr<QAFPassSyncState>(new QAFPassSyncState());
    state->items_ = std::move(items);
    return state;
}

bool QAFPassSyncState::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QAFPassSyncState*>(&other);
    // With equal sizes, finding each of this side's IDs in the other map is enough to show that
    // both hold the same IDs.
    if (!o || o->items_.size() != items_.size()) return false;
    for (const auto& [id, item] : items_) {
        auto it = o->items_.find(id);
        if (it == o->items_.end() || !it->second->isEqual(*item)) return false;
    }
    return true;
}

// MARK: - Comparing the sides

std::vector<QAFPassSyncPlanItem> QAFPassSyncPlan(const QAFPassSyncState& phone, const QAFPassSyncState& watch,
                                                 const QAFPassSyncAgreements& agreed) {
    // The union of all three key sets, so a pass that both sides have lost still turns up through
    // its agreement and can be forgotten. A removal needs an agreement: with `agreed` empty, a
    // pass on one side alone is copied to the other and nothing is deleted.
    std::set<std::string> ids;
    for (const auto& [id, item] : phone.items()) ids.insert(id);
    for (const auto& [id, item] : watch.items()) ids.insert(id);
    for (const auto& [id, agreement] : agreed) ids.insert(id);
    std::map<QAFPassSyncStep, std::vector<QAFPassSyncPlanItem>> steps;
    for (const auto& id : ids) {
        auto p = phone.items().find(id);
        auto w = watch.items().find(id);
        auto a = agreed.find(id);
        const bool onPhone = p != phone.items().end(), onWatch = w != watch.items().end(), known = a != agreed.end();
        auto add = [&](QAFPassSyncStep step, bool update) { steps[step].push_back({id, step, update}); };
        if (onPhone && onWatch) {
            // Each side is measured against its own agreed hash, because the same pass may be
            // stored differently on the two sides. Example: agreed A for the phone and B for the
            // watch, now C and B, so only the phone changed and its copy is sent as an update.
            // Without an agreement both flags are true and say nothing, which is why `both` then
            // compares the two hashes directly.
            const bool phoneChanged = !known || p->second->manifestHash != a->second.phoneHash;
            const bool watchChanged = !known || w->second->manifestHash != a->second.watchHash;
            // Both took it on their own, or both changed it: the copy of the pass's home wins.
            const bool both = known ? phoneChanged && watchChanged : p->second->manifestHash != w->second->manifestHash;
            // It is enough that one side calls the pass type 1. Example: no agreement, hashes A
            // and B, type 1 on the watch: the watch's copy is fetched over the phone's. With any
            // other type the phone's copy is sent. With equal hashes and no agreement no transfer
            // applies, and the plan is Agree.
            const bool payment = p->second->passType == 1 || w->second->passType == 1;
            if (both) add(payment ? QAFPassSyncStep::FetchFromWatch : QAFPassSyncStep::SendToWatch, true);
            else if (known && phoneChanged) add(QAFPassSyncStep::SendToWatch, true);
            else if (known && watchChanged) add(QAFPassSyncStep::FetchFromWatch, true);
            else add(QAFPassSyncStep::Agree, false);
        } else if (onPhone) {
            // Gone from the watch: removed there, unless the phone changed it since.
            if (known && p->second->manifestHash == a->second.phoneHash) add(QAFPassSyncStep::RemoveFromPhone, false);
            else add(QAFPassSyncStep::SendToWatch, false);
        } else if (onWatch) {
            // The mirror case: the phone lost a pass that the watch still holds as agreed, so the
            // removal is carried over to the watch. Had the watch changed it since, the changed
            // pass would come back to the phone instead.
            if (known && w->second->manifestHash == a->second.watchHash) add(QAFPassSyncStep::RemoveFromWatch, false);
            else add(QAFPassSyncStep::FetchFromWatch, false);
        } else {
            // Neither side has the pass, so just its agreement is left to drop.
            add(QAFPassSyncStep::Forget, false);
        }
    }
    // Removals come before transfers, and within one step the passes follow the order of their
    // IDs, since `ids` is a sorted set. The executor works through the list in exactly this order.
    std::vector<QAFPassSyncPlanItem> out;
    for (QAFPassSyncStep step : {QAFPassSyncStep::RemoveFromWatch, QAFPassSyncStep::RemoveFromPhone,
                                 QAFPassSyncStep::SendToWatch, QAFPassSyncStep::FetchFromWatch, QAFPassSyncStep::Agree,
                                 QAFPassSyncStep::Forget})
        for (auto& item : steps[step]) out.push_back(std::move(item));
    return out;
}

std::string QAFPassSyncReconciledStatePath() { return QAFHomeDirectoryPath() + "/PassSyncState.plist"; }

namespace {

// Empty when there is no watch or it has no pairing ID. The string ties the stored agreements to
// one pairing.
std::string currentPairing() {
    auto device = QAFPairedOrPairingDevice();
    auto id = device ? device->pairingID() : std::nullopt;
    return id ? id->UUIDString() : std::string();
}

QAFPassSyncAgreements loadAgreements(const std::string& pairing) {
    const KQDictionary stored = KQPlist::read(QAFPassSyncReconciledStatePath()).dictionaryValue();
    QAFPassSyncAgreements out;
    // Agreements made with another watch must not be used: a pass missing on the new watch would
    // look as if it had been deleted there, and would be removed from the phone. Starting with
    // none, the first exchange with a new pairing can only copy, agree or skip.
    if (stored.get("pairingID").stringValue() != pairing) return out;
    for (const auto& [id, entry] : stored.get("passes").dictionaryValue()) {
        const KQDictionary sides = entry.dictionaryValue();
        // An entry lacking either hash is left out, so its pass counts as never agreed on.
        if (id.isString() && sides.get("phone").isData() && sides.get("watch").isData())
            out[id.stringValue()] = {sides.get("phone").dataValue(), sides.get("watch").dataValue()};
    }
    return out;
}

// Replaces the whole file, so it holds the agreements of a single pairing at a time. A failed
// write is only logged; the next exchange then compares with whatever the file held before.
void saveAgreements(const std::string& pairing, const QAFPassSyncAgreements& agreements) {
    KQDictionary passes;
    for (const auto& [id, sides] : agreements) passes.set(id, KQDictionary{{"phone", sides.phoneHash}, {"watch", sides.watchHash}});
    if (!KQPlist::write(KQDictionary{{"pairingID", pairing}, {"passes", passes}}, QAFPassSyncReconciledStatePath()))
        QAFError(QAFLogGeneral(), "Pass sync: could not keep the agreed state at %@", QAFPassSyncReconciledStatePath());
}

// Folds four random bytes into one number, first byte highest: 01 02 03 04 gives 0x01020304. The
// ID lets answers to an earlier exchange be told from those to the current one.
uint32_t freshSyncID() {
    uint32_t value = 0;
    for (uint8_t byte : KQCrypto::randomBytes(4)) value = (value << 8) | byte;
    return value;
}

std::shared_ptr<QAFProtoCatalog> catalogPart(const std::shared_ptr<QKCatalog>& catalog) {
    auto part = QAFProtoCatalog::init();
    part->setCatalogData(QAFSecureArchiveObject(catalog));
    return part;
}

// Null when the message has no catalog part or the part has no data. Both receiving sides take
// null as nothing to apply.
std::shared_ptr<QKCatalog> catalogOf(const QAFProtoPassSyncCatalog& message) {
    const auto& part = message.catalog();
    return part && part->catalogData() ? QAFSecureUnarchiveObject<QKCatalog>(*part->catalogData()) : nullptr;
}

// The words are used in log lines only. Agree and Forget share the default, as _queue_takeState
// settles them without queueing a step.
const char* stepName(QAFPassSyncStep step) {
    switch (step) {
    case QAFPassSyncStep::SendToWatch: return "send";
    case QAFPassSyncStep::FetchFromWatch: return "fetch";
    case QAFPassSyncStep::RemoveFromWatch: return "remove on the watch";
    case QAFPassSyncStep::RemoveFromPhone: return "remove here";
    default: return "agree";
    }
}

}  // namespace

// MARK: - Service

struct QAFPassSyncService::Exchange {
    // What the exchange expects next, which decides whether an incoming message is accepted. State
    // is the watch's list of passes, Answer its reply to the current step, and Hook the completion
    // of a library hook on this side. No message from the watch can advance the exchange while it
    // waits for a hook.
    enum class Waiting { State, Answer, Hook };
    uint32_t syncID = 0;
    // Fixed when the exchange begins, so the agreements are saved for the watch they were loaded
    // for even if another becomes active meanwhile.
    std::string pairing;
    Waiting waiting = Waiting::State;
    // The phone's passes as they were at the start; they are not read again while steps run. A
    // pass changed here in the meantime is picked up by the next exchange.
    std::shared_ptr<QAFPassSyncState> phone;
    std::shared_ptr<QAFPassSyncState> watch;
    // A working copy of the stored agreements, changed as steps succeed and written back once when
    // the exchange ends.
    QAFPassSyncAgreements agreed;
    std::deque<QAFPassSyncPlanItem> steps;
    // The step under way, already taken off `steps`. It is empty before the first step and between
    // steps, and answers are refused while it is.
    std::optional<QAFPassSyncPlanItem> current;
    // Passes taken from the watch whose phone-side hash still has to be read back from the
    // library.
    std::vector<std::string> fetched;
    std::map<QAFPassSyncStep, size_t> done;
    size_t failed = 0;
};

// The engine must already be owned by a shared_ptr, because self() relies on shared_from_this.
// Messages can arrive once the handlers are set, but nothing is sent before start().
void QAFPassSyncService::initWithEngineRole(int64_t role) {
    role_ = role;
    queue_ = KQQueue::serial("com.orvane.passes.passSyncQueue");
    service_ = QLXService::initWithService(QAFPassSyncServiceName);
    // The service is owned by the engine and keeps these handlers, so a strong reference here
    // would keep the engine alive for ever.
    std::weak_ptr<QAFPassSyncService> weak = self();
    // Only what the watch sends is registered. StateRequest, PassRequest and RemovePass go the
    // other way and are answered by QAFPassSyncWatchSide.
    for (QAFPassSyncMessageType type : {QAFPassSyncMessageType::State, QAFPassSyncMessageType::Pass,
                                        QAFPassSyncMessageType::Result, QAFPassSyncMessageType::Settings,
                                        QAFPassSyncMessageType::Catalog, QAFPassSyncMessageType::Suggestion})
        service_->setProtobufActionForIncomingRequestsOfType(
            [weak, type](const QLXProtobufRef& message) {
                if (auto engine = weak.lock()) engine->_queue_handle(type, message ? message->data() : KQData{});
            },
            uint16_t(type));
    service_->addDelegateQueue(std::weak_ptr<QLXServiceDelegate>(self()), queue_);
}

std::shared_ptr<QAFPassSyncService> QAFPassSyncService::self() {
    return std::static_pointer_cast<QAFPassSyncService>(shared_from_this());
}

void QAFPassSyncService::record(std::string entry) {
    std::lock_guard lock(mutex_);
    journal_.push_back(std::move(entry));
}

std::vector<std::string> QAFPassSyncService::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

std::shared_ptr<QAFPassSyncState> QAFPassSyncService::lastSyncState() const {
    std::lock_guard lock(mutex_);
    return lastState_;
}

bool QAFPassSyncService::isSyncing() const {
    std::lock_guard lock(mutex_);
    return exchange_ != nullptr;
}

// Both conditions are read under one lock. Callers use it before queueing work, and _queue_begin
// asks again because messages may have been switched off by the time the block runs.
bool QAFPassSyncService::sending() const {
    std::lock_guard lock(mutex_);
    return started_ && !dropAll_;
}

void QAFPassSyncService::start() {
    // record() takes mutex_ itself, so it has to run before the lock below; inside it the mutex
    // would be locked twice.
    record("start");
    std::lock_guard lock(mutex_);
    started_ = true;
}

void QAFPassSyncService::initiateSync() {
    record("initiateSync");
    suggestSync();
}

// The common entry for local changes and for the watch's suggestion. It never runs an exchange
// directly: the start is queued, and _queue_begin decides whether to begin one or to remember the
// wish until the current one ends.
void QAFPassSyncService::suggestSync() {
    record("suggestSync");
    if (!sending()) return;
    std::weak_ptr<QAFPassSyncService> weak = self();
    queue_->async([weak] {
        if (auto engine = weak.lock()) engine->_queue_begin();
    });
}

void QAFPassSyncService::handlePassLibraryChanged() {
    record("handlePassLibraryChanged");
    suggestSync();
}

void QAFPassSyncService::handleCatalogChanged(const std::shared_ptr<QKCatalog>& catalog) {
    record("handleCatalogChanged " + (catalog ? catalog->description() : std::string("(null)")));
    if (!catalog || !sending()) return;
    auto message = QAFProtoPassSyncCatalog::init();
    message->setCatalog(catalogPart(catalog));
    std::weak_ptr<QAFPassSyncService> weak = self();
    // The message is turned into bytes before the hop, so the queued block sends the catalog as it
    // was at the time of the call.
    queue_->async([weak, bytes = message->data()] {
        if (auto engine = weak.lock()) engine->_queue_send(QAFPassSyncMessageType::Catalog, bytes);
    });
}

void QAFPassSyncService::handleSettingsChangedForPassWithUniqueID(int64_t settings, const std::string& uniqueID) {
    record(KQFormat("handleSettingsChanged %lld %s", static_cast<long long>(settings), uniqueID.c_str()));
    if (!sending()) return;
    auto message = QAFProtoPassSyncSettings::init();
    message->setUniqueID(uniqueID);
    // The signed settings cross the wire as unsigned with the same bits, and the receiver casts
    // them back: -1 travels as 2^64 - 1 and arrives as -1.
    message->setSettings(static_cast<uint64_t>(settings));
    std::weak_ptr<QAFPassSyncService> weak = self();
    queue_->async([weak, bytes = message->data()] {
        if (auto engine = weak.lock()) engine->_queue_send(QAFPassSyncMessageType::Settings, bytes);
    });
}

void QAFPassSyncService::setDropAllMessages(bool drop) {
    record(drop ? "setDropAllMessages YES" : "setDropAllMessages NO");
    {
        // The lock covers the flag alone. The flag is set before the block below is queued, so an
        // exchange that block ends cannot be followed by a new one while messages are dropped.
        std::lock_guard lock(mutex_);
        dropAll_ = drop;
    }
    if (!drop) return;
    std::weak_ptr<QAFPassSyncService> weak = self();
    // An exchange under way is given up at once rather than left to its timeout, since its answers
    // would now be dropped. The steps it finished are still saved.
    queue_->async([weak] {
        if (auto engine = weak.lock()) engine->_queue_finish(false, "messages are dropped");
    });
}

bool QAFPassSyncService::dropAllMessages() const {
    std::lock_guard lock(mutex_);
    return dropAll_;
}

// MARK: - The exchange (passSyncQueue)

void QAFPassSyncService::_queue_send(QAFPassSyncMessageType type, const KQData& bytes) {
    std::weak_ptr<QAFPassSyncService> weak = self();
    // Remembers which exchange the message belongs to, with 0 for one sent outside any exchange,
    // such as the closing catalog. The failure handler can then tell whether that exchange is
    // still the current one.
    const uint32_t syncID = exchange_ ? exchange_->syncID : 0;
    QAFProtoSendWithOptions(
        service_, QLXProtobuf::initWithProtobufData(bytes, uint16_t(type), false), 200, KQValue(), false,
        [weak, type, syncID](KQErrorRef error) {
            QAFError(QAFLogGeneral(), "Pass sync: could not send message of type %u: %@", unsigned(type),
                     error ? error->description() : std::string("(null)"));
            auto engine = weak.lock();
            if (!engine) return;
            // The exchange may be touched on the queue only, hence the hop. The block holds the
            // engine strongly, so it lives until the check is done, and a late failure from an
            // earlier exchange finds another sync ID and changes nothing.
            engine->queue_->async([engine, syncID] {
                if (engine->exchange_ && engine->exchange_->syncID == syncID)
                    engine->_queue_finish(false, "a message could not be sent");
            });
        },
        KQDictionary{{QLXSendMessageOptionTimeoutKey, QAFPassSyncAnswerTimeout}});
}

void QAFPassSyncService::_queue_await() {
    // Timers are not cancelled but outdated: each wait, accepted answer and end of an exchange
    // raises the counter, and a timer acts only if its own number is still current. Example: a
    // wait takes 5, the answer raises the counter to 6, and the timer of 5 later does nothing.
    const uint64_t generation = ++waitGeneration_;
    std::weak_ptr<QAFPassSyncService> weak = self();
    queue_->after(QAFPassSyncAnswerTimeout, [weak, generation] {
        auto engine = weak.lock();
        if (engine && engine->exchange_ && engine->waitGeneration_ == generation)
            engine->_queue_finish(false, "the watch did not answer");
    });
}

void QAFPassSyncService::_queue_begin() {
    // Only one exchange runs at a time. However many suggestions arrive during it, they leave a
    // single flag, and _queue_finish starts one more exchange for all of them.
    if (exchange_) {
        suggestedMeanwhile_ = true;
        return;
    }
    if (!sending()) return;
    auto exchange = std::make_shared<Exchange>();
    exchange->syncID = freshSyncID();
    exchange->pairing = currentPairing();
    exchange->agreed = loadAgreements(exchange->pairing);
    // The stored agreements know no pass type, so these items carry type 0. A hook that compares
    // them with real items through isEqual would find a type 1 pass different even with the same
    // hash; the hashes themselves can be compared.
    std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>> agreedHere;
    for (const auto& [id, sides] : exchange->agreed)
        agreedHere[id] = QAFPassSyncStateItem::initWithUniqueIDPassTypeManifestHash(id, 0, sides.phoneHash);
    exchange->phone = currentLibraryPassSyncStateWithReconciledState(QAFPassSyncState::initWithItems(agreedHere));
    // A hook that returns null is taken as an empty library, so the code further on can use
    // `phone` without a check.
    if (!exchange->phone) exchange->phone = QAFPassSyncState::initWithPasses({});
    {
        std::lock_guard lock(mutex_);
        // Both fields are read by other threads through lastSyncState() and isSyncing(), so they
        // are written under the lock. lastState_ stays after the exchange has ended.
        lastState_ = exchange->phone;
        exchange_ = exchange;
    }
    QAFNotice(QAFLogGeneral(), "Pass sync: asking the watch for its passes (sync ID %u, %lu passes here)",
              exchange->syncID, static_cast<unsigned long>(exchange->phone->items().size()));
    auto request = QAFProtoPassSyncStateRequest::init();
    request->setSyncID(exchange->syncID);
    exchange->waiting = Exchange::Waiting::State;
    _queue_send(QAFPassSyncMessageType::StateRequest, request->data());
    _queue_await();
}

void QAFPassSyncService::_queue_handle(QAFPassSyncMessageType type, const KQData& bytes) {
    // Handlers may be called from any thread. Off the queue, the message is queued again with its
    // own copy of the bytes, and all that follows can use the exchange without a lock.
    if (!queue_->isCurrent()) {
        std::weak_ptr<QAFPassSyncService> weak = self();
        queue_->async([weak, type, bytes] {
            if (auto engine = weak.lock()) engine->_queue_handle(type, bytes);
        });
        return;
    }
    // Checked after the hop, so a message that was already waiting when dropping was switched on
    // is dropped as well.
    if (dropAllMessages()) {
        QAFNotice(QAFLogGeneral(), "Pass sync: dropping message of type %u", unsigned(type));
        return;
    }
    switch (type) {
    case QAFPassSyncMessageType::State: return _queue_takeState(bytes);
    case QAFPassSyncMessageType::Pass: return _queue_takePass(bytes);
    case QAFPassSyncMessageType::Result: return _queue_takeResult(bytes);
    case QAFPassSyncMessageType::Settings: {
        auto message = QAFProtoPassSyncSettings::initWithData(bytes);
        // The ID comes from the other device and is checked before it reaches a hook. Settings
        // must be present too, as a missing value would otherwise pass for a real one.
        if (!message || !message->uniqueID() || !QKPassUniqueIDIsValid(*message->uniqueID()) || !message->hasSettings()) {
            QAFWarning(QAFLogGeneral(), "Pass sync: dropping settings without a sound unique ID or settings");
            return;
        }
        return handleIncomingPassSettingsForPassWithUniqueID(static_cast<int64_t>(message->settings()), *message->uniqueID());
    }
    case QAFPassSyncMessageType::Catalog: {
        auto message = QAFProtoPassSyncCatalog::initWithData(bytes);
        auto catalog = message ? catalogOf(*message) : nullptr;
        if (!catalog) {
            QAFWarning(QAFLogGeneral(), "Pass sync: dropping a catalog that does not decode");
            return;
        }
        return handleIncomingCatalog(catalog);
    }
    case QAFPassSyncMessageType::Suggestion:
        QAFNotice(QAFLogGeneral(), "Pass sync: the watch's passes changed");
        // Goes through suggestSync, so a suggestion that arrives during an exchange is remembered
        // and leads to another one afterwards.
        return suggestSync();
    default:
        return;
    }
}

void QAFPassSyncService::_queue_takeState(const KQData& bytes) {
    auto message = QAFProtoPassSyncState::initWithData(bytes);
    auto exchange = exchange_;
    // Taken only while this exchange waits for a state with this sync ID. A repeated state or one
    // from an exchange already given up would otherwise plan its steps a second time.
    if (!message || !exchange || exchange->waiting != Exchange::Waiting::State || message->syncID() != exchange->syncID) {
        QAFNotice(QAFLogGeneral(), "Pass sync: ignoring a state that answers no exchange under way");
        return;
    }
    std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>> items;
    for (const auto& entry : message->entries()) {
        if (!entry || !entry->uniqueID() || !QKPassUniqueIDIsValid(*entry->uniqueID())) {
            QAFWarning(QAFLogGeneral(), "Pass sync: leaving out a watch pass without a sound unique ID");
            continue;
        }
        // A missing manifest hash becomes an empty one, which differs from any real agreed hash,
        // so the watch's pass then counts as changed. Of two entries with the same ID the later
        // one stays.
        items[*entry->uniqueID()] = QAFPassSyncStateItem::initWithUniqueIDPassTypeManifestHash(
            *entry->uniqueID(), entry->passType(), entry->manifestHash().value_or(KQData{}));
    }
    exchange->watch = QAFPassSyncState::initWithItems(std::move(items));
    for (auto& item : QAFPassSyncPlan(*exchange->phone, *exchange->watch, exchange->agreed)) {
        // Agree and Forget need no message and are settled right here. The at() calls cannot fail,
        // since Agree is planned only for a pass that both sides hold. The remaining steps are
        // queued in the order of the plan.
        if (item.step == QAFPassSyncStep::Agree)
            exchange->agreed[item.uniqueID] = {exchange->phone->items().at(item.uniqueID)->manifestHash,
                                               exchange->watch->items().at(item.uniqueID)->manifestHash};
        else if (item.step == QAFPassSyncStep::Forget)
            exchange->agreed.erase(item.uniqueID);
        else
            exchange->steps.push_back(std::move(item));
    }
    QAFNotice(QAFLogGeneral(), "Pass sync: the watch holds %lu passes; %lu to bring in step (sync ID %u)",
              static_cast<unsigned long>(exchange->watch->items().size()),
              static_cast<unsigned long>(exchange->steps.size()), exchange->syncID);
    // The state has arrived, so the timer set by _queue_begin is outdated before the first step
    // sets its own.
    ++waitGeneration_;
    _queue_next();
}

// Gives the bytes to send for a pass, or nullopt when the hook has none. A pass that is not a
// payment pass, or data that does not decode, goes out unchanged. A payment pass is changed in
// memory only: the library's copy stays as it is, and the agreement later records the library's
// hash, not that of these bytes.
std::optional<KQData> QAFPassSyncService::_queue_preparedPassData(const std::string& uniqueID) {
    auto data = passSyncEngineDataForPassWithUniqueID(*this, uniqueID);
    if (!data) return std::nullopt;
    auto payment = std::dynamic_pointer_cast<QKPaymentPass>(QKPass::passWithArchiveData(*data));
    if (!payment) return data;
    // The watch gets a card that knows which of its applications live on its
    // secure elements, and the transit state it last reported.
    const auto elements = QAFPairedDeviceSecureElementIdentifiers();
    // With no known secure elements the applications stay as they are in the archive; the transit
    // state is updated in either case.
    if (!elements.empty()) QAFIdentifyDevicePaymentApplicationsForPass(*payment, elements);
    QAFUpdateTransitPassPropertiesForPass(*payment, QAFTrovikDatabase::sharedDatabase()->transitStateForPassWithUniqueID(uniqueID));
    return payment->archiveData();
}

// Starts one step and returns; the answer, a hook or the timeout carries on through
// _queue_stepDone or _queue_finish. With no steps left, the exchange ends as completed.
void QAFPassSyncService::_queue_next() {
    auto exchange = exchange_;
    if (!exchange) return;
    if (exchange->steps.empty()) return _queue_finish(true, nullptr);
    // The item moves into `current` first, because the answer handlers check the incoming message
    // against it.
    exchange->current = exchange->steps.front();
    exchange->steps.pop_front();
    const QAFPassSyncPlanItem& item = *exchange->current;
    QAFNotice(QAFLogGeneral(), "Pass sync: %{public}@ pass %@%{public}@", std::string(stepName(item.step)), item.uniqueID,
              std::string(item.update ? " (update)" : ""));
    exchange->waiting = Exchange::Waiting::Answer;
    // A request that names the pass; the watch answers it.
    auto askAboutPass = [&](auto record, QAFPassSyncMessageType type) {
        record->setSyncID(exchange->syncID);
        record->setUniqueID(item.uniqueID);
        _queue_send(type, record->data());
        _queue_await();
    };
    switch (item.step) {
    case QAFPassSyncStep::SendToWatch: {
        auto data = _queue_preparedPassData(item.uniqueID);
        // The pass may have left the library since the exchange began. The step is counted as
        // failed and the others go on.
        if (!data) {
            QAFWarning(QAFLogGeneral(), "Pass sync: no data for pass %@", item.uniqueID);
            return _queue_stepDone(false, std::nullopt);
        }
        auto message = QAFProtoPassSyncPass::init();
        message->setSyncID(exchange->syncID);
        message->setPassData(*data);
        message->setSettings(static_cast<uint64_t>(settingsForPassWithUniqueID(item.uniqueID)));
        _queue_send(QAFPassSyncMessageType::Pass, message->data());
        return _queue_await();
    }
    case QAFPassSyncStep::FetchFromWatch:
        return askAboutPass(QAFProtoPassSyncPassRequest::init(), QAFPassSyncMessageType::PassRequest);
    case QAFPassSyncStep::RemoveFromWatch:
        return askAboutPass(QAFProtoPassSyncRemovePass::init(), QAFPassSyncMessageType::RemovePass);
    case QAFPassSyncStep::RemoveFromPhone: {
        // The work is on this side now, so messages from the watch are refused and no timer is
        // set.
        exchange->waiting = Exchange::Waiting::Hook;
        std::weak_ptr<QAFPassSyncService> weak = self();
        auto done = once(
            [weak, exchange](bool success) {
                auto engine = weak.lock();
                if (!engine) return;
                // Even a hook that completes at once reaches _queue_stepDone through the queue. A
                // direct call would reset `current` while this method still refers to its item.
                // The comparison by pointer ignores a completion that comes after its exchange has
                // ended.
                engine->queue_->async([engine, exchange, success] {
                    if (engine->exchange_ == exchange) engine->_queue_stepDone(success, std::nullopt);
                });
            },
            "pass sync remove completion");
        return passSyncEngineRequestsRemovePassWithUniqueIDCompletion(*this, item.uniqueID,
                                                                      [done](bool ok) { done(ok); });
    }
    default:
        return _queue_stepDone(true, std::nullopt);
    }
}

void QAFPassSyncService::_queue_takePass(const KQData& bytes) {
    auto message = QAFProtoPassSyncPass::initWithData(bytes);
    auto exchange = exchange_;
    // unused
    if (!message || !exchange || exchange->waiting != Exchange::Waiting::Answer || !exchange->current ||
        exchange->current->step != QAFPassSyncStep::FetchFromWatch || message->syncID() != exchange->syncID) {
        QAFNotice(QAFLogGeneral(), "Pass sync: ignoring a pass that answers no request under way");
        return;
    }
    // The watch has answered, so its timer must not end the exchange while the hook below is still
    // storing the pass.
    ++waitGeneration_;
    // A copy, because _queue_stepDone resets `current` and a reference into it would dangle.
    const QAFPassSyncPlanItem item = *exchange->current;
    const KQData data = message->passData().value_or(KQData{});
    auto pass = QKPass::passWithArchiveData(data);
    // The data must hold the very pass that was asked for. Without this check one pass could be
    // stored under the agreement of another.
    if (!pass || pass->uniqueID != item.uniqueID) {
        QAFWarning(QAFLogGeneral(), "Pass sync: the watch's data for pass %@ makes no such pass", item.uniqueID);
        return _queue_stepDone(false, std::nullopt);
    }
    // Settings are handed on only when they differ from this side's, and before the pass itself is
    // stored.
    if (message->hasSettings() &&
        static_cast<int64_t>(message->settings()) != settingsForPassWithUniqueID(item.uniqueID))
        handleIncomingPassSettingsForPassWithUniqueID(static_cast<int64_t>(message->settings()), item.uniqueID);
    exchange->waiting = Exchange::Waiting::Hook;
    std::weak_ptr<QAFPassSyncService> weak = self();
    // The hash the watch reported in its state, not one computed from the received data. It is the
    // value the watch's next state is compared with. at() finds it because a fetch is planned only
    // for passes in that state.
    const KQData watchHash = exchange->watch->items().at(item.uniqueID)->manifestHash;
    auto done = once(
        [weak, exchange, watchHash](bool success) {
            auto engine = weak.lock();
            if (!engine) return;
            engine->queue_->async([engine, exchange, watchHash, success] {
                if (engine->exchange_ == exchange) engine->_queue_stepDone(success, watchHash);
            });
        },
        item.update ? "pass sync update completion" : "pass sync add completion");
    auto stateItem = QAFPassSyncStateItem::initWithPass(*pass);
    // `update` is set when the phone held its own copy at the start of the exchange, and clear
    // when the pass is new here.
    if (item.update)
        passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(*this, data, stateItem, [done](bool ok) { done(ok); });
    else
        passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(*this, data, stateItem, [done](bool ok) { done(ok); });
}

void QAFPassSyncService::_queue_takeResult(const KQData& bytes) {
    auto message = QAFProtoPassSyncResult::initWithData(bytes);
    // An answer has to fit the sync ID, the waiting state and the pass of the current step. An
    // empty or missing ID is let through and counted for the current step, which is unambiguous
    // because one step runs at a time.
    auto exchange = exchange_;
    // A pass the watch could not read comes back without its unique ID.
    if (!message || !exchange || exchange->waiting != Exchange::Waiting::Answer || !exchange->current ||
        message->syncID() != exchange->syncID ||
        (message->uniqueID() && !message->uniqueID()->empty() && *message->uniqueID() != exchange->current->uniqueID)) {
        QAFNotice(QAFLogGeneral(), "Pass sync: ignoring a result that answers no request under way");
        return;
    }
    ++waitGeneration_;
    // A result answering a fetch means the watch no longer has the pass.
    const bool success = message->success() && exchange->current->step != QAFPassSyncStep::FetchFromWatch;
    // The result's manifest hash is what the watch computed for the copy it stored. It matters
    // after a send; a removal ignores it.
    _queue_stepDone(success, message->manifestHash());
}

// The single end of each step, whether it succeeded or not. It records the outcome in `agreed` and
// goes on to the next step. Without a current step it does nothing, so a second call for the same
// step has no effect.
void QAFPassSyncService::_queue_stepDone(bool success, std::optional<KQData> watchHash) {
    auto exchange = exchange_;
    if (!exchange || !exchange->current) return;
    // Copied before the reset, which destroys the item inside the optional.
    const QAFPassSyncPlanItem item = *exchange->current;
    exchange->current.reset();
    if (!success) {
        QAFWarning(QAFLogGeneral(), "Pass sync: could not %{public}@ pass %@", std::string(stepName(item.step)),
                   item.uniqueID);
        // The agreement is left as it was, so the next exchange sees the same difference and plans
        // the step again. One failed pass does not stop the others.
        ++exchange->failed;
        return _queue_next();
    }
    ++exchange->done[item.step];
    switch (item.step) {
    case QAFPassSyncStep::SendToWatch:
        // The phone's hash is the one from the start of the exchange. If the pass changed here
        // since, its new hash differs from the agreed one, and the next exchange sends it again.
        exchange->agreed[item.uniqueID] = {exchange->phone->items().at(item.uniqueID)->manifestHash,
                                           watchHash.value_or(KQData{})};
        break;
    case QAFPassSyncStep::FetchFromWatch:
        // The phone's hash of its new copy is read once the exchange ends.
        exchange->agreed[item.uniqueID] = {KQData{}, watchHash.value_or(KQData{})};
        exchange->fetched.push_back(item.uniqueID);
        break;
    default:
        // After a removal neither side holds the pass. A leftover agreement would make a later
        // copy with the same hash look like one deleted on the other side, and it would be
        // removed.
        exchange->agreed.erase(item.uniqueID);
        break;
    }
    _queue_next();
}

// Ends the exchange, completed or given up. In both cases the agreements reached so far are saved,
// so an exchange cut short after three of five steps leaves just the other two to plan again.
// Without an exchange it returns at once, which makes late calls harmless.
void QAFPassSyncService::_queue_finish(bool completed, const char* why) {
    auto exchange = exchange_;
    if (!exchange) return;
    ++waitGeneration_;
    if (!exchange->fetched.empty()) {
        // This side may store a fetched pass differently: its own copy's hash is what it agreed on.
        auto now = currentLibraryPassSyncStateWithReconciledState(nullptr);
        // A fetched pass that the library does not list loses its agreement. It then counts as new
        // on the watch and is fetched again, whereas an agreement kept with an empty phone hash
        // would lead to its removal from the watch.
        for (const auto& id : exchange->fetched) {
            std::shared_ptr<QAFPassSyncStateItem> mine;
            if (now)
                if (auto it = now->items().find(id); it != now->items().end()) mine = it->second;
            if (mine) exchange->agreed[id].phoneHash = mine->manifestHash;
            else exchange->agreed.erase(id);
        }
    }
    saveAgreements(exchange->pairing, exchange->agreed);
    {
        // The exchange is cleared before the catalog goes out, so that message carries sync ID 0
        // and its failure cannot end an exchange. The local pointer keeps the object alive for the
        // log lines below.
        std::lock_guard lock(mutex_);
        exchange_.reset();
    }
    if (completed) {
        // Only a completed exchange is followed by the catalog, so that the passes it refers to
        // have had their turn first.
        if (auto catalog = catalogToSend()) {
            auto message = QAFProtoPassSyncCatalog::init();
            message->setCatalog(catalogPart(catalog));
            _queue_send(QAFPassSyncMessageType::Catalog, message->data());
        }
        QAFNotice(QAFLogGeneral(),
                  "Pass sync finished (sync ID %u): %lu sent, %lu fetched, %lu removed on the watch, %lu removed here, %lu "
                  "failed",
                  exchange->syncID, static_cast<unsigned long>(exchange->done[QAFPassSyncStep::SendToWatch]),
                  static_cast<unsigned long>(exchange->done[QAFPassSyncStep::FetchFromWatch]),
                  static_cast<unsigned long>(exchange->done[QAFPassSyncStep::RemoveFromWatch]),
                  static_cast<unsigned long>(exchange->done[QAFPassSyncStep::RemoveFromPhone]),
                  static_cast<unsigned long>(exchange->failed));
    } else {
        QAFWarning(QAFLogGeneral(), "Pass sync given up (sync ID %u): %{public}@", exchange->syncID,
                   std::string(why ? why : ""));
    }
    // The flag is cleared before the new start. _queue_begin reads the state afresh and returns
    // without doing anything if messages are dropped by then.
    if (suggestedMeanwhile_) {
        suggestedMeanwhile_ = false;
        _queue_begin();
    }
}

// MARK: - Hooks (defaults)

std::shared_ptr<QAFPassSyncState> QAFPassSyncService::currentLibraryPassSyncStateWithReconciledState(
    const std::shared_ptr<QAFPassSyncState>&) {
    // An engine without its own hooks reports an empty library. The hooks that store or remove a
    // pass answer false, so such steps count as failed and no agreement is made for them.
    return QAFPassSyncState::initWithPasses({});
}

int64_t QAFPassSyncService::settingsForPassWithUniqueID(const std::string&) { return 0; }
void QAFPassSyncService::handleIncomingPassSettingsForPassWithUniqueID(int64_t, const std::string&) {}
void QAFPassSyncService::handleIncomingCatalog(const std::shared_ptr<QKCatalog>&) {}
std::shared_ptr<QKCatalog> QAFPassSyncService::catalogToSend() { return nullptr; }

void QAFPassSyncService::passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(
    QAFPassSyncService&, const KQData&, const std::shared_ptr<QAFPassSyncStateItem>&, Completion completion) {
    // The completion must be called even when nothing is done: the exchange waits for it without a
    // timer.
    if (completion) completion(false);
}

void QAFPassSyncService::passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(
    QAFPassSyncService&, const KQData&, const std::shared_ptr<QAFPassSyncStateItem>&, Completion completion) {
    if (completion) completion(false);
}

void QAFPassSyncService::passSyncEngineRequestsRemovePassWithUniqueIDCompletion(QAFPassSyncService&,
                                                                              const std::string&,
                                                                              Completion completion) {
    if (completion) completion(false);
}

std::optional<KQData> QAFPassSyncService::passSyncEngineDataForPassWithUniqueID(QAFPassSyncService&,
                                                                              const std::string&) {
    // No data makes a send step fail before any message goes out.
    return std::nullopt;
}

// MARK: - Test face

KQOnceCallback<bool> QAFPassSyncService::once(Completion answered, const char* name) {
    // Wraps a completion so that an empty one can be called without harm; calling an empty
    // std::function would throw.
    return KQOnceCallback<bool>([answered = std::move(answered)](bool ok) {
        if (answered) answered(ok);
    }, name);
}

namespace {

// Null when the data holds no readable pass. The hooks called below then get a null state item
// along with the raw data.
std::shared_ptr<QAFPassSyncStateItem> itemOf(const KQData& data) {
    auto pass = QKPass::passWithArchiveData(data);
    return pass ? QAFPassSyncStateItem::initWithPass(*pass) : nullptr;
}

}  // namespace

void QAFPassSyncService::_requestAddPassData(KQData passData, Completion answered) {
    // Calls the add hook as an incoming pass would, but outside any exchange: no sync ID is
    // checked and no agreement changes. The block holds the engine strongly, so it lives until the
    // hook has been called.
    auto self = this->self();
    auto done = once(std::move(answered), "pass sync add completion");
    queue_->async([self, passData = std::move(passData), done] {
        self->passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(*self, passData, itemOf(passData),
                                                                          [done](bool ok) { done(ok); });
    });
}

void QAFPassSyncService::_requestUpdatePassData(KQData passData, Completion answered) {
    auto self = this->self();
    auto done = once(std::move(answered), "pass sync update completion");
    queue_->async([self, passData = std::move(passData), done] {
        self->passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(*self, passData, itemOf(passData),
                                                                             [done](bool ok) { done(ok); });
    });
}

void QAFPassSyncService::_requestRemovePassWithUniqueID(std::string uniqueID, Completion answered) {
    auto self = this->self();
    auto done = once(std::move(answered), "pass sync remove completion");
    queue_->async([self, uniqueID = std::move(uniqueID), done] {
        self->passSyncEngineRequestsRemovePassWithUniqueIDCompletion(*self, uniqueID, [done](bool ok) { done(ok); });
    });
}

// Hands the settings straight to the hook on the queue. The ID check and the drop flag of
// _queue_handle do not apply here.
void QAFPassSyncService::_receiveSettingsForPassWithUniqueID(int64_t settings, std::string uniqueID) {
    auto self = this->self();
    queue_->async([self, settings, uniqueID = std::move(uniqueID)] {
        self->handleIncomingPassSettingsForPassWithUniqueID(settings, uniqueID);
    });
}

void QAFPassSyncService::_receiveCatalog(std::shared_ptr<QKCatalog> catalog) {
    auto self = this->self();
    // As with the settings, the hook is called directly; a null catalog, which _queue_handle would
    // stop, is passed on.
    queue_->async([self, catalog = std::move(catalog)] { self->handleIncomingCatalog(catalog); });
}

// MARK: - The watch's side

namespace {

QAFPassSyncWatchSide::Message message(QAFPassSyncMessageType type, const WPCodable& record) {
    return {type, record.data()};
}

QAFPassSyncWatchSide::Message result(uint32_t syncID, const std::string& uniqueID, bool success,
                                     std::optional<KQData> hash = std::nullopt) {
    // Echoes the sync ID of the request, without which the phone ignores the answer. The hash is
    // given only when a pass was stored.
    auto answer = QAFProtoPassSyncResult::init();
    answer->setSyncID(syncID);
    answer->setUniqueID(uniqueID);
    answer->setSuccess(success);
    answer->setManifestHash(std::move(hash));
    return message(QAFPassSyncMessageType::Result, *answer);
}

QAFPassSyncWatchSide::Message suggestion() {
    return message(QAFPassSyncMessageType::Suggestion, *QAFProtoPassSyncSuggestion::init());
}

}  // namespace

// Acts as if the watch had gained or changed a pass by itself. The returned suggestion has to be
// delivered to the phone by the caller; nothing is sent from here. Data without a readable pass or
// a valid ID changes nothing and gives nullopt.
std::optional<QAFPassSyncWatchSide::Message> QAFPassSyncWatchSide::storePass(const KQData& passData, uint64_t settings) {
    auto pass = QKPass::passWithArchiveData(passData);
    if (!pass || !QKPassUniqueIDIsValid(pass->uniqueID)) return std::nullopt;
    passes_[pass->uniqueID] = Held{passData, pass->passType, pass->manifestHash(), settings};
    return suggestion();
}

QAFPassSyncWatchSide::Message QAFPassSyncWatchSide::removePass(const std::string& uniqueID) {
    // Erasing an unknown ID is harmless, and the suggestion is returned in that case too. The
    // phone learns of the removal when the pass is missing from the next state.
    passes_.erase(uniqueID);
    return suggestion();
}

QAFPassSyncWatchSide::Message QAFPassSyncWatchSide::changeSettings(const std::string& uniqueID, uint64_t settings) {
    // Settings of a pass that is not held are not kept, though the message for the phone is built
    // all the same.
    if (auto it = passes_.find(uniqueID); it != passes_.end()) it->second.settings = settings;
    auto changed = QAFProtoPassSyncSettings::init();
    changed->setUniqueID(uniqueID);
    changed->setSettings(settings);
    return message(QAFPassSyncMessageType::Settings, *changed);
}

// Answers one message of the phone with the messages to send back. An empty list means no reply:
// that is normal for settings and catalogs, while for a request that does not decode it leaves the
// phone to its timeout.
std::vector<QAFPassSyncWatchSide::Message> QAFPassSyncWatchSide::receive(uint16_t type, const KQData& bytes) {
    switch (QAFPassSyncMessageType(type)) {
    case QAFPassSyncMessageType::StateRequest: {
        auto request = QAFProtoPassSyncStateRequest::initWithData(bytes);
        if (!request) return {};
        auto state = QAFProtoPassSyncState::init();
        state->setSyncID(request->syncID());
        // Lists all held passes with their hashes but without their data; the phone asks for the
        // data of single passes afterwards.
        for (const auto& [id, held] : passes_) {
            auto entry = QAFProtoPassSyncStateEntry::init();
            entry->setUniqueID(id);
            entry->setPassType(held.passType);
            entry->setManifestHash(held.manifestHash);
            entry->setSettings(held.settings);
            state->addEntries(entry);
        }
        return {message(QAFPassSyncMessageType::State, *state)};
    }
    case QAFPassSyncMessageType::Pass: {
        auto incoming = QAFProtoPassSyncPass::initWithData(bytes);
        if (!incoming) return {};
        const KQData data = incoming->passData().value_or(KQData{});
        // An unreadable pass is answered with success false and an empty ID, which
        // _queue_takeResult accepts for the current step. The phone can then go on at once instead
        // of waiting for its timeout.
        auto pass = QKPass::passWithArchiveData(data);
        if (!pass || !QKPassUniqueIDIsValid(pass->uniqueID))
            return {result(incoming->syncID(), pass ? pass->uniqueID : std::string(), false)};
        passes_[pass->uniqueID] = Held{data, pass->passType, pass->manifestHash(), incoming->settings()};
        // The hash of the copy just stored goes back and becomes the watch's half of the
        // agreement. The next state reports the same hash, so the pass counts as unchanged.
        return {result(incoming->syncID(), pass->uniqueID, true, pass->manifestHash())};
    }
    case QAFPassSyncMessageType::RemovePass: {
        auto removal = QAFProtoPassSyncRemovePass::initWithData(bytes);
        if (!removal || !removal->uniqueID()) return {};
        // Succeeds even if the pass was already gone, since the result the phone wants is reached
        // either way.
        passes_.erase(*removal->uniqueID());
        return {result(removal->syncID(), *removal->uniqueID(), true)};
    }
    case QAFPassSyncMessageType::PassRequest: {
        auto request = QAFProtoPassSyncPassRequest::initWithData(bytes);
        if (!request || !request->uniqueID()) return {};
        auto it = passes_.find(*request->uniqueID());
        // The pass went away after the state was sent. A failed result takes the place of the
        // pass, and the phone counts the fetch as failed.
        if (it == passes_.end()) return {result(request->syncID(), *request->uniqueID(), false)};
        auto answer = QAFProtoPassSyncPass::init();
        answer->setSyncID(request->syncID());
        answer->setPassData(it->second.passData);
        answer->setSettings(it->second.settings);
        return {message(QAFPassSyncMessageType::Pass, *answer)};
    }
    case QAFPassSyncMessageType::Settings: {
        auto changed = QAFProtoPassSyncSettings::initWithData(bytes);
        // Settings for a pass that is not held are ignored, and no entry is created for them.
        if (changed && changed->uniqueID())
            if (auto it = passes_.find(*changed->uniqueID()); it != passes_.end()) it->second.settings = changed->settings();
        return {};
    }
    case QAFPassSyncMessageType::Catalog: {
        auto incoming = QAFProtoPassSyncCatalog::initWithData(bytes);
        // A catalog that does not decode leaves the previous one in place.
        if (auto catalog = incoming ? catalogOf(*incoming) : nullptr) catalog_ = catalog;
        return {};
    }
    default:
        return {};
    }
}
