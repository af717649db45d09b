/*
 * Gives each pass message record its wire layout and makes the records reachable by name. A
 * record's fieldTable() binds field numbers and kinds to its private members, so code holding just
 * a WPCodable reference can walk the fields without knowing the concrete class. The tables are
 * function-local statics, built on first call and then shared by the instances of that class. A
 * new record touches three places here: the registration block, its own fieldTable(), and the list
 * returned by QAFProtoAllRecordClasses().
 */
#include "platform/kits/passes/QAFProtoMessages.h"

// The same classes appear here and in QAFProtoAllRecordClasses(), in the same order. The compiler
// doesn't compare the two lists, so a class added to one alone still builds.
KQ_REGISTER_CLASS(QAFProtoPass)
KQ_REGISTER_CLASS(QAFProtoCatalog)
KQ_REGISTER_CLASS(QAFProtoHash)
KQ_REGISTER_CLASS(QAFProtoAddPassRequest)
KQ_REGISTER_CLASS(QAFProtoUpdatePassRequest)
KQ_REGISTER_CLASS(QAFProtoRemovePassRequest)
KQ_REGISTER_CLASS(QAFProtoResyncNeededRequest)
KQ_REGISTER_CLASS(QAFProtoTrovikInitiatedDeletePassRequest)
KQ_REGISTER_CLASS(QAFProtoCatalogChangedRequest)
KQ_REGISTER_CLASS(QAFProtoNewLibraryHashRequest)
KQ_REGISTER_CLASS(QAFProtoTrovikInitiatedAddPassRequest)
KQ_REGISTER_CLASS(QAFProtoRelevantPassTuple)
KQ_REGISTER_CLASS(QAFProtoRelevantPassesRequest)
KQ_REGISTER_CLASS(QAFProtoRelevantPassesPendingRequest)
KQ_REGISTER_CLASS(QAFProtoPassSyncStateEntry)
KQ_REGISTER_CLASS(QAFProtoPassSyncStateRequest)
KQ_REGISTER_CLASS(QAFProtoPassSyncState)
KQ_REGISTER_CLASS(QAFProtoPassSyncPass)
KQ_REGISTER_CLASS(QAFProtoPassSyncRemovePass)
KQ_REGISTER_CLASS(QAFProtoPassSyncPassRequest)
KQ_REGISTER_CLASS(QAFProtoPassSyncResult)
KQ_REGISTER_CLASS(QAFProtoPassSyncSettings)
KQ_REGISTER_CLASS(QAFProtoPassSyncCatalog)
KQ_REGISTER_CLASS(QAFProtoPassSyncSuggestion)

const WPFieldTable& QAFProtoPass::fieldTable() const {
    // Initialised once, on the first call, and C++ guarantees that concurrent first callers wait
    // for it. The member pointer is a template argument, so reordering the members of the class
    // leaves the field numbers unchanged.
    static const WPFieldTable table{
        wpField<WPFieldKind::Bytes, &QAFProtoPass::_passData>(1, "passData"),
    };
    // The reference stays valid after the record is gone, because the table belongs to the
    // function and not to the instance.
    return table;
}

// Field 1 is raw bytes, as in QAFProtoPass and QAFProtoHash. These three have layouts that differ
// only in name, so the number alone can't tell a reader which of them it holds.
const WPFieldTable& QAFProtoCatalog::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Bytes, &QAFProtoCatalog::_catalogData>(1, "catalogData"),
    };
    return table;
}

// The nested message behind libraryHash and expectedHash. Manifest hashes don't go through it;
// they are plain Bytes fields in their own records.
const WPFieldTable& QAFProtoHash::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Bytes, &QAFProtoHash::_hashData>(1, "hashData"),
    };
    return table;
}

// The three nested messages take numbers 1 to 3 and the counters 4 to 6. The numbers are
// particular to this record: syncID is 4 here but 5 in QAFProtoUpdatePassRequest.
const WPFieldTable& QAFProtoAddPassRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Message, &QAFProtoAddPassRequest::_pass>(1, "pass"),
        wpField<WPFieldKind::Message, &QAFProtoAddPassRequest::_libraryHash>(2, "libraryHash"),
        wpField<WPFieldKind::Message, &QAFProtoAddPassRequest::_catalog>(3, "catalog"),
        wpField<WPFieldKind::UInt32, &QAFProtoAddPassRequest::_syncID>(4, "syncID"),
        wpField<WPFieldKind::UInt32, &QAFProtoAddPassRequest::_resyncID>(5, "resyncID"),
        wpField<WPFieldKind::UInt32, &QAFProtoAddPassRequest::_lastKnownResyncID>(6, "lastKnownResyncID"),
    };
    return table;
}

// previousManifestHash takes number 2, which puts each later field one higher than in
// QAFProtoAddPassRequest: libraryHash moves from 2 to 3 and lastKnownResyncID from 6 to 7. Rows
// copied between the two need renumbering.
const WPFieldTable& QAFProtoUpdatePassRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Message, &QAFProtoUpdatePassRequest::_pass>(1, "pass"),
        wpField<WPFieldKind::Bytes, &QAFProtoUpdatePassRequest::_previousManifestHash>(2, "previousManifestHash"),
        wpField<WPFieldKind::Message, &QAFProtoUpdatePassRequest::_libraryHash>(3, "libraryHash"),
        wpField<WPFieldKind::Message, &QAFProtoUpdatePassRequest::_catalog>(4, "catalog"),
        wpField<WPFieldKind::UInt32, &QAFProtoUpdatePassRequest::_syncID>(5, "syncID"),
        wpField<WPFieldKind::UInt32, &QAFProtoUpdatePassRequest::_resyncID>(6, "resyncID"),
        wpField<WPFieldKind::UInt32, &QAFProtoUpdatePassRequest::_lastKnownResyncID>(7, "lastKnownResyncID"),
    };
    return table;
}

// Numbers match QAFProtoAddPassRequest from 2 to 6, but field 1 is a string here and a nested
// message there.
const WPFieldTable& QAFProtoRemovePassRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::String, &QAFProtoRemovePassRequest::_passID>(1, "passID"),
        wpField<WPFieldKind::Message, &QAFProtoRemovePassRequest::_libraryHash>(2, "libraryHash"),
        wpField<WPFieldKind::Message, &QAFProtoRemovePassRequest::_catalog>(3, "catalog"),
        wpField<WPFieldKind::UInt32, &QAFProtoRemovePassRequest::_syncID>(4, "syncID"),
        wpField<WPFieldKind::UInt32, &QAFProtoRemovePassRequest::_resyncID>(5, "resyncID"),
        wpField<WPFieldKind::UInt32, &QAFProtoRemovePassRequest::_lastKnownResyncID>(6, "lastKnownResyncID"),
    };
    return table;
}

// uniqueIDs and manifestHashes use the ordinary String and Bytes kinds although they repeat. What
// makes them lists is the vector type of the member, not the kind given in the row.
const WPFieldTable& QAFProtoResyncNeededRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Message, &QAFProtoResyncNeededRequest::_expectedHash>(1, "expectedHash"),
        wpField<WPFieldKind::String, &QAFProtoResyncNeededRequest::_uniqueIDs>(2, "uniqueIDs"),
        wpField<WPFieldKind::Bytes, &QAFProtoResyncNeededRequest::_manifestHashes>(3, "manifestHashes"),
        wpField<WPFieldKind::Bool, &QAFProtoResyncNeededRequest::_fullResyncNeeded>(4, "fullResyncNeeded"),
        wpField<WPFieldKind::UInt32, &QAFProtoResyncNeededRequest::_resyncID>(5, "resyncID"),
    };
    return table;
}

const WPFieldTable& QAFProtoTrovikInitiatedDeletePassRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::String, &QAFProtoTrovikInitiatedDeletePassRequest::_passID>(1, "passID"),
    };
    return table;
}

// lastKnownResyncID is number 2 here, against 6 or 7 in the add, update and remove requests.
const WPFieldTable& QAFProtoCatalogChangedRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Message, &QAFProtoCatalogChangedRequest::_catalog>(1, "catalog"),
        wpField<WPFieldKind::UInt32, &QAFProtoCatalogChangedRequest::_lastKnownResyncID>(2, "lastKnownResyncID"),
    };
    return table;
}

// The same trailing counters as the add request, but two lower: syncID is 2 rather than 4, since
// no pass or catalog comes before it.
const WPFieldTable& QAFProtoNewLibraryHashRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Message, &QAFProtoNewLibraryHashRequest::_libraryHash>(1, "libraryHash"),
        wpField<WPFieldKind::UInt32, &QAFProtoNewLibraryHashRequest::_syncID>(2, "syncID"),
        wpField<WPFieldKind::UInt32, &QAFProtoNewLibraryHashRequest::_resyncID>(3, "resyncID"),
        wpField<WPFieldKind::UInt32, &QAFProtoNewLibraryHashRequest::_lastKnownResyncID>(4, "lastKnownResyncID"),
    };
    return table;
}

// The bytes sit directly in field 1, with no QAFProtoPass around them. In standard protobuf
// encoding, 3 bytes of data take 5 bytes this way (key, length, data), and 7 when nested in a
// QAFProtoPass as field 1 of the add request.
const WPFieldTable& QAFProtoTrovikInitiatedAddPassRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Bytes, &QAFProtoTrovikInitiatedAddPassRequest::_passData>(1, "passData"),
    };
    return table;
}

const WPFieldTable& QAFProtoRelevantPassTuple::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::String, &QAFProtoRelevantPassTuple::_passID>(1, "passID"),
        wpField<WPFieldKind::String, &QAFProtoRelevantPassTuple::_relevantText>(2, "relevantText"),
    };
    return table;
}

// One Message row covers the whole list, as the member is a vector of tuples; each tuple is
// described by its own fieldTable().
const WPFieldTable& QAFProtoRelevantPassesRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Message, &QAFProtoRelevantPassesRequest::_passRelevancyTuples>(1, "passRelevancyTuples"),
    };
    return table;
}

const WPFieldTable& QAFProtoRelevantPassesPendingRequest::fieldTable() const {
    // A table with no rows: the message has no content, and its arrival is the information. The
    // function is still needed so that the record can be handled like the others.
    static const WPFieldTable table;
    return table;
}

// passType is signed 64-bit and settings unsigned 64-bit, matching the member types. Kind and
// member type have to be changed together.
const WPFieldTable& QAFProtoPassSyncStateEntry::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::String, &QAFProtoPassSyncStateEntry::_uniqueID>(1, "uniqueID"),
        wpField<WPFieldKind::Int64, &QAFProtoPassSyncStateEntry::_passType>(2, "passType"),
        wpField<WPFieldKind::Bytes, &QAFProtoPassSyncStateEntry::_manifestHash>(3, "manifestHash"),
        wpField<WPFieldKind::UInt64, &QAFProtoPassSyncStateEntry::_settings>(4, "settings"),
    };
    return table;
}

const WPFieldTable& QAFProtoPassSyncStateRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt32, &QAFProtoPassSyncStateRequest::_syncID>(1, "syncID"),
    };
    return table;
}

// syncID is field 1 in each pass sync record that carries it, unlike in the general requests,
// where its number varies.
const WPFieldTable& QAFProtoPassSyncState::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt32, &QAFProtoPassSyncState::_syncID>(1, "syncID"),
        wpField<WPFieldKind::Message, &QAFProtoPassSyncState::_entries>(2, "entries"),
    };
    return table;
}

// settings is number 3 here, 4 in QAFProtoPassSyncStateEntry and 2 in QAFProtoPassSyncSettings.
const WPFieldTable& QAFProtoPassSyncPass::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt32, &QAFProtoPassSyncPass::_syncID>(1, "syncID"),
        wpField<WPFieldKind::Bytes, &QAFProtoPassSyncPass::_passData>(2, "passData"),
        wpField<WPFieldKind::UInt64, &QAFProtoPassSyncPass::_settings>(3, "settings"),
    };
    return table;
}

// Same numbers and kinds as QAFProtoPassSyncPassRequest, so the bytes of a removal and of a data
// request look alike. The message type sent with them has to tell the two apart.
const WPFieldTable& QAFProtoPassSyncRemovePass::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt32, &QAFProtoPassSyncRemovePass::_syncID>(1, "syncID"),
        wpField<WPFieldKind::String, &QAFProtoPassSyncRemovePass::_uniqueID>(2, "uniqueID"),
    };
    return table;
}

const WPFieldTable& QAFProtoPassSyncPassRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt32, &QAFProtoPassSyncPassRequest::_syncID>(1, "syncID"),
        wpField<WPFieldKind::String, &QAFProtoPassSyncPassRequest::_uniqueID>(2, "uniqueID"),
    };
    return table;
}

// The first two rows line up with the remove and data requests that this record answers.
const WPFieldTable& QAFProtoPassSyncResult::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt32, &QAFProtoPassSyncResult::_syncID>(1, "syncID"),
        wpField<WPFieldKind::String, &QAFProtoPassSyncResult::_uniqueID>(2, "uniqueID"),
        wpField<WPFieldKind::Bool, &QAFProtoPassSyncResult::_success>(3, "success"),
        wpField<WPFieldKind::Bytes, &QAFProtoPassSyncResult::_manifestHash>(4, "manifestHash"),
    };
    return table;
}

const WPFieldTable& QAFProtoPassSyncSettings::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::String, &QAFProtoPassSyncSettings::_uniqueID>(1, "uniqueID"),
        wpField<WPFieldKind::UInt64, &QAFProtoPassSyncSettings::_settings>(2, "settings"),
    };
    return table;
}

// Wraps the catalog record as a nested message, so the archive bytes lie two levels down: field 1
// here, then field 1 of QAFProtoCatalog.
const WPFieldTable& QAFProtoPassSyncCatalog::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Message, &QAFProtoPassSyncCatalog::_catalog>(1, "catalog"),
    };
    return table;
}

// Empty for the same reason as QAFProtoRelevantPassesPendingRequest: the message type says
// everything.
const WPFieldTable& QAFProtoPassSyncSuggestion::fieldTable() const {
    static const WPFieldTable table;
    return table;
}

const std::vector<QAFProtoRecordClass>& QAFProtoAllRecordClasses() {
// Expands one class name into a pair: the name as a string literal through #, and a captureless
// lambda calling that class's init(). The cast gives the lambdas one return type,
// shared_ptr<WPCodable>, whichever class they create.
#define QAF_RECORD(Name) {#Name, [] { return std::static_pointer_cast<WPCodable>(Name::init()); }}
    // Built on the first call. The names are string literals, so the stored const char* pointers
    // stay valid for the whole run. No record is created until a caller invokes makeEmpty.
    static const std::vector<QAFProtoRecordClass> all = {
        QAF_RECORD(QAFProtoPass),
        QAF_RECORD(QAFProtoCatalog),
        QAF_RECORD(QAFProtoHash),
        QAF_RECORD(QAFProtoAddPassRequest),
        QAF_RECORD(QAFProtoUpdatePassRequest),
        QAF_RECORD(QAFProtoRemovePassRequest),
        QAF_RECORD(QAFProtoResyncNeededRequest),
        QAF_RECORD(QAFProtoTrovikInitiatedDeletePassRequest),
        QAF_RECORD(QAFProtoCatalogChangedRequest),
        QAF_RECORD(QAFProtoNewLibraryHashRequest),
        QAF_RECORD(QAFProtoTrovikInitiatedAddPassRequest),
        QAF_RECORD(QAFProtoRelevantPassTuple),
        QAF_RECORD(QAFProtoRelevantPassesRequest),
        QAF_RECORD(QAFProtoRelevantPassesPendingRequest),
        QAF_RECORD(QAFProtoPassSyncStateEntry),
        QAF_RECORD(QAFProtoPassSyncStateRequest),
        QAF_RECORD(QAFProtoPassSyncState),
        QAF_RECORD(QAFProtoPassSyncPass),
        QAF_RECORD(QAFProtoPassSyncRemovePass),
        QAF_RECORD(QAFProtoPassSyncPassRequest),
        QAF_RECORD(QAFProtoPassSyncResult),
        QAF_RECORD(QAFProtoPassSyncSettings),
        QAF_RECORD(QAFProtoPassSyncCatalog),
        QAF_RECORD(QAFProtoPassSyncSuggestion),
    };
#undef QAF_RECORD
    // Callers share this one vector, so pointers to its elements remain usable between calls.
    return all;
}
