/*
 * Keeps calendar data in a SQLite file behind connections that hand out shared objects and hold
 * saves and removals in memory until a commit. Reads pass through loadRows, which ties each row to
 * one object and leaves locally changed objects alone; lookups then add what is pending. A commit
 * writes everything in one transaction under a new sequence number, and afterwards gives new
 * objects their permanent ids and posts notifications. Change-tracking clients read the logged
 * changes by that number, and trimming drops what they have consumed. Seeding and injected faults
 * for tests go through the same paths.
 */
#include "platform/stores/calendar/KQCalendarStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/calendar/KQCalendarRecurrence.h"
#include "platform/stores/calendar/KQCalendarStoreAccess.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"

KQ_REGISTER_CLASS(KQCalendarStore)

namespace kq::detail {
namespace {

const KQLogHandle& storeLog()
{
    static const KQLogHandle log = KQLogCreate("com.kq.calendarstore", "store");
    return log;
}

// ---- test face state ------------------------------------------------------

struct Fault {
    // Null stands for a general injected error, which takeFault makes when the fault is used.
    KQErrorRef error;
    // How many more calls are to fail; 0 means the fault is not armed.
    int remaining = 0;
};

// One state for the whole process, shared by all connections. Connections may live on different
// threads, so `mutex` is held whenever another field is read or written.
struct Faults {
    std::mutex mutex;
    Fault commit, save, removal;
    bool lookup = false;
    double answerDelay = 0;
    std::vector<KQCalendarCommitRecord> journal;
    size_t connectionsOpened = 0;
    size_t occurrenceQueries = 0;
    size_t itemsLoaded = 0;
};



// The state is made on first use and not freed, so it stays valid while other static objects are
// torn down. Making it also registers the hook that clears it between tests.
Faults& faults()
{
    static Faults* state = [] {
        auto* made = new Faults();
        addTestResetHook([] { KQCalendarStoreTesting::reset(); });
        return made;
    }();
    return *state;
}

void countOccurrenceQuery()
{
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    ++f.occurrenceQueries;
}

KQErrorRef makeError(KQCalendarStoreError code, const std::string& text)
{
    return KQError::make(KQCalendarStoreErrorDomain, static_cast<int64_t>(code),
                         KQDictionary{{KQLocalizedDescriptionKey, text}});
}

// The injected error for `slot`, counting it; nullopt when none is armed.
std::optional<KQErrorRef> takeFault(Fault Faults::*slot)
{
    // The member pointer lets one function serve commits, saves and removals. Armed with times =
    // 2, the first two calls answer an error and the third answers nullopt.
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    Fault& fault = f.*slot;
    if (fault.remaining <= 0)
        return std::nullopt;
    --fault.remaining;
    return fault.error ? fault.error : makeError(KQCalendarStoreError::Injected, "injected failure");
}

// Replaces whatever was armed in that slot, including its remaining count; a count of 0 disarms
// it.
void arm(Fault Faults::*slot, KQErrorRef error, int times)
{
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    f.*slot = Fault{std::move(error), times};
}

// Works once: the exchange clears the flag, so the lookup that meets the fault uses it up and the
// next one goes ahead as usual.
bool takeLookupFault()
{
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    return std::exchange(f.lookup, false);
}

void journal(KQCalendarCommitRecord record)
{
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    if (f.journal.size() >= 4096)  // bounded: a long run keeps only the recent ones
        f.journal.erase(f.journal.begin());
    f.journal.push_back(std::move(record));
}

// ---- tables ------------------------------------------------------------------

enum class Table { Sources, Calendars, Items, None };

// Events, reminders and other items share one table and are told apart by its entity_type column.
// A type with no table gives None, which objectWithObjectID answers with null.
Table tableFor(int32_t entityType)
{
    switch (static_cast<KQCalendarEntityType>(entityType)) {
    case KQCalendarEntityType::Source:
        return Table::Sources;
    case KQCalendarEntityType::Calendar:
        return Table::Calendars;
    case KQCalendarEntityType::Event:
    case KQCalendarEntityType::Reminder:
    case KQCalendarEntityType::OtherItem:
        return Table::Items;
    default:
        return Table::None;
    }
}

// A table name cannot be a bound parameter, so callers join these fixed names into their SQL text.
const char* tableName(Table table)
{
    switch (table) {
    case Table::Sources:
        return "sources";
    case Table::Calendars:
        return "calendars";
    case Table::Items:
        return "items";
    case Table::None:
        break;
    }
    return "";
}

// Runs in full on every open, which "if not exists" makes repeatable. The single-value columns of
// the items repeat what `props` holds, so that queries and indexes need not decode it; writeRow
// writes both together. A new item column also has to be listed in kAddedItemColumns, because the
// create statement leaves an existing table as it is.
constexpr const char* kSchema[] = {
    "create table if not exists sources (rowid integer primary key, identifier text unique not null,"
    " type integer not null, props blob)",
    "create table if not exists calendars (rowid integer primary key, identifier text unique not null,"
    " source integer not null, props blob)",
    "create table if not exists items (rowid integer primary key, entity_type integer not null,"
    " identifier text, external_id text, calendar integer not null, master integer, start_date real,"
    " end_date real, props blob, rrule text, exdates text, original_start real, phantom integer)",
    "create index if not exists items_by_calendar on items (calendar)",
    "create index if not exists items_by_identifier on items (identifier)",
    "create index if not exists items_by_master on items (master)",
    "create table if not exists state (key text primary key, value integer)",
    "create table if not exists changes (seq integer not null, entity_type integer not null,"
    " row_id integer not null, change integer not null)",
    "create index if not exists changes_by_seq on changes (seq)",
    "create table if not exists clients (name text primary key, consumed integer not null)",
    "create table if not exists meta (key text primary key, value text)",
    "create index if not exists items_by_kind on items (entity_type, master)",
};

// Columns added to the items of an older file; a file made now has them.
constexpr std::pair<const char*, const char*> kAddedItemColumns[] = {
    {"rrule", "text"}, {"exdates", "text"}, {"original_start", "real"}, {"phantom", "integer"}};

// These numbers are stored in the changes table, so giving one a new meaning would misread logs
// already written.
enum class Change : int { Insert = 0, Update = 1, Delete = 2 };

// ---- SQLite helpers --------------------------------------------------------

class Statement {
public:
    // A failed prepare or bind turns ok_ false for good: later binds do nothing and step answers
    // SQLITE_ERROR. Callers can therefore chain binds and check just the result of step or run.
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    // The statement handle has a single owner, since a copy would finalize it twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    Statement& bind(int index, int64_t value) {
        ok_ = ok_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
        return *this;
    }
    // A missing value is stored as null, which the queries tell apart from empty text.
    Statement& bind(int index, const std::optional<std::string>& value) {
        if (!value)
            return bindNull(index);
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Many callers bind temporaries that
        // are gone before the statement is stepped.
        ok_ = ok_ && sqlite3_bind_text(stmt_, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& bind(int index, const std::optional<double>& value) {
        if (!value)
            return bindNull(index);
        ok_ = ok_ && sqlite3_bind_double(stmt_, index, *value) == SQLITE_OK;
        return *this;
    }
    Statement& bind(int index, const KQData& value) {
        ok_ = ok_ && sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& bindNull(int index) {
        ok_ = ok_ && sqlite3_bind_null(stmt_, index) == SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool run() { return step() == SQLITE_DONE; }
    // SQLite answers 0 for a null column, so callers that need to tell the two apart ask isNull
    // first.
    int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::optional<double> real(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<double>(sqlite3_column_double(stmt_, column));
    }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string text(int column) const {
        auto* p = sqlite3_column_text(stmt_, column);
        // The length is asked after the text, because fetching the text may convert the column and
        // change its size. Taking the length from SQLite also keeps any zero bytes inside the
        // text.
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    KQData blob(int column) const {
        auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
        return p ? KQData(p, p + sqlite3_column_bytes(stmt_, column)) : KQData();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Nullopt covers both a key without a row and a row with a null value, and each caller picks its
// own default.
std::optional<int64_t> stateValue(sqlite3* db, const char* key)
{
    Statement s(db, "select value from state where key = ?");
    s.bind(1, std::optional<std::string>(key));
    if (s.step() != SQLITE_ROW || s.isNull(0))
        return std::nullopt;
    return s.integer(0);
}

// Setting nullopt deletes the row, so stateValue reads the key as unset again.
bool setStateValue(sqlite3* db, const char* key, std::optional<int64_t> value)
{
    if (!value) {
        Statement s(db, "delete from state where key = ?");
        return s.bind(1, std::optional<std::string>(key)).run();
    }
    Statement s(db, "insert or replace into state (key, value) values (?, ?)");
    return s.bind(1, std::optional<std::string>(key)).bind(2, *value).run();
}

// These texts are the keys inside the file, so changing one loses the value stored under it.
// "sequence" is the number of the last commit that logged changes, and "trimmedThrough" the
// highest number already dropped from the log.
constexpr const char* kSequenceKey = "sequence";
constexpr const char* kTrimmedKey = "trimmedThrough";
constexpr const char* kDefaultEventsKey = "defaultEventCalendar";
constexpr const char* kDefaultRemindersKey = "defaultReminderCalendar";
constexpr const char* kDefaultLocalKey = "defaultLocalCalendar";

// Drops log entries no client needs any more: at or below the lowest consumed
// mark, or everything when no client is registered.
bool trimChangeLog(sqlite3* db, std::optional<int64_t> forcedThrough = std::nullopt)
{
    int64_t through = 0;
    if (forcedThrough) {
        through = *forcedThrough;
    } else {
        Statement lowest(db, "select min(consumed), count(*) from clients");
        if (lowest.step() != SQLITE_ROW)
            return false;
        // The minimum over no rows is null, so the count has to decide. Clients at 5 and 8 allow
        // trimming through 5; with no clients the whole log may go, through the current sequence
        // number.
        through = lowest.integer(1) == 0 ? stateValue(db, kSequenceKey).value_or(0) : lowest.integer(0);
    }
    const int64_t trimmed = stateValue(db, kTrimmedKey).value_or(0);
    // The mark moves forward only. A request at or below it has nothing left to drop and counts as
    // success.
    if (through <= trimmed)
        return true;
    // The entries and the mark must change together, because readers compare their token with the
    // mark to learn whether entries are gone. Callers run this inside a transaction for that
    // reason.
    Statement drop(db, "delete from changes where seq <= ?");
    return drop.bind(1, through).run() && setStateValue(db, kTrimmedKey, through);
}

// Runs `body` in one immediate transaction; rolled back unless it answers true.
template <class Body>
bool transaction(sqlite3* db, Body&& body)
{
    // An immediate transaction takes the write lock at the start. Waiting for another writer then
    // happens here, and not in the middle, where a read that turns into a write could fail.
    if (!exec(db, "begin immediate"))
        return false;
    if (body() && exec(db, "commit"))
        return true;
    // Reached when the body refuses and also when the commit itself fails, so the connection is
    // not left inside an open transaction.
    exec(db, "rollback");
    return false;
}

sqlite3* openDatabase(KQErrorRef* error)
{
    // An older layout's database beside it, by its suffix.
    const std::string current = KQRoot::resolve(KQCalendarStoreDatabasePath);
    const std::string path = KQRoot::moveOlderLayoutOnce(
        current, {std::filesystem::path(current).parent_path().string(), 1,
                  [](const std::string& name) { return name.ends_with(".sqlitedb"); }});
    std::error_code ec;
    // An error here is not reported by itself: if the directory is really missing, opening the
    // file fails next and is logged.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    sqlite3* db = nullptr;
    // With SQLITE_OPEN_NOMUTEX SQLite does not serialize calls on this handle, so one connection
    // must not be used by two threads at the same time.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        KQLogError(storeLog(), "Cannot open the calendar database: %{public}s",
                   db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite may hand back a handle even when opening fails, and that handle has to be closed;
        // closing null does nothing.
        sqlite3_close(db);
        if (error)
            *error = makeError(KQCalendarStoreError::DatabaseUnavailable, "cannot open the calendar database");
        return nullptr;
    }
    // Waits up to 5000 milliseconds for a lock held by another connection before a statement fails
    // as busy. It is set first so that the setup below already benefits.
    sqlite3_busy_timeout(db, 5000);
    bool ok = exec(db, "pragma journal_mode = wal") && exec(db, "pragma synchronous = normal") && transaction(db, [db] {
        for (const char* sql : kSchema)
            if (!exec(db, sql))
                return false;
        std::set<std::string> columns;
        {
            // The inner block finalizes this query before the table it describes is altered.
            Statement info(db, "pragma table_info(items)");
            while (info.step() == SQLITE_ROW)
                columns.insert(info.text(1));
        }
        for (const auto& [name, type] : kAddedItemColumns)
            if (!columns.count(name)
                && !exec(db, (std::string("alter table items add column ") + name + " " + type).c_str()))
                return false;
        return true;
    });
    if (!ok) {
        KQLogError(storeLog(), "Cannot set up the calendar database: %{public}s", sqlite3_errmsg(db));
        sqlite3_close(db);
        if (error)
            *error = makeError(KQCalendarStoreError::DatabaseUnavailable, "cannot set up the calendar database");
        return nullptr;
    }
    return db;
}

using Key = std::pair<Table, int64_t>;

// Meant for permanent ids. Temporary numbers belong to a numbering of their own, kept in
// CalendarConnection::created, and must not be used as row keys.
Key keyOf(const KQCalendarObjectIDRef& id) { return {tableFor(id->entityType()), id->rowID()}; }

}  // namespace

// Everything one connection holds in memory: its handle, the objects it has given out and the
// changes that wait for a commit. Dropping it without a commit loses those changes and leaves the
// file as it was.
struct CalendarConnection {
    sqlite3* db = nullptr;
    // Committed objects this connection has handed out, by table and row.
    std::map<Key, std::shared_ptr<KQCalendarObject>> loaded;
    // New objects made on this connection, by temporary number.
    std::map<int64_t, std::weak_ptr<KQCalendarObject>> created;
    // Saved objects are held strongly until the commit even if the caller lets go of them. A new
    // object that was made but not saved is held weakly in `created` and goes away with its last
    // user.
    std::vector<std::shared_ptr<KQCalendarObject>> inserted;
    std::vector<std::shared_ptr<KQCalendarObject>> updated;
    std::vector<std::shared_ptr<KQCalendarObject>> removed;
    // Rows hidden by a pending removal (the object and what goes with it).
    std::set<Key> removedKeys;
    // There are three states: nullopt means no change is waiting, a null id inside means the
    // default is to be cleared, and an id names the new default.
    std::optional<KQCalendarObjectIDRef> pendingDefaultEvents, pendingDefaultReminders;

    ~CalendarConnection() { sqlite3_close(db); }

    // Compares by address, which suffices because a connection keeps one object for each entry.
    bool isInserted(const KQCalendarObject* object) const {
        return std::any_of(inserted.begin(), inserted.end(), [object](auto& o) { return o.get() == object; });
    }
    bool isUpdated(const KQCalendarObject* object) const {
        return std::any_of(updated.begin(), updated.end(), [object](auto& o) { return o.get() == object; });
    }
};

}  // namespace kq::detail

using namespace kq::detail;

// ---- the connection ----------------------------------------------------------

std::shared_ptr<KQChangeTrackingClient> KQChangeTrackingClient::clientWithCustomClientIdentifier(const std::string& name)
{
    return std::shared_ptr<KQChangeTrackingClient>(new KQChangeTrackingClient(name));
}

std::shared_ptr<KQCalendarStore> KQCalendarStore::initWithOptionsPathChangeTrackingClientEnablePropertyModificationLogging(
    uint64_t options, const std::string& path, std::shared_ptr<KQChangeTrackingClient> client,
    bool enablePropertyModificationLogging)
{
    // The path parameter accepts nothing but an empty text; every connection opens the same
    // database.
    if (!path.empty()) {
        KQLogError(storeLog(), "Only the shared calendar database can be opened, not %{public}s", path.c_str());
        return nullptr;
    }
    // A database that cannot be opened gives a null store, and openDatabase has already logged
    // why.
    sqlite3* db = openDatabase(nullptr);
    if (!db)
        return nullptr;
    std::shared_ptr<KQCalendarStore> store(new KQCalendarStore());
    store->options_ = options;
    store->client_ = std::move(client);
    store->propertyModificationLogging_ = enablePropertyModificationLogging;
    // Asynchronous answers of this connection are delivered on this serial queue, see
    // KQCalendarStoreAccess::answer.
    store->queue_ = KQQueue::serial("com.kq.calendarstore.connection");
    store->c_ = std::make_unique<CalendarConnection>();
    store->c_->db = db;
    {
        auto& f = faults();
        std::lock_guard lock(f.mutex);
        ++f.connectionsOpened;
    }
    return store;
}

std::shared_ptr<KQCalendarStore> KQCalendarStore::init()
{
    return initWithOptionsPathChangeTrackingClientEnablePropertyModificationLogging(0, "", nullptr, false);
}

// Defined here because destroying the owned CalendarConnection needs its full type, which just
// this source file has.
KQCalendarStore::~KQCalendarStore() = default;

std::string KQCalendarStore::description() const
{
    return "<KQCalendarStore client=" + (client_ ? client_->clientName() : std::string("(none)")) + ">";
}

// ---- rows ----------------------------------------------------------------------

namespace {

// All three queries yield the same five columns: row, entity type, parent row, master row and
// properties. loadRows reads them by position, so a change to one must be made to all. Tables
// without an entity_type column supply a constant in its place.
const char* selectSQL(Table table)
{
    switch (table) {
    case Table::Sources:
        return "select rowid, 6, null, null, props from sources";
    case Table::Calendars:
        return "select rowid, 1, source, null, props from calendars";
    default:
        return "select rowid, entity_type, calendar, master, props from items";
    }
}

// Empty data or a value that is not a dictionary gives an empty dictionary, so an unreadable row
// still loads, just without properties.
KQDictionary decodeProperties(const KQData& blob)
{
    if (blob.empty())
        return {};
    KQValue value = KQPlist::valueFromData(blob);
    return value.isDictionary() ? value.dictionaryValue() : KQDictionary();
}

// A property of another type counts as missing, so its column is written as null instead of a
// converted value.
std::optional<std::string> stringOf(const KQDictionary& properties, const char* key)
{
    KQValue value = properties.get(key);
    return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}

std::optional<double> dateOf(const KQDictionary& properties, const char* key)
{
    KQValue value = properties.get(key);
    if (value.isDate())
        return value.dateValue().timeIntervalSinceReferenceDate();
    return std::nullopt;
}

KQCalendarObjectIDRef idOf(KQCalendarEntityType type, int64_t row)
{
    return KQCalendarObjectID::objectIDWithEntityTypeRowID(type, row);
}

}  // namespace

// Makes a new object findable by its temporary id before it is committed. The map holds a weak
// reference and so does not keep the object alive.
void KQCalendarStoreAccess::adopt(KQCalendarStore& store, const std::shared_ptr<KQCalendarObject>& object)
{
    store.c_->created[object->objectID()->rowID()] = object;
}

// Tells a new object that was saved and waits for a commit from one that was merely made.
bool KQCalendarStoreAccess::isPendingInsert(KQCalendarStore& store, const KQCalendarObject& object)
{
    return store.c_->isInserted(&object);
}

// Committed rows of `table` matching `where` (values bound by `bind`), as this
// connection's objects. An object the connection changed keeps its own values.
template <class Bind>
std::vector<std::shared_ptr<KQCalendarObject>> KQCalendarStoreAccess::loadRows(KQCalendarStore& store, int table,
                                                                             const std::string& where, Bind&& bind)
{
    auto& c = *store.c_;
    const auto kind = static_cast<Table>(table);
    std::vector<std::shared_ptr<KQCalendarObject>> out;
    // `where` becomes part of the SQL text, so it must be a fixed clause with its values left to
    // `bind`. Ordering by row id gives callers a stable order.
    const std::string sql = std::string(selectSQL(kind)) + (where.empty() ? "" : " where " + where) + " order by rowid";
    Statement s(c.db, sql.c_str());
    bind(s);
    auto self = std::static_pointer_cast<KQCalendarStore>(store.shared_from_this());
    while (s.step() == SQLITE_ROW) {
        const int64_t row = s.integer(0);
        const Key key{kind, row};
        // The row is still in the file, but a pending removal hides it from this connection.
        if (c.removedKeys.count(key))
            continue;
        // Looking up the key makes an empty slot for a row seen for the first time, which is
        // filled just below. Later loads find the same object, so callers may compare objects by
        // pointer.
        auto& slot = c.loaded[key];
        if (!slot && kind == Table::Items) {
            // Counts first loads on a connection, not repeated reads of a row it already has an
            // object for.
            auto& f = faults();
            std::lock_guard lock(f.mutex);
            ++f.itemsLoaded;
        }
        if (!slot)
            slot = makeLoaded(self, KQCalendarObjectID::objectIDWithEntityTypeRowID(static_cast<int32_t>(s.integer(1)), row));
        // An unchanged object is filled again on each load, which is how commits of other
        // connections become visible in objects already handed out.
        if (!slot->hasChanges()) {
            KQCalendarObjectIDRef parent, master;
            if (kind == Table::Calendars)
                parent = idOf(KQCalendarEntityType::Source, s.integer(2));
            if (kind == Table::Items) {
                parent = idOf(KQCalendarEntityType::Calendar, s.integer(2));
                if (!s.isNull(3))
                    master = idOf(KQCalendarEntityType::Event, s.integer(3));
            }
            fill(*slot, decodeProperties(s.blob(4)), parent, master);
        }
        out.push_back(slot);
    }
    return out;
}

namespace {

template <class T>
std::vector<std::shared_ptr<T>> castAll(const std::vector<std::shared_ptr<KQCalendarObject>>& objects)
{
    std::vector<std::shared_ptr<T>> out;
    for (auto& object : objects)
        if (auto cast = kq::as<T>(object))
            out.push_back(cast);
    return out;
}

auto noBinding = [](Statement&) {};

}  // namespace

// Committed rows and the connection's own saved new objects of one table.
static std::vector<std::shared_ptr<KQCalendarObject>> everything(KQCalendarStore& store, CalendarConnection& c, Table table)
{
    auto out = KQCalendarStoreAccess::loadRows(store, static_cast<int>(table), "", noBinding);
    // Inserted objects have no row yet, so they cannot repeat anything loaded above; they follow
    // the committed ones.
    for (auto& object : c.inserted)
        if (tableFor(object->objectID()->entityType()) == table)
            out.push_back(object);
    return out;
}

std::vector<std::shared_ptr<KQCalendarSource>> KQCalendarStore::sources()
{
    return castAll<KQCalendarSource>(everything(*this, *c_, Table::Sources));
}

std::shared_ptr<KQCalendarSource> KQCalendarStore::sourceWithIdentifier(const std::string& identifier)
{
    if (takeLookupFault())
        return nullptr;
    for (auto& source : sources())
        if (source->sourceIdentifier() == identifier)
            return source;
    return nullptr;
}

std::shared_ptr<KQCalendarSource> KQCalendarStore::localSource()
{
    // If there are several local sources, the first in row order counts as the local one.
    for (auto& source : sources())
        if (source->sourceType() == KQCalendarSourceType::Local)
            return source;
    return nullptr;
}

std::vector<std::shared_ptr<KQCalendarSource>> KQCalendarStore::deletableSources()
{
    // Both calls give the same object for the same row, so comparing pointers finds the local
    // source. Without one, `local` is null and nothing is taken out.
    auto all = sources();
    auto local = localSource();
    std::erase_if(all, [&local](auto& source) { return source == local; });
    return all;
}

std::vector<std::shared_ptr<KQCalendar>> KQCalendarStore::calendars()
{
    return castAll<KQCalendar>(everything(*this, *c_, Table::Calendars));
}

std::vector<std::shared_ptr<KQCalendar>> KQCalendarStore::calendarsForEntityType(KQCalendarItemKind kind)
{
    auto all = calendars();
    std::erase_if(all, [kind](auto& calendar) { return !calendar->allowsEntityType(kind); });
    return all;
}

std::shared_ptr<KQCalendar> KQCalendarStore::calendarWithIdentifier(const std::string& identifier)
{
    if (takeLookupFault())
        return nullptr;
    for (auto& calendar : calendars())
        if (calendar->calendarIdentifier() == identifier)
            return calendar;
    return nullptr;
}

static std::shared_ptr<KQCalendar> defaultCalendar(KQCalendarStore& store, sqlite3* db,
                                                   const std::optional<KQCalendarObjectIDRef>& pending, const char* key)
{
    // A pending choice hides the stored one. That includes a pending clear, which answers null
    // although the file still names a calendar.
    if (pending)
        return *pending ? store.objectWithObjectIDAs<KQCalendar>(*pending) : nullptr;
    // A stored row whose calendar no longer exists resolves to null as well.
    auto row = stateValue(db, key);
    return row ? store.objectWithObjectIDAs<KQCalendar>(idOf(KQCalendarEntityType::Calendar, *row)) : nullptr;
}

std::shared_ptr<KQCalendar> KQCalendarStore::defaultCalendarForNewEvents()
{
    return defaultCalendar(*this, c_->db, c_->pendingDefaultEvents, kDefaultEventsKey);
}

std::shared_ptr<KQCalendar> KQCalendarStore::defaultCalendarForNewReminders()
{
    return defaultCalendar(*this, c_->db, c_->pendingDefaultReminders, kDefaultRemindersKey);
}

void KQCalendarStore::setDefaultCalendarForNewEvents(const std::shared_ptr<KQCalendar>& calendar)
{
    // The conditional has the id reference type, so a null calendar stores a null id inside the
    // optional: a request to clear the default, not the absence of a request. Nothing is written
    // before the next commit, so a calendar that is itself still new can be chosen.
    c_->pendingDefaultEvents = calendar ? calendar->objectID() : nullptr;
}

void KQCalendarStore::setDefaultCalendarForNewReminders(const std::shared_ptr<KQCalendar>& calendar)
{
    c_->pendingDefaultReminders = calendar ? calendar->objectID() : nullptr;
}

std::shared_ptr<KQCalendar> KQCalendarStore::defaultLocalCalendar()
{
    // This default has no pending form; it is read straight from the state table.
    return defaultCalendar(*this, c_->db, std::nullopt, kDefaultLocalKey);
}

std::vector<std::shared_ptr<KQCalendar>> KQCalendarStore::deletableCalendars()
{
    auto all = calendars();
    auto local = defaultLocalCalendar();
    std::erase_if(all, [&local](auto& calendar) { return calendar == local; });
    return all;
}

std::shared_ptr<KQCalendarItem> KQCalendarStore::calendarItemWithIdentifier(const std::string& uniqueIdentifier)
{
    if (takeLookupFault())
        return nullptr;
    // Pending inserts are searched first, as they have no row to find. Changed objects follow, and
    // the file comes last.
    for (auto& object : c_->inserted)
        if (auto item = kq::as<KQCalendarItem>(object); item && item->uniqueIdentifier() == uniqueIdentifier)
            return item;
    // Changed objects may carry a new identifier that the row does not have yet.
    for (auto& [key, object] : c_->loaded)
        if (auto item = kq::as<KQCalendarItem>(object); item && item->hasChanges() && !c_->removedKeys.count(key)
            && item->uniqueIdentifier() == uniqueIdentifier)
            return item;
    auto rows = KQCalendarStoreAccess::loadRows(*this, static_cast<int>(Table::Items), "identifier = ?",
                                                [&](Statement& s) { s.bind(1, std::optional<std::string>(uniqueIdentifier)); });
    // The row matched by its stored identifier, but a locally changed object keeps its own values.
    // The second check drops an item whose identifier was changed and not yet committed.
    for (auto& object : rows)
        if (auto item = kq::as<KQCalendarItem>(object); item && item->uniqueIdentifier() == uniqueIdentifier)
            return item;
    return nullptr;
}

std::vector<std::shared_ptr<KQCalendarItem>> KQCalendarStore::calendarItemsInCalendar(const std::shared_ptr<KQCalendar>& calendar)
{
    std::vector<std::shared_ptr<KQCalendarItem>> out;
    if (!calendar)
        return out;
    const auto& id = calendar->objectID();
    std::vector<std::shared_ptr<KQCalendarObject>> candidates;
    // A calendar with a temporary id has no row, so its items can be found among the pending
    // objects alone.
    if (!id->isTemporary())
        candidates = KQCalendarStoreAccess::loadRows(*this, static_cast<int>(Table::Items), "calendar = ?",
                                                     [&](Statement& s) { s.bind(1, id->rowID()); });
    // An item moved into this calendar without a commit still has its old calendar in the file, so
    // the query above misses it and the changed objects are looked through as well.
    for (auto& [key, object] : c_->loaded)
        if (key.first == Table::Items && object->hasChanges() && !c_->removedKeys.count(key)
            && std::find(candidates.begin(), candidates.end(), object) == candidates.end())
            candidates.push_back(object);
    candidates.insert(candidates.end(), c_->inserted.begin(), c_->inserted.end());
    for (auto& object : candidates) {
        auto item = kq::as<KQCalendarItem>(object);
        const auto& parent = item ? KQCalendarStoreAccess::parentID(*item) : nullptr;
        // The current parent decides. This drops items whose row is still in this calendar but
        // which were moved away locally, and pending items of other calendars.
        if (item && parent && parent->isEqual(*id))
            out.push_back(item);
    }
    return out;
}

std::shared_ptr<KQCalendarObject> KQCalendarStore::objectWithObjectID(const KQCalendarObjectIDRef& objectID)
{
    if (!objectID || takeLookupFault())
        return nullptr;
    // A temporary id resolves as long as someone still holds the object. A commit erases the
    // entry, so from then on the object has to be looked up by its permanent id.
    if (objectID->isTemporary()) {
        auto found = c_->created.find(objectID->rowID());
        auto object = found == c_->created.end() ? nullptr : found->second.lock();
        return object && object->objectID()->isEqual(*objectID) ? object : nullptr;
    }
    const Table table = tableFor(objectID->entityType());
    if (table == Table::None)
        return nullptr;
    const Key key{table, objectID->rowID()};
    if (c_->removedKeys.count(key))
        return nullptr;
    // A changed object is returned without reading its row, so local edits are not lost to a
    // refresh.
    if (auto found = c_->loaded.find(key); found != c_->loaded.end() && found->second->hasChanges())
        return found->second;
    auto rows = KQCalendarStoreAccess::loadRows(*this, static_cast<int>(table), "rowid = ?",
                                                [&](Statement& s) { s.bind(1, objectID->rowID()); });
    // Events and reminders share a table, so a row number may belong to an item of another type.
    // An event id for a reminder's row is not a match.
    if (rows.empty() || rows.front()->objectID()->entityType() != objectID->entityType())
        return nullptr;
    return rows.front();
}

// ---- saving and removing -------------------------------------------------------

bool KQCalendarStore::hasPendingChanges() const
{
    // A new default calendar alone is enough to give the next commit something to do.
    return !c_->inserted.empty() || !c_->updated.empty() || !c_->removed.empty() || c_->pendingDefaultEvents
        || c_->pendingDefaultReminders;
}

static bool fail(KQErrorRef* error, KQErrorRef made)
{
    if (error)
        *error = std::move(made);
    return false;
}

// Saving registers the object to be written by the next commit.
static bool saveObject(KQCalendarStore& store, CalendarConnection& c, const std::shared_ptr<KQCalendarObject>& object,
                       bool commit, KQErrorRef* error)
{
    if (auto injected = takeFault(&Faults::save))
        return fail(error, *injected);
    if (!object || object->store().get() != &store || object->isDeleted())
        return fail(error, makeError(KQCalendarStoreError::ObjectNotInStore, "the object is not in this store"));
    // Saving the same new object twice registers it once, since the commit inserts one row for
    // each entry in this list.
    if (object->isNew()) {
        if (!c.isInserted(object.get()))
            c.inserted.push_back(object);
    } else {
        // The hidden rows include those that go with a removed parent. An item of a removed
        // calendar therefore cannot be saved again before the commit or a reset.
        if (c.removedKeys.count(keyOf(object->objectID())))
            return fail(error, makeError(KQCalendarStoreError::ObjectNotInStore, "the object was removed"));
        if (!c.isUpdated(object.get()))
            c.updated.push_back(object);
    }
    return !commit || store.commit(error);
}

bool KQCalendarStore::saveSourceCommitError(const std::shared_ptr<KQCalendarSource>& source, bool commit, KQErrorRef* error)
{
    return saveObject(*this, *c_, source, commit, error);
}

bool KQCalendarStore::saveCalendarCommitError(const std::shared_ptr<KQCalendar>& calendar, bool commit, KQErrorRef* error)
{
    // A null calendar is let through to saveObject, which reports it; the check here is for a
    // calendar that was never given a source.
    if (calendar && !KQCalendarStoreAccess::parentID(*calendar))
        return fail(error, makeError(KQCalendarStoreError::InvalidObject, "a calendar needs a source"));
    return saveObject(*this, *c_, calendar, commit, error);
}

bool KQCalendarStore::saveCalendarItemCommitError(const std::shared_ptr<KQCalendarItem>& item, bool commit, KQErrorRef* error)
{
    if (item && !KQCalendarStoreAccess::parentID(*item))
        return fail(error, makeError(KQCalendarStoreError::InvalidObject, "a calendar item needs a calendar"));
    return saveObject(*this, *c_, item, commit, error);
}

namespace {

// Rows that go with a removed row: a source's calendars, a calendar's items,
// a master's detached occurrences.
void dependentRows(sqlite3* db, const Key& key, std::vector<Key>& out)
{
    auto collect = [&](const char* sql, Table table) {
        Statement s(db, sql);
        s.bind(1, key.second);
        std::vector<Key> found;
        while (s.step() == SQLITE_ROW)
            found.push_back({table, s.integer(0)});
        // Each child is added ahead of its own children. A source with calendar 3, which holds
        // items 7 and 9, adds calendar 3, then item 7, then item 9. Only rows in the file are
        // found, not pending objects.
        for (auto& child : found) {
            out.push_back(child);
            dependentRows(db, child, out);
        }
    };
    switch (key.first) {
    case Table::Sources:
        collect("select rowid from calendars where source = ?", Table::Calendars);
        break;
    case Table::Calendars:
        collect("select rowid from items where calendar = ?", Table::Items);
        break;
    case Table::Items:
        collect("select rowid from items where master = ?", Table::Items);
        break;
    case Table::None:
        break;
    }
}

}  // namespace

static bool removeObject(KQCalendarStore& store, CalendarConnection& c, const std::shared_ptr<KQCalendarObject>& object,
                         bool commit, KQErrorRef* error)
{
    if (auto injected = takeFault(&Faults::removal))
        return fail(error, *injected);
    if (!object || object->store().get() != &store || object->isDeleted())
        return fail(error, makeError(KQCalendarStoreError::ObjectNotInStore, "the object is not in this store"));
    const auto& id = object->objectID();
    if (id->isTemporary()) {
        // A new object that was never registered for saving has nothing to take back, so this is
        // reported instead of passing silently.
        if (!c.isInserted(object.get()))
            return fail(error, makeError(KQCalendarStoreError::ObjectNotInStore, "the object was never saved"));
        // A new object and the new objects that hang on it never reach the file.
        std::vector<KQCalendarObjectIDRef> gone{id};
        for (size_t i = 0; i < gone.size(); ++i) {
            for (auto it = c.inserted.begin(); it != c.inserted.end();) {
                const auto& parent = KQCalendarStoreAccess::parentID(**it);
                const auto& master = KQCalendarStoreAccess::masterID(**it);
                const bool hangs = (*it)->objectID()->isEqual(*gone[i]) || (parent && parent->isEqual(*gone[i]))
                    || (master && master->isEqual(*gone[i]));
                if (hangs && (*it)->objectID() != gone[i])
                    gone.push_back((*it)->objectID());
                it = hangs ? c.inserted.erase(it) : it;
            }
        }
    } else {
        const Key key = keyOf(id);
        if (c.removedKeys.count(key))
            return fail(error, makeError(KQCalendarStoreError::ObjectNotInStore, "the object was removed"));
        std::vector<Key> keys{key};
        dependentRows(c.db, key, keys);
        // The dependents are hidden along with the object, so lookups on this connection stop
        // showing them at once. The rows themselves stay in the file until the commit.
        c.removedKeys.insert(keys.begin(), keys.end());
        c.removed.push_back(object);
        // New objects placed directly in something that is being removed would be inserted and
        // deleted again by the same commit, so they are dropped from the list now.
        std::erase_if(c.inserted, [&c](auto& pending) {
            const auto& parent = KQCalendarStoreAccess::parentID(*pending);
            return parent && !parent->isTemporary() && c.removedKeys.count(keyOf(parent));
        });
    }
    return !commit || store.commit(error);
}

bool KQCalendarStore::removeSourceCommitError(const std::shared_ptr<KQCalendarSource>& source, bool commit, KQErrorRef* error)
{
    // Connections keep one object for each row, so comparing pointers is enough to recognize the
    // protected source.
    if (source && source == localSource())
        return fail(error, makeError(KQCalendarStoreError::NotDeletable, "the local source cannot be removed"));
    return removeObject(*this, *c_, source, commit, error);
}

bool KQCalendarStore::removeCalendarCommitError(const std::shared_ptr<KQCalendar>& calendar, bool commit, KQErrorRef* error)
{
    // Deleting the calendar's source is a separate path with its own check; this one protects the
    // calendar named by the stored default alone.
    if (calendar && calendar == defaultLocalCalendar())
        return fail(error, makeError(KQCalendarStoreError::NotDeletable, "the default local calendar cannot be removed"));
    return removeObject(*this, *c_, calendar, commit, error);
}

bool KQCalendarStore::removeCalendarItemCommitError(const std::shared_ptr<KQCalendarItem>& item, bool commit, KQErrorRef* error)
{
    return removeObject(*this, *c_, item, commit, error);
}

void KQCalendarStore::reset()
{
    // Temporary ids of saved new objects stop resolving, while objects that were made and not
    // saved keep their entries.
    for (auto& object : c_->inserted)
        c_->created.erase(object->objectID()->rowID());
    c_->inserted.clear();
    c_->updated.clear();
    c_->removed.clear();
    c_->removedKeys.clear();
    c_->pendingDefaultEvents.reset();
    c_->pendingDefaultReminders.reset();
    // Objects handed out read their committed values again.
    for (auto& [key, object] : c_->loaded)
        object->changed_ = false;
    c_->loaded.clear();
}

// ---- commit --------------------------------------------------------------------

namespace {

// Gathers what happens inside the transaction. The objects themselves are changed after the file
// has committed, so a rollback leaves them with the ids and states they had.
struct CommitWork {
    std::map<int64_t, int64_t> assigned;  // temporary number -> row
    std::vector<std::tuple<int32_t, int64_t, Change>> changes;
    std::vector<Key> deletedKeys;
    bool defaultChanged = false;
    KQErrorRef error;
};

// Nullopt means either no reference at all or a reference to a new object that has not been
// written yet. Callers rely on the writing order to tell which one it can be.
std::optional<int64_t> rowFor(const CommitWork& work, const KQCalendarObjectIDRef& id)
{
    if (!id)
        return std::nullopt;
    if (!id->isTemporary())
        return id->rowID();
    auto found = work.assigned.find(id->rowID());
    return found == work.assigned.end() ? std::nullopt : std::optional<int64_t>(found->second);
}

bool rowExists(sqlite3* db, Table table, int64_t row)
{
    const std::string sql = std::string("select 1 from ") + tableName(table) + " where rowid = ?";
    Statement s(db, sql.c_str());
    return s.bind(1, row).step() == SQLITE_ROW;
}

// Writes one object's row: an insert when `row` is nullopt.
bool writeRow(sqlite3* db, CommitWork& work, KQCalendarObject& object, std::optional<int64_t> row)
{
    const auto& id = object.objectID();
    const Table table = tableFor(id->entityType());
    // Properties are stored as one binary property list. A value that this format cannot hold
    // stops the whole commit.
    auto blob = KQPlist::dataFromValue(KQValue(object.properties()), KQPlistFormat::Binary);
    if (!blob) {
        work.error = makeError(KQCalendarStoreError::InvalidObject, "a property cannot be stored");
        return false;
    }
    const auto parent = rowFor(work, KQCalendarStoreAccess::parentID(object));
    // The schema declares no foreign keys, so the parent is checked here, inside the transaction.
    // Another connection may have deleted the calendar since the item was saved.
    if (table != Table::Sources
        && (!parent || !rowExists(db, table == Table::Calendars ? Table::Sources : Table::Calendars, *parent))) {
        work.error = makeError(KQCalendarStoreError::InvalidObject,
                               table == Table::Calendars ? "the calendar's source is not in the store"
                                                         : "the item's calendar is not in the store");
        return false;
    }
    const auto& props = object.properties();
    bool ok = false;
    if (table == Table::Sources) {
        // Both forms take the same leading parameters; the update has one more at the end for the
        // row. The branches for calendars and items follow the same pattern.
        Statement s(db, row ? "update sources set identifier = ?, type = ?, props = ? where rowid = ?"
                            : "insert into sources (identifier, type, props) values (?, ?, ?)");
        s.bind(1, stringOf(props, "sourceIdentifier")).bind(2, props.get("sourceType").integerValue()).bind(3, *blob);
        if (row)
            s.bind(4, *row);
        ok = s.run();
    } else if (table == Table::Calendars) {
        Statement s(db, row ? "update calendars set identifier = ?, source = ?, props = ? where rowid = ?"
                            : "insert into calendars (identifier, source, props) values (?, ?, ?)");
        s.bind(1, stringOf(props, "calendarIdentifier")).bind(2, *parent).bind(3, *blob);
        if (row)
            s.bind(4, *row);
        ok = s.run();
    } else {
        Statement s(db, row ? "update items set entity_type = ?, identifier = ?, external_id = ?, calendar = ?,"
                              " master = ?, start_date = ?, end_date = ?, props = ?, rrule = ?, exdates = ?,"
                              " original_start = ?, phantom = ? where rowid = ?"
                            : "insert into items (entity_type, identifier, external_id, calendar, master,"
                              " start_date, end_date, props, rrule, exdates, original_start, phantom)"
                              " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, static_cast<int64_t>(id->entityType()))
            .bind(2, stringOf(props, "uniqueIdentifier"))
            .bind(3, stringOf(props, "externalID"))
            .bind(4, *parent);
        // A master saved later in the same commit is filled in afterwards.
        if (auto master = rowFor(work, KQCalendarStoreAccess::masterID(object)))
            s.bind(5, *master);
        else
            s.bindNull(5);
        s.bind(6, dateOf(props, "startDate")).bind(7, dateOf(props, "endDate")).bind(8, *blob);
        // What occurrence queries read without decoding the properties.
        const KQValue rules = props.get("recurrenceRules");
        // The column holds the text of the first rule, the same one that expansion uses. The
        // complete list stays in the properties.
        s.bind(9, rules.arrayValue().empty() ? std::nullopt : std::optional<std::string>(rules.arrayValue()[0].stringValue()));
        std::string exdates;
        // Written as a list separated by commas, which parseDates reads back. Seventeen
        // significant digits bring back exactly the same double, and that matters because
        // exclusions are matched by equality.
        for (const auto& date : props.get("exceptionDates").arrayValue())
            if (date.isDate()) {
                if (!exdates.empty()) exdates += ',';
                exdates += KQFormat("%.17g", date.dateValue().timeIntervalSinceReferenceDate());
            }
        s.bind(10, exdates.empty() ? std::nullopt : std::optional<std::string>(exdates));
        s.bind(11, dateOf(props, "originalStartDate")).bind(12, static_cast<int64_t>(props.get("isPhantom").boolValue()));
        if (row)
            s.bind(13, *row);
        ok = s.run();
    }
    // Returning before a change is recorded also keeps the log from announcing an update to a row
    // that is gone.
    if (ok && row && sqlite3_changes(db) == 0)
        return true;  // removed by another connection meanwhile: nothing to update
    if (!ok) {
        work.error = makeError(KQCalendarStoreError::CommitFailed, sqlite3_errmsg(db));
        return false;
    }
    if (row) {
        work.changes.emplace_back(id->entityType(), *row, Change::Update);
    } else {
        // SQLite keeps one last row id for each connection, so it is read before any further
        // insert. The mapping lets objects written later refer to this one.
        const int64_t made = sqlite3_last_insert_rowid(db);
        work.assigned[id->rowID()] = made;
        work.changes.emplace_back(id->entityType(), made, Change::Insert);
    }
    return true;
}

bool deleteRows(sqlite3* db, CommitWork& work, const Key& root)
{
    std::vector<Key> keys{root};
    // The dependents are looked up afresh inside the transaction and not taken from the hidden
    // keys. Rows that other connections added under the root in the meantime are deleted as well.
    dependentRows(db, root, keys);
    for (const auto& key : keys) {
        int32_t type = key.first == Table::Sources ? static_cast<int32_t>(KQCalendarEntityType::Source)
                                                   : static_cast<int32_t>(KQCalendarEntityType::Calendar);
        // The type has to be read before the row is deleted, as the change log needs it. If the
        // row is already gone there is nothing to delete or log.
        if (key.first == Table::Items) {
            Statement kind(db, "select entity_type from items where rowid = ?");
            if (kind.bind(1, key.second).step() != SQLITE_ROW)
                continue;
            type = static_cast<int32_t>(kind.integer(0));
        }
        const std::string sql = std::string("delete from ") + tableName(key.first) + " where rowid = ?";
        Statement drop(db, sql.c_str());
        if (!drop.bind(1, key.second).run()) {
            work.error = makeError(KQCalendarStoreError::CommitFailed, sqlite3_errmsg(db));
            return false;
        }
        // No row deleted means that an earlier removal or another connection got there first, so
        // the deletion is not logged a second time.
        if (sqlite3_changes(db) == 0)
            continue;
        work.changes.emplace_back(type, key.second, Change::Delete);
        work.deletedKeys.push_back(key);
        // A deleted calendar may be one of the stored defaults. Clearing those keys here keeps a
        // default from naming a row that SQLite may later give to another calendar.
        if (key.first == Table::Calendars)
            for (const char* stateKey : {kDefaultEventsKey, kDefaultRemindersKey, kDefaultLocalKey})
                if (stateValue(db, stateKey) == key.second && !setStateValue(db, stateKey, std::nullopt))
                    return false;
    }
    return true;
}

bool writeDefault(sqlite3* db, CommitWork& work, const std::optional<KQCalendarObjectIDRef>& pending, const char* key)
{
    if (!pending)
        return true;
    std::optional<int64_t> row = rowFor(work, *pending);
    // A chosen calendar that has vanished from the table is written as no default, not as a row
    // that does not exist.
    if (row && !rowExists(db, Table::Calendars, *row))
        row.reset();
    // An unchanged value is neither written again nor announced as a change.
    if (stateValue(db, key) == row)
        return true;
    work.defaultChanged = true;
    return setStateValue(db, key, row);
}

}  // namespace

bool KQCalendarStore::commit(KQErrorRef* error)
{
    auto& c = *c_;
    KQCalendarCommitRecord record;
    record.clientName = client_ ? client_->clientName() : std::string();
    // An injected failure is journaled and answered before anything is looked at, even when
    // nothing is pending, so the pending changes stay as they were.
    if (auto injected = takeFault(&Faults::commit)) {
        record.error = *injected;
        journal(record);
        return fail(error, *injected);
    }
    // With nothing to write the commit succeeds without a transaction, a journal entry or a
    // notification.
    if (!hasPendingChanges())
        return true;

    CommitWork work;
    int64_t sequence = 0;
    const bool ok = transaction(c.db, [&] {
        // Parents are written before their children: writeRow needs the row of a new source for
        // its calendars and the row of a new calendar for its items. The order in which the caller
        // saved them does not matter.
        for (Table table : {Table::Sources, Table::Calendars, Table::Items})
            for (auto& object : c.inserted)
                if (tableFor(object->objectID()->entityType()) == table && !writeRow(c.db, work, *object, std::nullopt))
                    return false;
        // A detached occurrence may have been written before its new master, whose row was not
        // known then. By now all inserted objects have rows, so a master still without one was
        // never saved.
        for (auto& object : c.inserted) {
            const auto& master = KQCalendarStoreAccess::masterID(*object);
            if (master && master->isTemporary()) {
                auto masterRow = rowFor(work, master);
                if (!masterRow) {
                    work.error = makeError(KQCalendarStoreError::InvalidObject, "the master event was never saved");
                    return false;
                }
                Statement s(c.db, "update items set master = ? where rowid = ?");
                if (!s.bind(1, *masterRow).bind(2, work.assigned[object->objectID()->rowID()]).run())
                    return false;
            }
        }
        // Updates follow the inserts so that an existing item can be moved to a calendar, or
        // linked to a master, that is new in this commit.
        for (auto& object : c.updated)
            if (!writeRow(c.db, work, *object, object->objectID()->rowID()))
                return false;
        // Removals come last and look up their dependents then, so they work on links as the
        // inserts and updates above have left them.
        for (auto& object : c.removed)
            if (!deleteRows(c.db, work, keyOf(object->objectID())))
                return false;
        // By this point a calendar made in this commit has its row and a removed one is gone, so
        // the defaults can be checked against the final table.
        if (!writeDefault(c.db, work, c.pendingDefaultEvents, kDefaultEventsKey)
            || !writeDefault(c.db, work, c.pendingDefaultReminders, kDefaultRemindersKey))
            return false;
        // A new default calendar alone is not logged and does not use up a sequence number.
        if (work.changes.empty())
            return true;
        // One number covers the whole commit: after sequence 41, a commit with three changes logs
        // three entries, all with 42. Storing the number in the same transaction keeps it in step
        // with the log.
        sequence = stateValue(c.db, kSequenceKey).value_or(0) + 1;
        for (const auto& [type, row, change] : work.changes) {
            Statement s(c.db, "insert into changes (seq, entity_type, row_id, change) values (?, ?, ?, ?)");
            if (!s.bind(1, sequence).bind(2, type).bind(3, row).bind(4, static_cast<int64_t>(change)).run())
                return false;
        }
        return setStateValue(c.db, kSequenceKey, sequence);
    });
    // The transaction has been rolled back and the pending lists are untouched, so the caller can
    // correct the cause and commit again, or call reset.
    if (!ok) {
        if (!work.error)
            work.error = makeError(KQCalendarStoreError::CommitFailed, sqlite3_errmsg(c.db));
        record.error = work.error;
        journal(record);
        KQLogError(storeLog(), "Calendar commit failed: %{public}@", work.error->localizedDescription());
        return fail(error, work.error);
    }

    // The file has it all: now the objects take their permanent ids.
    std::map<int64_t, KQCalendarObjectIDRef> permanent;
    // Each new object moves from its temporary number to its row: the old entry is erased, and the
    // object joins the loaded ones, so later reads of the row return the object the caller already
    // holds.
    for (auto& object : c.inserted) {
        const int64_t temporary = object->objectID()->rowID();
        auto id = KQCalendarObjectID::objectIDWithEntityTypeRowID(object->objectID()->entityType(), work.assigned[temporary]);
        permanent[temporary] = id;
        c.created.erase(temporary);
        KQCalendarStoreAccess::committed(*object, id);
        c.loaded[keyOf(id)] = object;
    }
    // A temporary id that is not in the map belongs to an object this commit did not write, so the
    // reference is left as it is.
    auto remap = [&permanent](const KQCalendarObjectIDRef& id) -> KQCalendarObjectIDRef {
        if (!id || !id->isTemporary())
            return id;
        auto found = permanent.find(id->rowID());
        return found == permanent.end() ? id : found->second;
    };
    // The objects just inserted are in this map by now, so links between two new objects, such as
    // an event in a new calendar, are replaced here too.
    for (auto& [key, object] : c.loaded) {
        KQCalendarStoreAccess::setParentID(*object, remap(KQCalendarStoreAccess::parentID(*object)), false);
        KQCalendarStoreAccess::setMasterID(*object, remap(KQCalendarStoreAccess::masterID(*object)), false);
    }
    // Objects that were made but not yet saved may already point to a parent that has just been
    // committed. Without this step their later save would carry a temporary id that no longer
    // resolves.
    for (auto& [id, weak] : c.created)
        if (auto object = weak.lock()) {
            KQCalendarStoreAccess::setParentID(*object, remap(KQCalendarStoreAccess::parentID(*object)), false);
            KQCalendarStoreAccess::setMasterID(*object, remap(KQCalendarStoreAccess::masterID(*object)), false);
        }
    for (auto& object : c.updated)
        KQCalendarStoreAccess::committed(*object, object->objectID());
    // Covers rows deleted along with their parent, so the objects callers hold for a removed
    // calendar's items are marked as deleted too.
    for (const auto& key : work.deletedKeys)
        if (auto found = c.loaded.find(key); found != c.loaded.end()) {
            KQCalendarStoreAccess::deleted(*found->second);
            c.loaded.erase(found);
        }
    // An object whose row another connection had already deleted is missing from deletedKeys, so
    // the removed objects are marked by themselves as well.
    for (auto& object : c.removed)
        KQCalendarStoreAccess::deleted(*object);
    c.inserted.clear();
    c.updated.clear();
    c.removed.clear();
    c.removedKeys.clear();
    c.pendingDefaultEvents.reset();
    c.pendingDefaultReminders.reset();

    record.succeeded = true;
    record.sequenceNumber = sequence;
    // The record is built from the logged changes, so it also lists rows that went with a removed
    // parent and leaves out updates that found no row.
    for (const auto& [type, row, change] : work.changes) {
        auto id = KQCalendarObjectID::objectIDWithEntityTypeRowID(type, row);
        (change == Change::Insert ? record.inserted : change == Change::Update ? record.updated : record.deleted).push_back(id);
    }
    journal(record);

    // Posted after the pending state is cleared, so an observer that reads from or saves to this
    // store during the notification meets a finished commit. A change of default calendar alone is
    // announced separately below.
    if (!work.changes.empty()) {
        KQNotificationCenter::defaultCenter().postNotificationName(KQCalendarStoreChangedNotification, this,
                                                                   KQDictionary{{"sequenceNumber", sequence}});
        KQKelpra::post(KQCalendarDatabaseChangedNotification);
    }
    if (work.defaultChanged)
        KQKelpra::post(KQCalendarDefaultCalendarChangedNotification);
    return true;
}

// ---- change tracking ---------------------------------------------------------

int64_t KQCalendarStore::currentSequenceNumber() { return stateValue(c_->db, kSequenceKey).value_or(0); }

int64_t KQCalendarStore::registerForDetailedChangeTracking(KQErrorRef* error)
{
    if (!client_) {
        fail(error, makeError(KQCalendarStoreError::InvalidObject, "the connection has no change-tracking client"));
        return -1;
    }
    int64_t current = -1;
    // The number is read and the client added in one write transaction, so no commit can fall
    // between the two and be missed.
    const bool ok = transaction(c_->db, [&] {
        current = stateValue(c_->db, kSequenceKey).value_or(0);
        // A client that registered before keeps its consumed mark, because the insert is ignored
        // for a known name. The answer is the current number in either case.
        Statement s(c_->db, "insert or ignore into clients (name, consumed) values (?, ?)");
        return s.bind(1, std::optional<std::string>(client_->clientName())).bind(2, current).run();
    });
    if (!ok) {
        fail(error, makeError(KQCalendarStoreError::DatabaseUnavailable, sqlite3_errmsg(c_->db)));
        return -1;
    }
    return current;
}

void KQCalendarStore::fetchChangedObjectIDsSinceTokenResultHandler(int64_t token, ChangedObjectIDsHandler handler)
{
    auto* db = c_->db;
    bool truncated = false;
    int64_t current = 0;
    KQCalendarObjectIDs inserted, updated, deleted;
    // One read transaction, so the number and the lists agree.
    exec(db, "begin");
    current = stateValue(db, kSequenceKey).value_or(0);
    // With the log trimmed through 5, a token of 5 still works, as it asks for entries from 6 on.
    // A token of 4 needs entry 5, which is gone, so the answer is marked truncated and its lists
    // stay empty.
    truncated = token < stateValue(db, kTrimmedKey).value_or(0);
    if (!truncated) {
        struct Seen {
            bool insertedHere = false;
            Change last = Change::Update;
            size_t order = 0;
        };
        // Folds all entries of an object into one result. An insert followed by an update counts
        // as inserted, an update followed by a delete as deleted, and an insert followed by a
        // delete as nothing.
        std::map<std::pair<int32_t, int64_t>, Seen> seen;
        Statement s(db, "select entity_type, row_id, change from changes where seq > ? order by seq, rowid");
        s.bind(1, token);
        while (s.step() == SQLITE_ROW) {
            const std::pair<int32_t, int64_t> key{static_cast<int32_t>(s.integer(0)), s.integer(1)};
            const auto change = static_cast<Change>(s.integer(2));
            // The size is taken before the new element goes in, so objects are numbered 0, 1, 2 in
            // the order they first appear. An object already known keeps its number.
            auto [it, fresh] = seen.try_emplace(key, Seen{false, change, seen.size()});
            it->second.insertedHere = it->second.insertedHere || change == Change::Insert;
            it->second.last = change;
        }
        std::vector<std::pair<size_t, std::pair<int32_t, int64_t>>> ordered;
        for (auto& [key, state] : seen)
            ordered.push_back({state.order, key});
        // The map is ordered by type and row, so this sort brings back the order in which the
        // changes were made.
        std::sort(ordered.begin(), ordered.end());
        for (auto& [order, key] : ordered) {
            const Seen& state = seen[key];
            auto id = KQCalendarObjectID::objectIDWithEntityTypeRowID(key.first, key.second);
            if (state.last == Change::Delete) {
                if (!state.insertedHere)  // made and gone within the span: nobody saw it
                    deleted.push_back(id);
            } else {
                (state.insertedHere ? inserted : updated).push_back(id);
            }
        }
    }
    exec(db, "commit");
    // The read transaction has ended by now, so the handler runs without holding the database, on
    // the connection's queue and not inside this call.
    KQCalendarStoreAccess::answer(*this, [handler = std::move(handler), truncated, current, inserted = std::move(inserted),
                                          updated = std::move(updated), deleted = std::move(deleted)] {
        handler(truncated, current, inserted, updated, deleted);
    });
}

void KQCalendarStore::markChangedObjectIDsConsumedUpToToken(int64_t token)
{
    if (!client_)
        return;
    transaction(c_->db, [&] {
        // The mark does not move backwards: a client at 8 that reports 5 stays at 8. Trimming in
        // the same transaction can then drop what this client alone was holding back.
        Statement s(c_->db, "update clients set consumed = max(consumed, ?) where name = ?");
        return s.bind(1, token).bind(2, std::optional<std::string>(client_->clientName())).run() && trimChangeLog(c_->db);
    });
}


// ---- item queries ----------------------------------------------------------------

namespace {

// Reads the exdates column as writeRow wrote it: "12.5,40" gives 12.5 and 40, and an empty text
// gives an empty set.
std::set<double> parseDates(const std::string& text)
{
    std::set<double> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        out.insert(std::strtod(text.substr(at, comma - at).c_str(), nullptr));
        at = comma + 1;
    }
    return out;
}

bool inCalendars(const KQCalendarItem& item, const std::vector<std::shared_ptr<KQCalendar>>& calendars)
{
    // An empty list means no restriction. A caller whose own search for calendars came up empty
    // must not pass that list on.
    if (calendars.empty())
        return true;
    const auto& parent = KQCalendarStoreAccess::parentID(item);
    return parent && std::any_of(calendars.begin(), calendars.end(), [&](auto& calendar) {
        return calendar && calendar->objectID()->isEqual(*parent);
    });
}

bool ofKind(const KQCalendarObject& object, std::optional<KQCalendarItemKind> kind)
{
    const auto type = static_cast<KQCalendarEntityType>(object.objectID()->entityType());
    // Without a kind, all three item types pass. With one, other items match neither events nor
    // reminders.
    if (!kind)
        return type == KQCalendarEntityType::Event || type == KQCalendarEntityType::Reminder
            || type == KQCalendarEntityType::OtherItem;
    return type == (*kind == KQCalendarItemKind::Event ? KQCalendarEntityType::Event : KQCalendarEntityType::Reminder);
}

// The rows a span query reads: every event of the calendar that may have an
// occurrence in [from, to), in one statement.
struct SpanRow {
    int64_t row = 0;
    // Set for a detached occurrence; a series or a plain event has none.
    std::optional<int64_t> master;
    std::optional<double> start, end, originalStart;
    std::optional<std::string> rule;
    std::set<double> excluded;
};

std::vector<SpanRow> spanRows(sqlite3* db, int64_t calendarRow, double from, double to)
{
    countOccurrenceQuery();
    // Series rows are fetched whatever their dates, as a start long ago says nothing about later
    // occurrences. Detached rows are too, since one moved out of the range still has to keep its
    // original slot from being expanded. Plain events are filtered roughly here, and
    // occurrenceInRange decides exactly.
    Statement s(db, "select rowid, master, start_date, end_date, rrule, exdates, original_start from items"
                    " where calendar = ? and entity_type = 2 and (rrule is not null or master is not null"
                    " or (start_date < ? and coalesce(end_date, start_date) >= ?)) order by rowid");
    s.bind(1, calendarRow).bind(2, std::optional<double>(to)).bind(3, std::optional<double>(from));
    std::vector<SpanRow> rows;
    while (s.step() == SQLITE_ROW) {
        SpanRow r;
        r.row = s.integer(0);
        if (!s.isNull(1))
            r.master = s.integer(1);
        r.start = s.real(2);
        r.end = s.real(3);
        if (!s.isNull(4))
            r.rule = s.text(4);
        if (!s.isNull(5))
            r.excluded = parseDates(s.text(5));
        r.originalStart = s.real(6);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Calls `each(eventRow, masterRow, start)` for every occurrence in [from, to).
void spanOccurrences(const std::vector<SpanRow>& rows, double from, double to,
                     const std::function<void(int64_t, int64_t, double)>& each)
{
    // Collected in a pass of its own because a master's row may come before those of its detached
    // occurrences. A row with master 7 and original start 500 makes the expansion of row 7 leave
    // out 500.
    std::map<int64_t, std::set<double>> detachedOriginals;
    for (const auto& r : rows)
        if (r.master && r.originalStart)
            detachedOriginals[*r.master].insert(*r.originalStart);
    for (const auto& r : rows) {
        if (!r.start)
            continue;  // a phantom master has no occurrence of its own
        const double duration = std::max(0.0, r.end.value_or(*r.start) - *r.start);
        if (r.master) {
            // A detached occurrence counts at its own times and is reported under its own row
            // together with its master's.
            if (occurrenceInRange(*r.start, duration, from, to, false))
                each(r.row, *r.master, *r.start);
            continue;
        }
        // A plain event takes the same path: without a rule it expands to its single start.
        // Expanded occurrences have no rows, so the master's row is given twice.
        SeriesShape shape{*r.start, duration, r.rule, r.excluded};
        if (auto found = detachedOriginals.find(r.row); found != detachedOriginals.end())
            shape.excluded.insert(found->second.begin(), found->second.end());
        forEachOccurrence(shape, from, to, false, [&](double start) {
            each(r.row, r.row, start);
            return true;
        });
    }
}

// The query must select the row first and the entity type second. It reads the file alone, so
// pending saves and removals of this connection do not show in the answer.
KQCalendarObjectIDs rowIDs(sqlite3* db, const std::string& sql, const std::function<void(Statement&)>& bind)
{
    KQCalendarObjectIDs out;
    Statement s(db, sql.c_str());
    bind(s);
    while (s.step() == SQLITE_ROW)
        out.push_back(KQCalendarObjectID::objectIDWithEntityTypeRowID(static_cast<int32_t>(s.integer(1)), s.integer(0)));
    return out;
}

}  // namespace

// Committed rows of the items table matching `where`, then this connection's
// pending items, all kept only when `keep` says so.
static std::vector<std::shared_ptr<KQCalendarItem>> itemsMatching(
    KQCalendarStore& store, CalendarConnection& c, const std::string& where,
    const std::function<void(Statement&)>& bind, const std::function<bool(const KQCalendarItem&)>& keep)
{
    std::vector<std::shared_ptr<KQCalendarItem>> out;
    auto add = [&](const std::shared_ptr<KQCalendarObject>& object) {
        auto item = kq::as<KQCalendarItem>(object);
        // `keep` judges the object's current values, so a row that matched can still drop out
        // after a local change. The search in `out` stops a changed object from being listed
        // twice, once through its row and once through the loaded objects.
        if (item && keep(*item) && std::find(out.begin(), out.end(), item) == out.end())
            out.push_back(item);
    };
    for (auto& object : KQCalendarStoreAccess::loadRows(store, static_cast<int>(Table::Items), where, bind))
        add(object);
    // Changed objects are offered even if their rows did not match, because the change may be what
    // makes them match now.
    for (auto& [key, object] : c.loaded)
        if (key.first == Table::Items && object->hasChanges() && !c.removedKeys.count(key))
            add(object);
    for (auto& object : c.inserted)
        add(object);
    return out;
}

std::vector<std::shared_ptr<KQCalendarItem>> KQCalendarStore::calendarItemsWithUniqueIdentifierInCalendars(
    const std::string& uniqueIdentifier, const std::vector<std::shared_ptr<KQCalendar>>& calendars)
{
    return itemsMatching(
        *this, *c_, "identifier = ?", [&](Statement& s) { s.bind(1, std::optional<std::string>(uniqueIdentifier)); },
        [&](const KQCalendarItem& item) { return item.uniqueIdentifier() == uniqueIdentifier && inCalendars(item, calendars); });
}

std::vector<std::shared_ptr<KQCalendarItem>> KQCalendarStore::calendarItemsWithExternalIdentifierInCalendars(
    const std::string& externalIdentifier, const std::vector<std::shared_ptr<KQCalendar>>& calendars,
    std::optional<KQCalendarItemKind> kind)
{
    // The separator is part of the prefix, so looking for "AB" finds its detached occurrences
    // without also taking in a different event called "ABC".
    const std::string occurrencePrefix = externalIdentifier + KQCalendarOccurrenceIdentifierSeparator;
    auto sameUID = [&](const KQCalendarItem& item) {
        auto identifier = item.uniqueIdentifier();
        return identifier && (*identifier == externalIdentifier || identifier->starts_with(occurrencePrefix));
    };
    return itemsMatching(
        *this, *c_, "identifier = ? or substr(identifier, 1, ?) = ?",
        [&](Statement& s) {
            s.bind(1, std::optional<std::string>(externalIdentifier))
                .bind(2, static_cast<int64_t>(occurrencePrefix.size()))
                .bind(3, std::optional<std::string>(occurrencePrefix));
        },
        [&](const KQCalendarItem& item) { return sameUID(item) && ofKind(item, kind) && inCalendars(item, calendars); });
}

std::vector<std::shared_ptr<KQCalendarItem>> KQCalendarStore::calendarItemsWithExternalIdentifierInSource(
    const std::string& externalIdentifier, const std::shared_ptr<KQCalendarSource>& source,
    std::optional<KQCalendarItemKind> kind)
{
    if (!source)
        return {};
    std::vector<std::shared_ptr<KQCalendar>> calendars;
    for (auto& calendar : this->calendars())
        if (auto owner = calendar->source(); owner && owner->objectID()->isEqual(*source->objectID()))
            calendars.push_back(calendar);
    // An empty list would lift the restriction in the call below and search all calendars, so a
    // source without calendars has to be answered here.
    if (calendars.empty())
        return {};
    return calendarItemsWithExternalIdentifierInCalendars(externalIdentifier, calendars, kind);
}

KQCalendarObjectIDs KQCalendarStore::masterEventObjectIDs()
{
    // Requiring no master leaves out detached occurrences, which are events with rows of their
    // own.
    return rowIDs(c_->db, "select rowid, entity_type from items where entity_type = 2 and master is null order by rowid",
                  [](Statement&) {});
}

KQCalendarObjectIDs KQCalendarStore::reminderObjectIDs()
{
    return rowIDs(c_->db, "select rowid, entity_type from items where entity_type = 3 order by rowid", [](Statement&) {});
}

KQCalendarObjectIDs KQCalendarStore::calendarItemObjectIDsInCalendar(const std::shared_ptr<KQCalendar>& calendar,
                                                                     uint32_t kindMask)
{
    if (!calendar || calendar->isNew())
        return {};
    // Bit 1 of the mask selects events and bit 2 reminders, so 3 lists both and 0 lists nothing.
    return rowIDs(c_->db,
                  "select rowid, entity_type from items where calendar = ? and"
                  " ((entity_type = 2 and ? & 1) or (entity_type = 3 and ? & 2)) order by rowid",
                  [&](Statement& s) {
                      s.bind(1, calendar->objectID()->rowID()).bind(2, static_cast<int64_t>(kindMask)).bind(3, static_cast<int64_t>(kindMask));
                  });
}

std::vector<std::shared_ptr<KQCalendarEvent>> KQCalendarStore::detachedOccurrencesOfEvent(
    const std::shared_ptr<KQCalendarEvent>& master)
{
    std::vector<std::shared_ptr<KQCalendarEvent>> out;
    if (!master)
        return out;
    const auto& masterID = master->objectID();
    // A new master has no row number to search for. The clause "0" then matches no row, and its
    // occurrences are found among the pending objects by comparing ids.
    auto items = itemsMatching(
        *this, *c_, master->isNew() ? "0" : "master = ?",
        [&](Statement& s) {
            if (!master->isNew())
                s.bind(1, masterID->rowID());
        },
        [&](const KQCalendarItem& item) {
            const auto& id = KQCalendarStoreAccess::masterID(item);
            return id && id->isEqual(*masterID);
        });
    for (auto& item : items)
        if (auto event = kq::as<KQCalendarEvent>(item))
            out.push_back(event);
    // Ordered by the slot each one replaces, not by the time it was moved to. An occurrence
    // without an original start is sorted as a default date.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
        return a->originalStartDate().value_or(KQDate()) < b->originalStartDate().value_or(KQDate());
    });
    return out;
}

KQCalendarObjectIDs KQCalendarStore::masterEventIDsWithOccurrencesInCalendar(const std::shared_ptr<KQCalendar>& calendar,
                                                                            const KQDate& start, const KQDate& end)
{
    KQCalendarObjectIDs out;
    if (!calendar || calendar->isNew())
        return out;
    const double from = start.timeIntervalSinceReferenceDate(), to = end.timeIntervalSinceReferenceDate();
    std::set<int64_t> seen;
    spanOccurrences(spanRows(c_->db, calendar->objectID()->rowID(), from, to), from, to,
                    [&](int64_t, int64_t master, double) {
                        // A master with several occurrences in the range is listed once. A
                        // detached occurrence counts for its master, even if no expanded
                        // occurrence of the series falls in the range.
                        if (seen.insert(master).second)
                            out.push_back(idOf(KQCalendarEntityType::Event, master));
                    });
    return out;
}

std::vector<KQCalendarStore::Occurrence> KQCalendarStore::occurrencesInCalendar(const std::shared_ptr<KQCalendar>& calendar,
                                                                                const KQDate& start, const KQDate& end)
{
    std::vector<Occurrence> out;
    if (!calendar || calendar->isNew())
        return out;
    const double from = start.timeIntervalSinceReferenceDate(), to = end.timeIntervalSinceReferenceDate();
    // Works on committed rows, so changes waiting on this connection do not move or hide
    // occurrences here. The row is the detached event's own or, for an expanded occurrence, the
    // master's.
    spanOccurrences(spanRows(c_->db, calendar->objectID()->rowID(), from, to), from, to,
                    [&](int64_t row, int64_t, double at) { out.push_back({idOf(KQCalendarEntityType::Event, row), KQDate(at)}); });
    // Rows come series by series, so occurrences of different events have to be merged by start;
    // equal starts keep the order of their rows.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.startDate < b.startDate; });
    return out;
}

std::string KQCalendarStore::eventStoreIdentifier()
{
    // The insert is ignored if an identifier already exists, and the answer is then read from the
    // table. Two connections that ask at the same time therefore both get the one that was stored.
    Statement insert(c_->db, "insert or ignore into meta (key, value) values ('storeIdentifier', ?)");
    insert.bind(1, std::optional<std::string>(KQUUID::random().UUIDString())).run();
    Statement read(c_->db, "select value from meta where key = 'storeIdentifier'");
    return read.step() == SQLITE_ROW ? read.text(0) : std::string();
}

// ---- test face -------------------------------------------------------------------

namespace {

// Seeding uses a new connection for each call, so a store under test sees seeded data the way it
// sees commits of any other connection.
std::shared_ptr<KQCalendarStore> seedingConnection()
{
    auto store = KQCalendarStore::init();
    KQ_ASSERT(store != nullptr);
    return store;
}

void applyProperties(KQCalendarObject& object, const KQDictionary& properties)
{
    for (const auto& [key, value] : properties)
        object.setValueForProperty(key.stringValue(), value);
}

KQCalendarObjectIDRef commitSeeded(const std::shared_ptr<KQCalendarStore>& store, const std::shared_ptr<KQCalendarObject>& object)
{
    KQErrorRef error;
    bool saved = false;
    // Seeded objects go through the ordinary save and commit, so they are checked, logged and
    // announced like real ones, and an armed save or commit fault hits them too.
    if (auto source = kq::as<KQCalendarSource>(object))
        saved = store->saveSourceCommitError(source, true, &error);
    else if (auto calendar = kq::as<KQCalendar>(object))
        saved = store->saveCalendarCommitError(calendar, true, &error);
    else if (auto item = kq::as<KQCalendarItem>(object))
        saved = store->saveCalendarItemCommitError(item, true, &error);
    KQ_ASSERT(saved);
    // Read after the commit, when the object has its permanent id, so the caller can use it on
    // other connections.
    return object->objectID();
}

// Runs `body` on a connection of the test face's own to the file.
template <class Body>
auto withDatabase(Body&& body)
{
    // The handle is closed after the result of `body` has been made, so that result must not refer
    // to the database.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } handle{openDatabase(nullptr)};
    KQ_ASSERT(handle.db != nullptr);
    return body(handle.db);
}

KQCalendarObjectIDRef seedItem(KQCalendarEntityType type, const KQCalendarObjectIDRef& calendarID,
                               const KQDictionary& properties)
{
    auto store = seedingConnection();
    auto calendar = store->objectWithObjectIDAs<KQCalendar>(calendarID);
    KQ_ASSERT(calendar != nullptr);
    auto item = KQCalendarItem::calendarItemWithEntityTypeEventStore(type, store);
    item->setCalendar(calendar);
    // Applied after the calendar is set and before the commit, so the given properties reach the
    // file in the same insert.
    applyProperties(*item, properties);
    return commitSeeded(store, item);
}

}  // namespace

KQCalendarObjectIDRef KQCalendarStoreTesting::seedSource(const KQDictionary& properties)
{
    auto store = seedingConnection();
    auto source = KQCalendarSource::sourceWithEventStore(store);
    // The type is set before the properties so that a caller can override it, as seedLocalStore
    // does.
    source->setSourceType(KQCalendarSourceType::CalDAV);
    applyProperties(*source, properties);
    return commitSeeded(store, source);
}

KQCalendarObjectIDRef KQCalendarStoreTesting::seedCalendar(const KQCalendarObjectIDRef& sourceID, const KQDictionary& properties)
{
    auto store = seedingConnection();
    auto source = store->objectWithObjectIDAs<KQCalendarSource>(sourceID);
    KQ_ASSERT(source != nullptr);
    auto calendar = KQCalendar::calendarForEntityTypesEventStore(KQCalendarAllowsEvents | KQCalendarAllowsReminders, store);
    calendar->setSource(source);
    applyProperties(*calendar, properties);
    return commitSeeded(store, calendar);
}

KQCalendarLocalStore KQCalendarStoreTesting::seedLocalStore()
{
    KQCalendarLocalStore local;
    // Each step needs the id from the one before, because the source has to be committed before
    // the calendar's connection can find it.
    local.source = seedSource({{"sourceType", 0}, {"title", "Default"}});
    local.defaultLocalCalendar = seedCalendar(local.source, {{"title", "Calendar"}});
    setDefaultLocalCalendar(local.defaultLocalCalendar);
    return local;
}

KQCalendarObjectIDRef KQCalendarStoreTesting::seedEvent(const KQCalendarObjectIDRef& calendar, const KQDictionary& properties)
{
    return seedItem(KQCalendarEntityType::Event, calendar, properties);
}

KQCalendarObjectIDRef KQCalendarStoreTesting::seedReminder(const KQCalendarObjectIDRef& calendar, const KQDictionary& properties)
{
    return seedItem(KQCalendarEntityType::Reminder, calendar, properties);
}

KQCalendarObjectIDRef KQCalendarStoreTesting::seedDetachedOccurrence(const KQCalendarObjectIDRef& masterID,
                                                                     const KQDate& originalStartDate,
                                                                     const KQDictionary& properties)
{
    auto store = seedingConnection();
    auto master = store->objectWithObjectIDAs<KQCalendarEvent>(masterID);
    KQ_ASSERT(master != nullptr);
    auto occurrence = KQCalendarEvent::eventWithEventStore(store);
    occurrence->setCalendar(master->calendar());
    occurrence->setUniqueIdentifier(KQCalendarOccurrenceIdentifier(master->uniqueIdentifier().value_or(""), originalStartDate));
    occurrence->setTitle(master->title());
    // The occurrence gets the master's length: for a master from 100 to 160 and an original start
    // of 500 the end is 560. Without both dates on the master no end is set.
    if (auto end = master->endDate(); end && master->startDate())
        occurrence->setEndDate(KQDate(originalStartDate.timeIntervalSinceReferenceDate()
                                      + end->timeIntervalSinceDate(*master->startDate())));
    occurrence->setDetached(true);
    occurrence->setMasterEvent(master);
    occurrence->setOriginalStartDate(originalStartDate);
    occurrence->setStartDate(originalStartDate);
    // Applied last, so a test can move the occurrence by giving another startDate while the
    // original start still names the slot it replaces.
    applyProperties(*occurrence, properties);
    return commitSeeded(store, occurrence);
}

KQCalendarObjectIDRef KQCalendarStoreTesting::seedEventConfigured(const KQCalendarObjectIDRef& calendarID,
                                                                  const std::function<void(KQCalendarEvent&)>& configure)
{
    auto store = seedingConnection();
    auto calendar = store->objectWithObjectIDAs<KQCalendar>(calendarID);
    KQ_ASSERT(calendar != nullptr);
    auto event = KQCalendarEvent::eventWithEventStore(store);
    event->setCalendar(calendar);
    // The callback runs before the object is saved, so its changes are part of the first insert
    // and are not logged as an update.
    configure(*event);
    return commitSeeded(store, event);
}

KQCalendarObjectIDRef KQCalendarStoreTesting::seedReminderConfigured(const KQCalendarObjectIDRef& calendarID,
                                                                     const std::function<void(KQCalendarReminder&)>& configure)
{
    auto store = seedingConnection();
    auto calendar = store->objectWithObjectIDAs<KQCalendar>(calendarID);
    KQ_ASSERT(calendar != nullptr);
    auto reminder = KQCalendarReminder::reminderWithEventStore(store);
    reminder->setCalendar(calendar);
    configure(*reminder);
    return commitSeeded(store, reminder);
}

KQCalendarObjectIDRef KQCalendarStoreTesting::seedSeries(const KQCalendarObjectIDRef& calendar, const KQDate& start,
                                                         double duration, const KQCalendarRecurrenceRule& rule,
                                                         const KQDictionary& properties)
{
    // The properties come last and win over the start, end and rule set from the arguments.
    return seedEventConfigured(calendar, [&](KQCalendarEvent& event) {
        event.setStartDate(start);
        event.setEndDate(KQDate(start.timeIntervalSinceReferenceDate() + duration));
        event.setRecurrenceRules({rule});
        applyProperties(event, properties);
    });
}

void KQCalendarStoreTesting::setDefaultCalendars(const KQCalendarObjectIDRef& forEvents, const KQCalendarObjectIDRef& forReminders)
{
    auto store = seedingConnection();
    // An id that does not resolve to a calendar clears that default. Both choices are written by
    // the one commit below.
    store->setDefaultCalendarForNewEvents(store->objectWithObjectIDAs<KQCalendar>(forEvents));
    store->setDefaultCalendarForNewReminders(store->objectWithObjectIDAs<KQCalendar>(forReminders));
    KQ_ASSERT(store->commit(nullptr));
}

void KQCalendarStoreTesting::setDefaultLocalCalendar(const KQCalendarObjectIDRef& calendar)
{
    // Written straight to the state table, since the store offers no setter for this default. It
    // therefore gets no sequence number and no notification.
    withDatabase([&](sqlite3* db) {
        KQ_ASSERT(setStateValue(db, kDefaultLocalKey, calendar ? std::optional<int64_t>(calendar->rowID()) : std::nullopt));
    });
}

void KQCalendarStoreTesting::failNextCommit(KQErrorRef error, int times)
{
    arm(&Faults::commit, std::move(error), times);
}

void KQCalendarStoreTesting::failNextSave(KQErrorRef error, int times)
{
    arm(&Faults::save, std::move(error), times);
}

void KQCalendarStoreTesting::failNextRemoval(KQErrorRef error, int times)
{
    arm(&Faults::removal, std::move(error), times);
}

void KQCalendarStoreTesting::delayNextAsynchronousAnswer(double seconds)
{
    std::lock_guard lock(faults().mutex);
    faults().answerDelay = seconds;
}

void KQCalendarStoreAccess::answer(KQCalendarStore& store, std::function<void()> block)
{
    // The delay is taken and reset under the lock, so it applies to one answer. The block is
    // queued after the lock is released, and code it runs can use the fault state without waiting
    // on this function.
    double delay = 0;
    {
        std::lock_guard lock(faults().mutex);
        delay = std::exchange(faults().answerDelay, 0);
    }
    if (delay > 0)
        store.queue()->after(delay, std::move(block));
    else
        store.queue()->async(std::move(block));
}

void KQCalendarStoreTesting::failNextLookup()
{
    std::lock_guard lock(faults().mutex);
    faults().lookup = true;
}

std::vector<KQCalendarCommitRecord> KQCalendarStoreTesting::commitJournal()
{
    std::lock_guard lock(faults().mutex);
    // Returns a copy made under the lock, so the caller can read it while other connections go on
    // committing.
    return faults().journal;
}

size_t KQCalendarStoreTesting::connectionsOpened()
{
    std::lock_guard lock(faults().mutex);
    return faults().connectionsOpened;
}

bool KQCalendarStoreTesting::runMultiSave(const std::function<void(const std::shared_ptr<KQCalendarStore>&)>& saves)
{
    KQKelpra::post(KQCalendarSyncClientBeginningMultiSaveNotification);
    auto store = seedingConnection();
    // The callback should save without committing, so that all its changes go out in the single
    // commit that follows. The finishing notification is posted whether or not that commit
    // succeeds.
    saves(store);
    const bool committed = store->commit(nullptr);
    KQKelpra::post(KQCalendarSyncClientFinishedMultiSaveNotification);
    return committed;
}

bool KQCalendarStoreTesting::purgeIdleChangeTrackingClient(const std::string& clientName)
{
    bool found = false;
    withDatabase([&](sqlite3* db) {
        return transaction(db, [&] {
            Statement s(db, "delete from clients where name = ?");
            if (!s.bind(1, std::optional<std::string>(clientName)).run())
                return false;
            // Has to be read before trimming, whose own statements would replace this count.
            found = sqlite3_changes(db) > 0;
            // The removed client may have been the one holding the log back, so the entries it had
            // not consumed can go now.
            return trimChangeLog(db);
        });
    });
    if (found)
        KQKelpra::post(KQCalendarChangeTrackingClientPurgedNotification);
    return found;
}

void KQCalendarStoreTesting::trimChangeLogThroughSequenceNumber(int64_t sequenceNumber)
{
    // Trims without asking the registered clients. One whose token lies below the given number
    // gets a truncated answer at its next fetch.
    withDatabase([&](sqlite3* db) { return transaction(db, [&] { return trimChangeLog(db, sequenceNumber); }); });
}

std::vector<std::string> KQCalendarStoreTesting::changeTrackingClients()
{
    return withDatabase([](sqlite3* db) {
        std::vector<std::string> out;
        Statement s(db, "select name from clients order by name");
        while (s.step() == SQLITE_ROW)
            out.push_back(s.text(0));
        return out;
    });
}

size_t KQCalendarStoreTesting::changeLogEntryCount()
{
    return withDatabase([](sqlite3* db) {
        // Counts commits and not single changes: a commit that touched three objects has three
        // rows with one number and adds 1 here.
        Statement s(db, "select count(distinct seq) from changes");
        return s.step() == SQLITE_ROW ? static_cast<size_t>(s.integer(0)) : size_t{0};
    });
}

// Clears faults, counters and the journal, not the database or any open connection. Seeded data
// and registered clients stay in the file.
void KQCalendarStoreTesting::reset()
{
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    f.commit = f.save = f.removal = Fault{};
    f.lookup = false;
    f.answerDelay = 0;
    f.journal.clear();
    f.connectionsOpened = 0;
    f.occurrenceQueries = 0;
    f.itemsLoaded = 0;
}

size_t KQCalendarStoreTesting::occurrenceQueriesMade()
{
    std::lock_guard lock(faults().mutex);
    return faults().occurrenceQueries;
}

size_t KQCalendarStoreTesting::calendarItemsLoaded()
{
    std::lock_guard lock(faults().mutex);
    return faults().itemsLoaded;
}
