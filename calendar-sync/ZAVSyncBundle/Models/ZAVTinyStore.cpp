/*
 * Keeps typed settings in a key-value table, and each read or write passes through one gate that
 * first waits for the table and then runs on a serial queue. Opening returns at once. When the
 * file reports the table ready, the completion opens the gate and then moves the old plist values
 * in through the same public setters other callers use. The order matters: the gate has to be open
 * before the migration starts.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"
#include "sync-support/JYWSQFile.h"
#include "sync-support/JYWSQKeyValueStore.h"

KQ_REGISTER_CLASS(ZAVTinyStore)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

// Only these keys migrate, each with its type.
constexpr const char* kLegacyIntegerKeys[] = {"com.orvane.datebooksync.changeobserver.sequencenumber", "FaultCount",
                                              "RetryMustBeReset", "heardFromPhone", "MigrationSyncCount"};
constexpr const char* kLegacyStringKeys[] = {"eventCalendarId", "taskCalendarId"};
// Each name serves both as the plist key to look up and as the key written to the table, so
// changing one here loses the old value. A plist entry in none of the three lists goes away with
// the file.
constexpr const char* kLegacyDoubleKeys[] = {
    "windowEnd",           "windowStart",           "deltaSync.failureTimeout",   "deltaSync.mean",
    "deltaSync.variance",  "resetSync.failureTimeout", "resetSync.mean",          "resetSync.variance",
    "nightlySync.failureTimeout", "nightlySync.mean", "nightlySync.variance"};

}  // namespace

std::shared_ptr<ZAVTinyStore> ZAVTinyStore::initWithDatabaseManager(const std::shared_ptr<ZAVDatabaseFileManager>& manager) {
    auto store = std::shared_ptr<ZAVTinyStore>(new ZAVTinyStore());
    store->queue_ = KQQueue::serial(ZAVTinyStoreQueueLabel);
    store->tableReady_ = KQGroup::create();
    // Entered before the completion is registered, so an accessor called right after this returns
    // blocks instead of slipping through. The single leave in the completion balances it.
    store->tableReady_->enter();
    auto path = manager ? manager->syncStateDBPathFor(ZAVTinyStoreFileName) : std::nullopt;
    // Without a pairing the settings live in memory for this process only.
    store->path_ = path.value_or(":memory:");
    store->file_ = JYWSQFile::initWithPath(store->path_);
    // The closure holds the store and the manager strongly, so both are still alive when the table
    // is ready, even if the caller has let go of them.
    store->store_ = JYWSQKeyValueStore::initWithName(ZAVTinyStoreTableName);
    // The file creates the table later on a global queue; until then a read would find no table.
    store->file_->addSchemaCompletion(store->store_, [store, manager] {
        // Must come before the conversion: its setters wait on this same group, so leaving
        // afterwards would block the completion on itself forever.
        store->tableReady_->leave();
        store->_convertIfNeeded(manager);
    });
    return store;
}

// Does nothing without a manager, a path or an old file, which is the normal case once a
// conversion has been done.
void ZAVTinyStore::_convertIfNeeded(const std::shared_ptr<ZAVDatabaseFileManager>& manager) {
    auto path = manager ? manager->syncStateDBPathFor(ZAVTinyStoreLegacyFileName) : std::nullopt;
    auto fm = KQFileManager::defaultManager();
    if (!path || !fm->fileExistsAtPath(ZAVOnDiskPath(*path))) return;
    KQLogDefault(phoneLog(), "Converting old plist state");
    if (auto plist = _loadPlistFrom(*path)) {
        for (const char* key : kLegacyIntegerKeys) _migrateIntegerFromKey(*plist, key);
        for (const char* key : kLegacyStringKeys) _migrateStringFromKey(*plist, key);
        for (const char* key : kLegacyDoubleKeys) _migrateDoubleFromKey(*plist, key);
        KQLogDefault(phoneLog(), "Done converting old plist state");
    }
    // Reached whether or not the plist could be read, so an unreadable file is dropped too and not
    // tried again at the next open.
    fm->removeItemAtPath(ZAVOnDiskPath(*path), nullptr);
}

void ZAVTinyStore::_migrateIntegerFromKey(const KQDictionary& plist, const std::string& key) {
    KQValue value = plist.get(key);
    // An absent key writes nothing. Storing the integer value of nil would leave a row that hides
    // the default a caller passes to the getter.
    if (!value.isNil()) setIntegerValueForKey(value.integerValue(), key);
}

void ZAVTinyStore::_migrateStringFromKey(const KQDictionary& plist, const std::string& key) {
    KQValue value = plist.get(key);
    if (!value.isNil()) setStringValueForKey(value.stringValue(), key);
}

void ZAVTinyStore::_migrateDoubleFromKey(const KQDictionary& plist, const std::string& key) {
    KQValue value = plist.get(key);
    if (!value.isNil()) setDoubleValueForKey(value.doubleValue(), key);
}

// Gives nothing for a missing or empty file, for data that does not parse, and for a plist whose
// root is not a dictionary. The caller then migrates no key.
std::optional<KQDictionary> ZAVTinyStore::_loadPlistFrom(const std::string& path) {
    auto data = KQFileManager::defaultManager()->contentsAtPath(ZAVOnDiskPath(path));
    if (!data || data->empty()) {
        KQLogDefault(phoneLog(), "dataWithContentsOfFile gave us nothing");
        return std::nullopt;
    }
    KQErrorRef error;
    KQValue root = KQPlist::valueFromData(*data, &error);
    if (error || !root.isDictionary()) {
        KQLogDefault(phoneLog(), "propertyListWithData gave us nothing. Error: %{public}@", error);
        return std::nullopt;
    }
    return root.dictionaryValue();
}

// The gate for every accessor. It blocks the calling thread until the block has run, which is why
// the accessors can capture their arguments and results by reference. Never call it from a block
// already running on the queue: a synchronous call onto the same serial queue deadlocks.
template <class Block>
void ZAVTinyStore::onStore(const Block& block) {
    // Waits outside the queue. Once the completion has left the group, this returns immediately.
    tableReady_->wait();
    queue_->sync(block);
}

void ZAVTinyStore::setStringValueForKey(const std::optional<std::string>& value, const std::string& key) {
    onStore([&] { store_->setStringForKey(value, key); });
}

std::optional<std::string> ZAVTinyStore::getStringValueForKeyDefault(const std::string& key,
                                                                     const std::optional<std::string>& defaultValue) {
    std::optional<std::string> result;
    onStore([&] { result = store_->getStringForKeyDefault(key, defaultValue); });
    return result;
}

void ZAVTinyStore::setIntegerValueForKey(int64_t value, const std::string& key) {
    onStore([&] { store_->setIntegerForKey(value, key); });
}

int64_t ZAVTinyStore::getIntegerValueForKeyDefault(const std::string& key, int64_t defaultValue) {
    // Filled inside the synchronous block, so it holds the stored answer by the time it is
    // returned.
    int64_t result = defaultValue;
    onStore([&] { result = store_->getIntegerForKeyDefault(key, defaultValue); });
    return result;
}

void ZAVTinyStore::setDoubleValueForKey(double value, const std::string& key) {
    onStore([&] { store_->setDoubleForKey(value, key); });
}

double ZAVTinyStore::getDoubleValueForKeyDefault(const std::string& key, double defaultValue) {
    double result = defaultValue;
    onStore([&] { result = store_->getDoubleForKeyDefault(key, defaultValue); });
    return result;
}
