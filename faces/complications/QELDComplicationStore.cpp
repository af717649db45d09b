/*
 * Keeps complication templates in memory and in files below one store directory, and tells
 * observers about changes by sequence number. Loading runs once, before the store is handed out;
 * from then on the cache, manifest and removal table are used in blocks on the store queue. A
 * template update goes into cache and manifest, writes its files, raises the sequence number,
 * records that number beside the template and then queues the notifications on the observer queue.
 * An observer that attaches with an older number is sent either the changes since then or a full
 * copy.
 */
#include "faces/complications/QELDComplicationStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDCollectionStore.h"
#include "faces/store/QELDStoreFiles.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQPlist.h"

namespace {

// Refused client identifiers and orphan cleanup are logged here; failures to read, write, decode
// or move files go to logIO().
KQLogHandle logStore() { return QELLoggingObjectForDomain(8); }
KQLogHandle logIO() { return QELLoggingObjectForDomain(10); }

constexpr QELDStoreBase::Names kNames{"com.orvane.qeld.complicationstore",
                                      "com.orvane.qeld.complicationstore.observercallback",
                                      "com.orvane.qeld.complicationstore.asyncwork",
                                      "com.orvane.qeld.complicationstore.asyncobservercallback"};
// Both files sit in the folder of one client and family. The names are part of the disk layout:
// with a changed name, templates and numbers already stored would no longer be found.
const char* const kTemplateFile = "sample-template";
const char* const kTemplateSeqIdFile = "sample-template-sequence-id.string";

// Builds a new object from family and texts, and nothing else carries over. Readers and observers
// get such copies, so they do not share the object held in the cache. Null stays null.
std::shared_ptr<ZLVComplicationTemplate> copyTemplate(const std::shared_ptr<ZLVComplicationTemplate>& sample) {
    return sample ? ZLVComplicationTemplate::templateWithFamilyTexts(sample->family(), sample->texts()) : nullptr;
}

// A deep copy: the family list is carried over and each template is rebuilt through copyTemplate,
// so neither container nor templates are shared with the source.
std::shared_ptr<QELComplicationSampleData> copySampleData(const QELComplicationSampleData& data) {
    auto copy = QELComplicationSampleData::initWithSupportedFamilies(data.supportedFamilies());
    for (const auto& [family, sample] : data.templatesByFamily()) copy->setTemplateForFamily(copyTemplate(sample), family);
    return copy;
}

}  // namespace

std::string QELDComplicationStore::storesRootDirectory() { return QELHomeDirectory() + "/ComplicationCollectionStores"; }

// The manifest starts as an empty one, so manifest_ can be used even when load() finds no readable
// manifest file.
QELDComplicationStore::QELDComplicationStore(std::string collectionIdentifier, std::optional<KQUUID> deviceUUID,
                                             std::string storeDirectory)
    : QELDStoreBase(kNames, std::move(collectionIdentifier), deviceUUID, std::move(storeDirectory)),
      manifest_(QELDComplicationCollectionManifest::emptyManifest()) {}

// Blocks queued by the store capture this pointer, which keeps the store alive until they have
// run. It needs a shared_ptr owner, so it cannot be called from the constructor.
QELDComplicationStoreRef QELDComplicationStore::self() {
    return std::static_pointer_cast<QELDComplicationStore>(shared_from_this());
}

QELDComplicationStoreRef QELDComplicationStore::initWithCollectionIdentifierDeviceUUID(
    const std::string& collectionIdentifier, const std::optional<KQUUID>& deviceUUID) {
    if (!acceptsCollectionIdentifier("complication store", collectionIdentifier, deviceUUID)) return nullptr;
    // Plain new, since std::make_shared cannot reach the protected constructor.
    QELDComplicationStoreRef store(new QELDComplicationStore(
        collectionIdentifier, deviceUUID, qeld::storeDirectory(storesRootDirectory(), collectionIdentifier, deviceUUID)));
    // Nobody else holds the store yet, so load() may fill the fields without going through the
    // store queue.
    store->load();
    return store;
}

void QELDComplicationStore::load() {
    // Creating folders shares this queue with the orphan cleanup, so the two do not interleave
    // while a store's folders are being made.
    qeld::creationQueue()->sync([&] {
        qeld::createDirectoryLogged(storeDirectory());
        qeld::createDirectoryLogged(path("Complications"));
    });
    seqId_ = qeld::readDecimal(path("sequence-id.string"));
    // An unreadable manifest leaves the empty one in place. The client folders stay on disk, but
    // clients() and the fault-in below go by the manifest and do not list them.
    if (auto manifest = QELDComplicationCollectionManifest::initWithContentsOfFile(path("manifest.plist"))) {
        manifest_ = manifest;
    }
    KQErrorRef readError;
    KQValue removals = KQPlist::read(path("deleted.plist"), &readError);
    // Only a missing file is quietly empty; one that is no property list fails the check like a mistyped one.
    if (removals.isNil() && qeld::files()->fileExistsAtPath(path("deleted.plist"))) {
        KQLogError(logIO(), "Error reading removals dictionary at path %@: %@", path("deleted.plist"),
                   readError ? readError->description() : std::string("not a property list"));
    } else if (!removals.isNil()) {
        try {
            QELValidateDictionary(removals, {QELValueClass::String}, {QELValueClass::Number});
            for (const auto& [client, number] : removals.dictionaryValue()) removals_[client.stringValue()] = number.unsignedValue();
        } catch (const KQException& exception) {
            KQLogError(logIO(), "Error reading removals dictionary at path %@: %@", path("deleted.plist"),
                       exception.reason());
            // Entries copied before the exception are dropped too, so the table is either read
            // whole or starts empty.
            removals_.clear();
        }
    }
    // Has to run before the fault-in, which looks for templates under the current family names and
    // would miss those in older folders.
    moveOlderFamilyFolders();
    _faultInAllClientData();
}

namespace {

// Only folders under another name are read here; the current ones are read once, when faulted in.
bool isCurrentFamilyName(const std::string& name) {
    // A family missing from this list still ends up right: its folder is decoded on each load,
    // found to have its current name already, and left alone. The list saves that extra read.
    for (auto family : {ZLVComplicationFamily::GridSmall, ZLVComplicationFamily::GridLarge, ZLVComplicationFamily::StripSmall,
                        ZLVComplicationFamily::StripLarge, ZLVComplicationFamily::RoundSmall, ZLVComplicationFamily::ExtraLarge,
                        ZLVComplicationFamily::Graphic})
        if (name == ZLVStringForComplicationFamily(family)) return true;
    return false;
}

}  // namespace

// An older layout named the family folders otherwise; each one's template
// archive says its family, so it moves to that family's folder once.
void QELDComplicationStore::moveOlderFamilyFolders() {
    namespace fs = std::filesystem;
    // With an error code, opening a missing or unreadable folder gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& client : fs::directory_iterator(path("Complications"), ec)) {
        if (!client.is_directory(ec)) continue;
        for (const auto& folder : fs::directory_iterator(client.path(), ec)) {
            const std::string name = folder.path().filename().string();
            // A folder renamed during this loop may turn up again under its new name; the check
            // for current names then passes over it.
            if (!folder.is_directory(ec) || name.starts_with("Unknown(") || isCurrentFamilyName(name)) continue;
            auto data = qeld::files()->contentsAtPath((folder.path() / kTemplateFile).string());
            if (!data) continue;
            ZLVComplicationFamily family;
            try {
                KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising({ZLVComplicationTemplate::kqClass()}, *data);
                auto sample = root.objectAs<ZLVComplicationTemplate>();
                if (!sample) continue;
                family = sample->family();
            } catch (const KQException&) {
                continue;  // left where it is; reading the family folder later reports it
            }
            const fs::path current = client.path() / ZLVStringForComplicationFamily(family);
            // A folder already present under the current name wins, and the older one stays beside
            // it unread. Renaming moves the whole folder, so the sequence number file goes along
            // with the template and playback still finds it.
            if (current == folder.path() || fs::exists(current, ec)) continue;
            fs::rename(folder.path(), current, ec);
            if (ec) KQLogError(logIO(), "Unable to move %@ to %@: %@", folder.path().string(), current.string(), ec.message());
        }
    }
}

// The identifier becomes one path component of files that are written or deleted, so the update
// and remove paths ask here before they queue any work.
bool QELDComplicationStore::acceptsClientIdentifier(const std::string& clientIdentifier) const {
    if (qeld::isValidFolderName(clientIdentifier)) return true;
    KQLogError(logStore(), "complication store<%@> refusing invalid client identifier '%@'", description(),
               clientIdentifier);
    return false;
}

std::string QELDComplicationStore::familyDirectory(const std::string& clientIdentifier,
                                                   ZLVComplicationFamily family) const {
    return path("Complications") + "/" + clientIdentifier + "/" + ZLVStringForComplicationFamily(family);
}

// Gives strong references to the observers still alive, so each stays valid until the notification
// queued for it has run.
std::vector<std::shared_ptr<QELDComplicationStoreObserver>> QELDComplicationStore::liveObservers() {
    return observers_.allObjects();
}

// ---- files and cache ------------------------------------------------------------------

std::shared_ptr<ZLVComplicationTemplate> QELDComplicationStore::loadTemplateFile(const std::string& clientIdentifier,
                                                                                 ZLVComplicationFamily family) {
    // No file simply means no template and is not logged. The caller puts the result into the
    // cache; this method only reads.
    std::string file = familyDirectory(clientIdentifier, family) + "/" + kTemplateFile;
    auto data = qeld::files()->contentsAtPath(file);
    if (!data) return nullptr;
    try {
        KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising({ZLVComplicationTemplate::kqClass()}, *data);
        auto sample = root.objectAs<ZLVComplicationTemplate>();
        // Thrown to join the handler below, so a well-formed archive of some other object is
        // treated like a damaged one.
        if (!sample) throw KQException(KQInvalidUnarchiveOperationException, "root object is not a template");
        return sample;
    } catch (const KQException& exception) {
        KQLogError(logIO(), "Error decoding sample complication template for family %@: %@",
                   ZLVStringForComplicationFamily(family), exception.reason());
        // The file is removed so that later reads find nothing instead of failing and logging
        // again. The manifest still lists the family.
        qeld::removeLogged(file);
        return nullptr;
    }
}

void QELDComplicationStore::writeTemplate(const std::string& clientIdentifier, ZLVComplicationFamily family) {
    // The template is taken from the cache and not passed in, so it must be cached before this
    // call, and its folder must exist; _queue_storeTemplate does both first.
    auto entry = clientIDtoSampleData_.find(clientIdentifier);
    auto sample = entry == clientIDtoSampleData_.end() ? nullptr : entry->second->templateForFamily(family);
    if (!sample) return;
    KQErrorRef error;
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(sample), true, &error);
    if (!data) {
        KQLogError(logIO(), "Unable to archive sample template for %@ family %@: %@", clientIdentifier,
                   ZLVStringForComplicationFamily(family), error ? error->description() : std::string());
        // Nothing has been written at this point, so an earlier template file keeps its content.
        return;
    }
    qeld::writeData(familyDirectory(clientIdentifier, family) + "/" + kTemplateFile, *data);
}

void QELDComplicationStore::writeManifest() {
    // A failed write is logged and nothing more. The manifest in memory keeps the change, and the
    // next writeManifest() tries again with the full content.
    if (!manifest_->writeToFileAtomically(path("manifest.plist"), true)) {
        KQLogError(logIO(), "Unable to write %@", path("manifest.plist"));
    }
}

void QELDComplicationStore::writeRemovals() {
    // The whole table is rewritten each time, so entries erased from removals_ disappear from the
    // file as well.
    KQDictionary table;
    for (const auto& [client, number] : removals_) table.set(client, number);
    if (!KQPlist::write(table, path("deleted.plist"), KQPlistFormat::XML)) {
        KQLogError(logIO(), "Unable to write %@", path("deleted.plist"));
    }
}

QELComplicationSampleData& QELDComplicationStore::cacheEntry(const std::string& clientIdentifier,
                                                             const std::vector<ZLVComplicationFamily>& families) {
    // The families argument counts only when the entry is created; an existing entry keeps its own
    // list. The returned reference stays good until the client is erased from the cache.
    auto& entry = clientIDtoSampleData_[clientIdentifier];
    if (!entry) entry = QELComplicationSampleData::initWithSupportedFamilies(families);
    return *entry;
}

void QELDComplicationStore::_faultInAllClientData() {
    for (const auto& client : manifest_->clientIds()) {
        auto families = manifest_->familiesWithSampleTemplateForClientIdentifier(client).value_or(
            std::vector<ZLVComplicationFamily>{});
        auto& entry = cacheEntry(client, families);
        // Loops over a copy of the family list, because setTemplateForFamily works on the same
        // entry during the loop. Templates already cached are skipped, so a repeated call reads
        // only files that are still missing from the cache.
        for (auto family : std::vector<ZLVComplicationFamily>(entry.supportedFamilies())) {
            if (entry.templateForFamily(family)) continue;
            if (auto sample = loadTemplateFile(client, family)) entry.setTemplateForFamily(sample, family);
        }
    }
}

std::shared_ptr<ZLVComplicationTemplate> QELDComplicationStore::_queue_sampleTemplateForClientIdentifierFamily(
    const std::optional<std::string>& clientIdentifier, ZLVComplicationFamily family) {
    if (!clientIdentifier) return nullptr;
    auto entry = clientIDtoSampleData_.find(*clientIdentifier);
    if (entry != clientIDtoSampleData_.end()) {
        // This is the cached object itself. Code that hands it out of the store passes it through
        // copyTemplate first.
        if (auto cached = entry->second->templateForFamily(family)) return cached;
    }
    // A cache miss falls back to the file, and a template found there is cached, so the next call
    // for this family does not touch the disk. A miss on disk is not remembered.
    auto sample = loadTemplateFile(*clientIdentifier, family);
    if (sample) {
        auto families = manifest_->familiesWithSampleTemplateForClientIdentifier(*clientIdentifier)
                            .value_or(std::vector<ZLVComplicationFamily>{});
        cacheEntry(*clientIdentifier, families).setTemplateForFamily(sample, family);
    }
    return sample;
}

void QELDComplicationStore::_queue_incrementSeqId() {
    // Must come before the number is recorded or a notification is queued, as both take the value
    // of seqId_: at 41, the change being made gets 42. Writing it out at once lets the count go on
    // from there after a restart.
    ++seqId_;
    qeld::writeText(path("sequence-id.string"), std::to_string(seqId_));
}

// ---- reads ------------------------------------------------------------------------------

std::shared_ptr<QELComplicationSampleData> QELDComplicationStore::complicationSampleDataForClientID(
    const std::optional<std::string>& clientIdentifier) {
    std::shared_ptr<QELComplicationSampleData> result;
    if (!clientIdentifier) return result;
    // The caller blocks until the store queue has run this, which also means that updates queued
    // earlier by the same thread are already included if the queue is serial.
    queue_->sync([&] {
        auto families = manifest_->familiesWithSampleTemplateForClientIdentifier(*clientIdentifier);
        // A client the manifest does not know has no samples; no empty entry is cached for it.
        if (!families && !clientIDtoSampleData_.count(*clientIdentifier)) return;
        auto& entry = cacheEntry(*clientIdentifier, families.value_or(std::vector<ZLVComplicationFamily>{}));
        // Fills gaps in the entry from disk before copying, so the result does not depend on what
        // happened to be read earlier.
        for (auto family : std::vector<ZLVComplicationFamily>(entry.supportedFamilies())) {
            if (entry.templateForFamily(family)) continue;
            if (auto sample = loadTemplateFile(*clientIdentifier, family)) entry.setTemplateForFamily(sample, family);
        }
        result = copySampleData(entry);
    });
    return result;
}

std::vector<std::string> QELDComplicationStore::clients() {
    std::vector<std::string> ids;
    queue_->sync([&] { ids = manifest_->clientIds(); });
    return ids;
}

std::shared_ptr<ZLVComplicationTemplate> QELDComplicationStore::sampleTemplateForClientIdentifierFamily(
    const std::string& clientIdentifier, ZLVComplicationFamily family) {
    std::shared_ptr<ZLVComplicationTemplate> sample;
    queue_->sync([&] { sample = copyTemplate(_queue_sampleTemplateForClientIdentifierFamily(clientIdentifier, family)); });
    return sample;
}

void QELDComplicationStore::setVersion(float version) {
    auto me = self();
    // Queued and not waited for, so the write takes its turn among the template changes.
    _onQueue_async([me, version] {
        me->_queue_writeVersion(version);
    });
}

// ---- changes -------------------------------------------------------------------------------

bool QELDComplicationStore::_queue_storeTemplate(const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate,
                                                 const std::string& clientIdentifier, ZLVComplicationFamily family) {
    // The order matters: writeTemplate reads from the cache and writes into the family folder, so
    // both come first.
    cacheEntry(clientIdentifier, {}).setTemplateForFamily(sampleTemplate, family);
    // New support for a family makes this true. Replacing the template of a family already listed
    // leaves the manifest as it is, and the caller then skips rewriting manifest.plist.
    bool changed = manifest_->addClientIdSupportForSampleTemplateForFamily(clientIdentifier, family);
    qeld::createDirectoryLogged(familyDirectory(clientIdentifier, family));
    writeTemplate(clientIdentifier, family);
    return changed;
}

void QELDComplicationStore::_updateLocalizableSampleDataTemplateForClientIdentifierFamilySkipSyncObserver(
    const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate, const std::string& clientIdentifier,
    ZLVComplicationFamily family, bool skip) {
    // A null template or refused identifier ends here, with no new sequence number and no
    // notification. To delete samples, use the remove methods.
    if (!sampleTemplate || !acceptsClientIdentifier(clientIdentifier)) return;
    auto me = self();
    _onQueue_async([me, sampleTemplate, clientIdentifier, family, skip] {
        if (me->_queue_storeTemplate(sampleTemplate, clientIdentifier, family)) me->writeManifest();
        me->_queue_incrementSeqId();
        // Records when this family last changed. Playback compares this number with the observer's
        // own, so it has to be written after the increment.
        qeld::writeText(me->familyDirectory(clientIdentifier, family) + "/" + kTemplateSeqIdFile, std::to_string(me->seqId_));
        me->_queue_notifyDidUpdateSampleTemplateForClientIdentifierFamilySkipSyncObserver(sampleTemplate,
                                                                                        clientIdentifier, family, skip);
    });
}

void QELDComplicationStore::_updateLocalizableSampleDataForClientIdentifierSkipSyncObserver(
    const std::shared_ptr<QELComplicationSampleData>& sampleData, const std::string& clientIdentifier, bool skip) {
    if (!sampleData || !acceptsClientIdentifier(clientIdentifier)) return;
    // Copied on the calling thread before anything is queued, so the caller may go on changing its
    // own object after the call returns.
    auto data = copySampleData(*sampleData);
    auto me = self();
    _onQueue_async([me, data, clientIdentifier, skip] {
        std::vector<std::pair<ZLVComplicationFamily, std::shared_ptr<ZLVComplicationTemplate>>> updated;
        bool changed = false;
        for (auto family : data->supportedFamilies()) {
            auto sample = data->templateForFamily(family);
            if (!sample) continue;  // a family without a template has nothing to store
            // The call stands on the left of || on purpose. With changed first, a true value would
            // short-circuit and the remaining families would not be stored.
            changed = me->_queue_storeTemplate(sample, clientIdentifier, family) || changed;
            updated.emplace_back(family, sample);
        }
        if (changed) me->writeManifest();
        // One number covers the whole batch. With seqId_ at 41 and three templates, all three
        // families record 42 and three notifications carry 42.
        me->_queue_incrementSeqId();
        for (const auto& [family, sample] : updated) {
            qeld::writeText(me->familyDirectory(clientIdentifier, family) + "/" + kTemplateSeqIdFile, std::to_string(me->seqId_));
        }
        // A second loop, so the numbers of all families are on disk before the first notification
        // is queued.
        for (const auto& [family, sample] : updated) {
            me->_queue_notifyDidUpdateSampleTemplateForClientIdentifierFamilySkipSyncObserver(sample, clientIdentifier,
                                                                                            family, skip);
        }
    });
}

void QELDComplicationStore::_removeComplicationForClientIdentifierSkipSyncObserver(const std::string& clientIdentifier,
                                                                                  bool skip) {
    if (!acceptsClientIdentifier(clientIdentifier)) return;
    auto me = self();
    _onQueue_async([me, clientIdentifier, skip] {
        // Removing a client the manifest does not list changes nothing: no number is used up and
        // nobody is notified.
        if (!me->manifest_->familiesWithSampleTemplateForClientIdentifier(clientIdentifier)) return;
        me->manifest_->removeClientId(clientIdentifier);
        // Cache entry and folder must both go. A leftover file would be found by the disk
        // fallback, and a leftover cache entry would be sent with the next full collection.
        me->clientIDtoSampleData_.erase(clientIdentifier);
        qeld::removeLogged(me->path("Complications") + "/" + clientIdentifier);
        me->writeManifest();
        me->_queue_incrementSeqId();
        // Kept apart from the removal table because that table is trimmed once the sync observer
        // has caught up, while addObserverWithSeqId still needs the number of the latest removal.
        qeld::writeText(me->path("last-delete-sequence-id.string"), std::to_string(me->seqId_));
        // One entry per client: if it is removed at 12, added again and removed at 20, the table
        // holds 20.
        me->removals_[clientIdentifier] = me->seqId_;
        me->writeRemovals();
        me->_queue_notifyDidRemoveComplicationForClientIdentifierSkipSyncObserver(clientIdentifier, skip);
    });
}

void QELDComplicationStore::updateLocalizableSampleDataTemplateForClientIdentifierFamily(
    const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate, const std::string& clientIdentifier,
    ZLVComplicationFamily family) {
    _updateLocalizableSampleDataTemplateForClientIdentifierFamilySkipSyncObserver(sampleTemplate, clientIdentifier,
                                                                                  family, false);
}

void QELDComplicationStore::removeComplicationForClientIdentifier(const std::string& clientIdentifier) {
    _removeComplicationForClientIdentifierSkipSyncObserver(clientIdentifier, false);
}

void QELDComplicationStore::withoutNotifyingSyncObserverSetComplicationSampleDataForClientIdentifier(
    const std::shared_ptr<QELComplicationSampleData>& sampleData, const std::optional<std::string>& clientIdentifier) {
    if (!sampleData || !clientIdentifier) return;
    // Passing true replaces the sync observer's update callbacks with the suppressed number; the
    // other observers are notified as usual.
    _updateLocalizableSampleDataForClientIdentifierSkipSyncObserver(sampleData, *clientIdentifier, true);
}

// Despite the name, ordinary observers still hear of this update. Only the sync observer's update
// callback is held back.
void QELDComplicationStore::withoutNotifyingUpdateLocalizableSampleDataTemplateForClientIdentifierFamily(
    const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate, const std::string& clientIdentifier,
    ZLVComplicationFamily family) {
    _updateLocalizableSampleDataTemplateForClientIdentifierFamilySkipSyncObserver(sampleTemplate, clientIdentifier,
                                                                                  family, true);
}

void QELDComplicationStore::withoutNotifyingSyncObserverRemoveComplicationForClientIdentifier(
    const std::string& clientIdentifier) {
    _removeComplicationForClientIdentifierSkipSyncObserver(clientIdentifier, true);
}

// ---- notifying ------------------------------------------------------------------------------

void QELDComplicationStore::_queue_notify(bool skip, std::function<void(QELDComplicationStoreObserver&)> call) {
    auto me = self();
    // Taken now, on the store queue. By the time the block runs, seqId_ may already belong to a
    // later change.
    uint64_t seq = seqId_;
    // Queued ahead of the loop below, which is what puts the sync observer first. The skip flag is
    // looked at for this observer alone.
    if (auto sync = syncObserver_) {
        _onObserverQueue_async([me, sync, skip, seq, call] {
            if (skip) {
                sync->complicationStoreDidSuppressNotificationForSeqId(me, seq);
            } else {
                call(*sync);
            }
        });
    }
    for (const auto& observer : liveObservers()) {
        _onObserverQueue_async([observer, call] { call(*observer); });
    }
}

void QELDComplicationStore::_queue_notifyDidUpdateSampleTemplateForClientIdentifierFamilySkipSyncObserver(
    const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate, const std::string& clientIdentifier,
    ZLVComplicationFamily family, bool skip) {
    auto me = self();
    uint64_t seq = seqId_;
    _queue_notify(skip, [me, sampleTemplate, clientIdentifier, family, seq](QELDComplicationStoreObserver& o) {
        // The copy is made inside the callback, so each receiver gets its own template object.
        o.complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(me, copyTemplate(sampleTemplate),
                                                                                           clientIdentifier, family, seq);
    });
}

void QELDComplicationStore::_queue_notifyDidRemoveComplicationForClientIdentifierSkipSyncObserver(
    const std::string& clientIdentifier, bool skip) {
    auto me = self();
    uint64_t seq = seqId_;
    // The number is captured by value along with the identifier, because the client's data is
    // already gone when this runs.
    _queue_notify(skip, [me, clientIdentifier, seq](QELDComplicationStoreObserver& o) {
        o.complicationStoreDidRemoveComplicationForClientIdentifierSeqId(me, clientIdentifier, seq);
    });
}

// ---- attaching observers ------------------------------------------------------------------------

void QELDComplicationStore::addObserverWithSeqId(const std::shared_ptr<QELDComplicationStoreObserver>& observer,
                                                 std::optional<uint64_t> seqId) {
    if (!observer) return;
    auto me = self();
    _onQueue_async([me, observer, seqId] {
        // Joining and catching up happen in the same queue block, so no change can fall between
        // the catch-up and the first live notification.
        me->observers_.add(observer);
        // With the store at 42 and the latest removal at 30: no number gives the full collection,
        // 42 gives nothing, 25 gives the full collection since a removal was missed, and 35 plays
        // back the changes after 35.
        if (!seqId) {
            me->_queue_loadFullCollectionForObserver(observer);
        } else if (*seqId == me->seqId_) {
            return;
        } else if (QELDSeqIdPrecedes(*seqId, qeld::readDecimal(me->path("last-delete-sequence-id.string")))) {
            me->_queue_loadFullCollectionForObserver(observer);  // missed removals may be gone from the table
        } else {
            me->_queue_playbackChangesForObserverFromSeqId(observer, *seqId);
        }
    });
}

void QELDComplicationStore::removeObserver(const std::shared_ptr<QELDComplicationStoreObserver>& observer) {
    queue_->sync([&] { observers_.remove(observer); });
}

void QELDComplicationStore::setSyncObserverWithSeqId(
    const std::shared_ptr<QELDComplicationStoreSyncObserver>& syncObserver, std::optional<uint64_t> seqId) {
    queue_->sync([&] {
        syncObserver_ = syncObserver;
        if (syncObserver) {
            if (!seqId) {
                _queue_loadFullCollectionForObserver(syncObserver);
            } else if (*seqId != seqId_) {
                // Unlike ordinary observers, this one is not checked against the latest removal.
                // Removals stay in the table until the sync observer names a number that covers
                // them, so playback can report them.
                _queue_playbackChangesForObserverFromSeqId(syncObserver, *seqId);
            }
        }
        // The number given also confirms what has been seen, so removals up to it are no longer
        // needed. This happens even when the observer passed is null.
        _queue_clearRemovalsThroughSeqId(seqId);
    });
}

void QELDComplicationStore::clearSyncObserver() {
    queue_->sync([&] { syncObserver_.reset(); });
}

void QELDComplicationStore::_queue_clearRemovalsThroughSeqId(std::optional<uint64_t> seqId) {
    if (!seqId) return;
    size_t before = removals_.size();
    // Keeps entries that come after the given number. With 30, removals at 12 and 30 are dropped
    // and one at 31 stays. The file is rewritten only if something was dropped.
    std::erase_if(removals_, [&](const auto& entry) { return !QELDSeqIdPrecedes(*seqId, entry.second); });
    if (removals_.size() != before) writeRemovals();
}

void QELDComplicationStore::_queue_loadFullCollectionForObserver(
    const std::shared_ptr<QELDComplicationStoreObserver>& observer) {
    // Templates not yet cached are read first, since the copy is made from the cache alone.
    _faultInAllClientData();
    QELDSampleDataByClient copy;
    for (const auto& [client, data] : clientIDtoSampleData_) copy[client] = copySampleData(*data);
    auto me = self();
    // Number and copy are taken in the same block on the store queue, so the observer learns
    // exactly which state it was given.
    uint64_t seq = seqId_;
    _onObserverQueue_async([me, observer, copy, seq] {
        observer->complicationStoreLoadFullCollectionWithLocalizableSampleTemplatesSeqId(me, copy, seq);
    });
}

void QELDComplicationStore::_queue_playbackChangesForObserverFromSeqId(
    const std::shared_ptr<QELDComplicationStoreObserver>& observer, uint64_t from) {
    struct Change {
        uint64_t seqId;
        std::string client;
        std::optional<ZLVComplicationFamily> family;  // none for a removal
    };
    // Gathers the latest state and not a full history: a family changed at 33 and again at 38 is
    // played back once, as 38, with its present template.
    std::vector<Change> changes;
    for (const auto& client : manifest_->clientIds()) {
        for (auto family : manifest_->familiesWithSampleTemplateForClientIdentifier(client).value_or(
                 std::vector<ZLVComplicationFamily>{})) {
            auto recorded = qeld::readRecord(familyDirectory(client, family) + "/" + kTemplateSeqIdFile);
            // A family without a recorded number is passed over, as there is nothing to compare.
            if (recorded && QELDSeqIdPrecedes(from, *recorded)) changes.push_back({*recorded, client, family});
        }
    }
    for (const auto& [client, number] : removals_) {
        if (QELDSeqIdPrecedes(from, number)) changes.push_back({number, client, std::nullopt});
    }
    // Sorting puts removals and updates of a client in the right order. If it was removed at 35
    // and added again at 38, an observer coming from 30 hears the removal first and then the new
    // template. Being stable, the sort keeps families of one batch, which share a number, in
    // manifest order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return QELDSeqIdPrecedes(a.seqId, b.seqId); });
    auto me = self();
    for (const auto& change : changes) {
        if (change.family) {
            // The template is fetched here on the store queue, so the block on the observer queue
            // needs no access to the cache.
            auto sample = copyTemplate(_queue_sampleTemplateForClientIdentifierFamily(change.client, *change.family));
            _onObserverQueue_async([me, observer, sample, change] {
                observer->complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
                    me, sample, change.client, *change.family, change.seqId);
            });
        } else {
            _onObserverQueue_async([me, observer, change] {
                observer->complicationStoreDidRemoveComplicationForClientIdentifierSeqId(me, change.client, change.seqId);
            });
        }
    }
}

// ---- stores on disk ---------------------------------------------------------------------------------

void QELDComplicationStore::cleanupOrphanedStoresWithCurrentDeviceUUIDs(const std::set<KQUUID>& currentDeviceUUIDs) {
    KQLogDefault(logStore(), "Cleaning up orphaned complication stores...");
    // Waits for the deletion to finish, so the stores concerned are dealt with when the call
    // returns.
    qeld::creationQueue()->sync([&] {
        std::string root = storesRootDirectory() + "/PerDeviceStores";
        for (const auto& name : qeld::listDirectory(root)) {
            auto uuid = KQUUID::initWithUUIDString(name);
            // Names that do not parse as a UUID are left alone. An empty set matches no device, so
            // each folder named by a UUID would be deleted.
            if (!uuid || currentDeviceUUIDs.count(*uuid)) continue;
            KQLogDefault(logStore(), "...deleting complication stores for device uuid %@", uuid->UUIDString());
            qeld::removeLogged(root + "/" + name);
        }
    });
}
