/*
 * Declares the records exchanged between phone and watch about passes, as typed holders over a
 * common WPCodable base. Callers fill a record through its setters, and generic code reads or
 * writes it through fieldTable(), which maps field numbers to the private members. Presence is
 * tracked per field in one of four ways: an engaged optional for bytes and strings, a non-null
 * pointer for nested messages, a separate flag for numbers and booleans, and a non-empty vector
 * for lists. The general requests nest the pass, catalog and hash records, while the pass sync
 * records form a second family with its own type numbers. The accessors take no lock, so a record
 * shared between threads needs outside synchronisation.
 */
#pragma once

// The watch pass framework's pass message records. Field numbers follow
// QAFProtoMessages.proto beside this file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// the pass as a secure keyed archive
class QAFProtoPass : public WPCodable {
    // One bytes field in a message of its own, so that a request can leave the pass out with a
    // null pointer. The record stores the archive as opaque bytes and doesn't check that they can
    // be unarchived.
    KQ_CLASS(QAFProtoPass, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPass)

    bool hasPassData() const { return _passData.has_value(); }
    // Returns a reference to the member: it is valid while the record lives, and a later
    // setPassData() changes what it shows. Copy the value if it has to outlast either.
    const std::optional<KQData>& passData() const { return _passData; }
    // Passing std::nullopt clears the field. An empty KQData is different: it is a value, so
    // hasPassData() then returns true.
    void setPassData(std::optional<KQData> v) { _passData = std::move(v); }

    // A virtual call, so code holding a WPCodable pointer gets the table of the concrete class.
    const WPFieldTable& fieldTable() const override;

protected:
    // Protected, so outside code can't construct a record on the stack or with make_shared.
    // Instances come from init(), as in QAFProtoAllRecordClasses(), and are held by shared_ptr.
    QAFProtoPass() = default;

private:
    std::optional<KQData> _passData;
};

// the catalog as a secure keyed archive
class QAFProtoCatalog : public WPCodable {
    // Shared by the general requests and by QAFProtoPassSyncCatalog, so a change to its layout
    // affects both message families.
    KQ_CLASS(QAFProtoCatalog, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoCatalog)

    bool hasCatalogData() const { return _catalogData.has_value(); }
    const std::optional<KQData>& catalogData() const { return _catalogData; }
    // Replaces the whole archive; there is no merging with the catalog already held.
    void setCatalogData(std::optional<KQData> v) { _catalogData = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoCatalog() = default;

private:
    std::optional<KQData> _catalogData;
};

// a library hash
class QAFProtoHash : public WPCodable {
    // Holds the hash as bytes of whatever length it is given: neither the length nor the algorithm
    // is recorded or checked here.
    KQ_CLASS(QAFProtoHash, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoHash)

    bool hasHashData() const { return _hashData.has_value(); }
    const std::optional<KQData>& hashData() const { return _hashData; }
    // Set the bytes before comparing or sending. A QAFProtoHash without data still makes
    // hasLibraryHash() true in the request that holds it.
    void setHashData(std::optional<KQData> v) { _hashData = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoHash() = default;

private:
    std::optional<KQData> _hashData;
};

// general type 1
class QAFProtoAddPassRequest : public WPCodable {
    // No field is enforced: a freshly made request has no pass, hash or catalog, and receivers
    // should test the has-methods before dereferencing.
    KQ_CLASS(QAFProtoAddPassRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoAddPassRequest)

    bool hasPass() const { return _pass != nullptr; }
    const std::shared_ptr<QAFProtoPass>& pass() const { return _pass; }
    // Ownership is shared, not copied. A caller that keeps its own pointer and later changes the
    // pass also changes this request, so finish the pass first or give up the pointer. Null
    // removes the field.
    void setPass(std::shared_ptr<QAFProtoPass> v) { _pass = std::move(v); }
    bool hasLibraryHash() const { return _libraryHash != nullptr; }
    const std::shared_ptr<QAFProtoHash>& libraryHash() const { return _libraryHash; }
    void setLibraryHash(std::shared_ptr<QAFProtoHash> v) { _libraryHash = std::move(v); }
    bool hasCatalog() const { return _catalog != nullptr; }
    const std::shared_ptr<QAFProtoCatalog>& catalog() const { return _catalog; }
    void setCatalog(std::shared_ptr<QAFProtoCatalog> v) { _catalog = std::move(v); }
    // Returns the stored number without looking at the presence flag. Ask hasSyncID() first
    // wherever a missing ID must be told apart from a real one.
    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    // Writes only the flag. If the value is 7, setHasSyncID(false) marks the field absent while
    // syncID() goes on returning 7, and setHasSyncID(true) brings the same 7 back.
    void setHasSyncID(bool v) { _syncID.has = v; }
    uint32_t resyncID() const { return _resyncID.value; }
    void setResyncID(uint32_t v) { _resyncID.set(v); }
    bool hasResyncID() const { return _resyncID.has; }
    void setHasResyncID(bool v) { _resyncID.has = v; }
    // Held apart from resyncID, with its own value and flag, so either can be present without the
    // other.
    uint32_t lastKnownResyncID() const { return _lastKnownResyncID.value; }
    void setLastKnownResyncID(uint32_t v) { _lastKnownResyncID.set(v); }
    bool hasLastKnownResyncID() const { return _lastKnownResyncID.has; }
    void setHasLastKnownResyncID(bool v) { _lastKnownResyncID.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoAddPassRequest() = default;

private:
    // Null stands for an absent field, which is why the nested messages need no flag beside them.
    std::shared_ptr<QAFProtoPass> _pass;
    std::shared_ptr<QAFProtoHash> _libraryHash;
    std::shared_ptr<QAFProtoCatalog> _catalog;
    // Numbers have no spare value to mean absent, as zero is a legal uint32_t. WPOptional
    // therefore carries a has flag next to the value.
    WPOptional<uint32_t> _syncID;
    WPOptional<uint32_t> _resyncID;
    WPOptional<uint32_t> _lastKnownResyncID;
};

// general type 2
class QAFProtoUpdatePassRequest : public WPCodable {
    // Carries what the add request does, plus the manifest hash of the version being replaced. The
    // new pass travels whole, not as a difference.
    KQ_CLASS(QAFProtoUpdatePassRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoUpdatePassRequest)

    bool hasPass() const { return _pass != nullptr; }
    const std::shared_ptr<QAFProtoPass>& pass() const { return _pass; }
    void setPass(std::shared_ptr<QAFProtoPass> v) { _pass = std::move(v); }
    bool hasPreviousManifestHash() const { return _previousManifestHash.has_value(); }
    const std::optional<KQData>& previousManifestHash() const { return _previousManifestHash; }
    // Takes raw bytes, while setLibraryHash() takes a QAFProtoHash. The two hashes are encoded
    // differently, so one can't stand in for the other.
    void setPreviousManifestHash(std::optional<KQData> v) { _previousManifestHash = std::move(v); }
    bool hasLibraryHash() const { return _libraryHash != nullptr; }
    const std::shared_ptr<QAFProtoHash>& libraryHash() const { return _libraryHash; }
    // The same QAFProtoHash object may be set on several requests, which then see each other's
    // changes to it.
    void setLibraryHash(std::shared_ptr<QAFProtoHash> v) { _libraryHash = std::move(v); }
    bool hasCatalog() const { return _catalog != nullptr; }
    const std::shared_ptr<QAFProtoCatalog>& catalog() const { return _catalog; }
    void setCatalog(std::shared_ptr<QAFProtoCatalog> v) { _catalog = std::move(v); }
    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }
    uint32_t resyncID() const { return _resyncID.value; }
    void setResyncID(uint32_t v) { _resyncID.set(v); }
    bool hasResyncID() const { return _resyncID.has; }
    void setHasResyncID(bool v) { _resyncID.has = v; }
    uint32_t lastKnownResyncID() const { return _lastKnownResyncID.value; }
    void setLastKnownResyncID(uint32_t v) { _lastKnownResyncID.set(v); }
    bool hasLastKnownResyncID() const { return _lastKnownResyncID.has; }
    void setHasLastKnownResyncID(bool v) { _lastKnownResyncID.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoUpdatePassRequest() = default;

private:
    std::shared_ptr<QAFProtoPass> _pass;
    // Optional, so a sender without an earlier hash can leave it unset instead of sending empty
    // bytes.
    std::optional<KQData> _previousManifestHash;
    std::shared_ptr<QAFProtoHash> _libraryHash;
    std::shared_ptr<QAFProtoCatalog> _catalog;
    WPOptional<uint32_t> _syncID;
    WPOptional<uint32_t> _resyncID;
    WPOptional<uint32_t> _lastKnownResyncID;
};

// general type 3
class QAFProtoRemovePassRequest : public WPCodable {
    // Names the pass by ID instead of carrying its data, so the receiver has to look it up itself.
    // The hash, catalog and counters are the same set as in the add request.
    KQ_CLASS(QAFProtoRemovePassRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoRemovePassRequest)

    bool hasPassID() const { return _passID.has_value(); }
    const std::optional<std::string>& passID() const { return _passID; }
    // An empty string counts as present: hasPassID() tests whether a value was set, not whether it
    // has any characters.
    void setPassID(std::optional<std::string> v) { _passID = std::move(v); }
    bool hasLibraryHash() const { return _libraryHash != nullptr; }
    const std::shared_ptr<QAFProtoHash>& libraryHash() const { return _libraryHash; }
    void setLibraryHash(std::shared_ptr<QAFProtoHash> v) { _libraryHash = std::move(v); }
    bool hasCatalog() const { return _catalog != nullptr; }
    const std::shared_ptr<QAFProtoCatalog>& catalog() const { return _catalog; }
    void setCatalog(std::shared_ptr<QAFProtoCatalog> v) { _catalog = std::move(v); }
    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }
    uint32_t resyncID() const { return _resyncID.value; }
    void setResyncID(uint32_t v) { _resyncID.set(v); }
    bool hasResyncID() const { return _resyncID.has; }
    void setHasResyncID(bool v) { _resyncID.has = v; }
    uint32_t lastKnownResyncID() const { return _lastKnownResyncID.value; }
    void setLastKnownResyncID(uint32_t v) { _lastKnownResyncID.set(v); }
    bool hasLastKnownResyncID() const { return _lastKnownResyncID.has; }
    void setHasLastKnownResyncID(bool v) { _lastKnownResyncID.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoRemovePassRequest() = default;

private:
    std::optional<std::string> _passID;
    std::shared_ptr<QAFProtoHash> _libraryHash;
    std::shared_ptr<QAFProtoCatalog> _catalog;
    // These counters are uint32_t and wrap to 0 after 4294967295, so a later ID isn't guaranteed
    // to be the larger number.
    WPOptional<uint32_t> _syncID;
    WPOptional<uint32_t> _resyncID;
    WPOptional<uint32_t> _lastKnownResyncID;
};

// general type 4, from the watch
class QAFProtoResyncNeededRequest : public WPCodable {
    // Reports the expected library hash together with a list of pass IDs and a list of manifest
    // hashes. The lists are optional in effect, since an empty vector is a valid state.
    KQ_CLASS(QAFProtoResyncNeededRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoResyncNeededRequest)

    bool hasExpectedHash() const { return _expectedHash != nullptr; }
    const std::shared_ptr<QAFProtoHash>& expectedHash() const { return _expectedHash; }
    void setExpectedHash(std::shared_ptr<QAFProtoHash> v) { _expectedHash = std::move(v); }
    const std::vector<std::string>& uniqueIDs() const { return _uniqueIDs; }
    // Replaces the list, whereas addUniqueIDs() appends one element to it. Duplicates are kept and
    // the order is preserved.
    void setUniqueIDs(std::vector<std::string> v) { _uniqueIDs = std::move(v); }
    void addUniqueIDs(std::string v) { _uniqueIDs.push_back(std::move(v)); }
    size_t uniqueIDsCount() const { return _uniqueIDs.size(); }
    // A vector separate from uniqueIDs. No method here ties the two lengths together, so code that
    // pairs the entries by index should compare both counts first.
    const std::vector<KQData>& manifestHashes() const { return _manifestHashes; }
    void setManifestHashes(std::vector<KQData> v) { _manifestHashes = std::move(v); }
    // When the lists are built in pairs, call this once for each addUniqueIDs(), in the same
    // order; otherwise the indexes drift apart.
    void addManifestHashes(KQData v) { _manifestHashes.push_back(std::move(v)); }
    size_t manifestHashesCount() const { return _manifestHashes.size(); }
    // False can mean either that the sender said no or that the flag was cleared;
    // hasFullResyncNeeded() settles which.
    bool fullResyncNeeded() const { return _fullResyncNeeded.value; }
    void setFullResyncNeeded(bool v) { _fullResyncNeeded.set(v); }
    bool hasFullResyncNeeded() const { return _fullResyncNeeded.has; }
    void setHasFullResyncNeeded(bool v) { _fullResyncNeeded.has = v; }
    uint32_t resyncID() const { return _resyncID.value; }
    void setResyncID(uint32_t v) { _resyncID.set(v); }
    bool hasResyncID() const { return _resyncID.has; }
    void setHasResyncID(bool v) { _resyncID.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoResyncNeededRequest() = default;

private:
    std::shared_ptr<QAFProtoHash> _expectedHash;
    std::vector<std::string> _uniqueIDs;
    std::vector<KQData> _manifestHashes;
    // The boolean has three states: absent, present and false, present and true.
    WPOptional<bool> _fullResyncNeeded;
    WPOptional<uint32_t> _resyncID;
};

// general type 6, from the watch
class QAFProtoTrovikInitiatedDeletePassRequest : public WPCodable {
    // The watch's counterpart to QAFProtoRemovePassRequest, reduced to the ID. It carries no hash,
    // catalog or counters, so a handler can't compare library state from this message alone.
    KQ_CLASS(QAFProtoTrovikInitiatedDeletePassRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoTrovikInitiatedDeletePassRequest)

    bool hasPassID() const { return _passID.has_value(); }
    const std::optional<std::string>& passID() const { return _passID; }
    void setPassID(std::optional<std::string> v) { _passID = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoTrovikInitiatedDeletePassRequest() = default;

private:
    std::optional<std::string> _passID;
};

// general type 7
class QAFProtoCatalogChangedRequest : public WPCodable {
    // Carries the catalog and lastKnownResyncID but no syncID or resyncID, so code shared with the
    // pass requests can't expect those here.
    KQ_CLASS(QAFProtoCatalogChangedRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoCatalogChangedRequest)

    bool hasCatalog() const { return _catalog != nullptr; }
    const std::shared_ptr<QAFProtoCatalog>& catalog() const { return _catalog; }
    // Keeps the caller's object. Reusing one catalog record across messages avoids copying the
    // archive, provided nobody alters it afterwards.
    void setCatalog(std::shared_ptr<QAFProtoCatalog> v) { _catalog = std::move(v); }
    uint32_t lastKnownResyncID() const { return _lastKnownResyncID.value; }
    void setLastKnownResyncID(uint32_t v) { _lastKnownResyncID.set(v); }
    bool hasLastKnownResyncID() const { return _lastKnownResyncID.has; }
    void setHasLastKnownResyncID(bool v) { _lastKnownResyncID.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoCatalogChangedRequest() = default;

private:
    std::shared_ptr<QAFProtoCatalog> _catalog;
    WPOptional<uint32_t> _lastKnownResyncID;
};

// general type 8
class QAFProtoNewLibraryHashRequest : public WPCodable {
    // Sends the library hash and the counters without any pass or catalog.
    KQ_CLASS(QAFProtoNewLibraryHashRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoNewLibraryHashRequest)

    bool hasLibraryHash() const { return _libraryHash != nullptr; }
    const std::shared_ptr<QAFProtoHash>& libraryHash() const { return _libraryHash; }
    // Null leaves the message with counters only, and libraryHash() then returns a null pointer
    // that must be tested before use.
    void setLibraryHash(std::shared_ptr<QAFProtoHash> v) { _libraryHash = std::move(v); }
    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }
    uint32_t resyncID() const { return _resyncID.value; }
    void setResyncID(uint32_t v) { _resyncID.set(v); }
    bool hasResyncID() const { return _resyncID.has; }
    void setHasResyncID(bool v) { _resyncID.has = v; }
    uint32_t lastKnownResyncID() const { return _lastKnownResyncID.value; }
    void setLastKnownResyncID(uint32_t v) { _lastKnownResyncID.set(v); }
    bool hasLastKnownResyncID() const { return _lastKnownResyncID.has; }
    void setHasLastKnownResyncID(bool v) { _lastKnownResyncID.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoNewLibraryHashRequest() = default;

private:
    std::shared_ptr<QAFProtoHash> _libraryHash;
    WPOptional<uint32_t> _syncID;
    WPOptional<uint32_t> _resyncID;
    WPOptional<uint32_t> _lastKnownResyncID;
};

// general type 10, from the watch
class QAFProtoTrovikInitiatedAddPassRequest : public WPCodable {
    // Holds the pass bytes directly, unlike QAFProtoAddPassRequest, which nests a QAFProtoPass.
    // Handlers therefore read passData() here and pass()->passData() there.
    KQ_CLASS(QAFProtoTrovikInitiatedAddPassRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoTrovikInitiatedAddPassRequest)

    bool hasPassData() const { return _passData.has_value(); }
    const std::optional<KQData>& passData() const { return _passData; }
    // Taken by value and moved into place, so a caller that passes std::move(data) avoids copying
    // the archive.
    void setPassData(std::optional<KQData> v) { _passData = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoTrovikInitiatedAddPassRequest() = default;

private:
    std::optional<KQData> _passData;
};

// one entry of a relevant-pass list
class QAFProtoRelevantPassTuple : public WPCodable {
    // The pass ID and its text are independently optional: a tuple can name a pass without giving
    // a text for it.
    KQ_CLASS(QAFProtoRelevantPassTuple, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoRelevantPassTuple)

    bool hasPassID() const { return _passID.has_value(); }
    const std::optional<std::string>& passID() const { return _passID; }
    void setPassID(std::optional<std::string> v) { _passID = std::move(v); }
    bool hasRelevantText() const { return _relevantText.has_value(); }
    const std::optional<std::string>& relevantText() const { return _relevantText; }
    void setRelevantText(std::optional<std::string> v) { _relevantText = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoRelevantPassTuple() = default;

private:
    std::optional<std::string> _passID;
    std::optional<std::string> _relevantText;
};

// relevancy type 1
class QAFProtoRelevantPassesRequest : public WPCodable {
    // The list is the only field, so there is no has-method. A count of zero covers both a list
    // never set and one set to empty.
    KQ_CLASS(QAFProtoRelevantPassesRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoRelevantPassesRequest)

    const std::vector<std::shared_ptr<QAFProtoRelevantPassTuple>>& passRelevancyTuples() const { return _passRelevancyTuples; }
    // Drops the tuples held before. The vector is moved in, but the tuples themselves remain
    // shared with anyone else who points to them.
    void setPassRelevancyTuples(std::vector<std::shared_ptr<QAFProtoRelevantPassTuple>> v) { _passRelevancyTuples = std::move(v); }
    // Appends without testing the pointer. Pass a real tuple, since a null would count as an
    // element and reach whoever walks the list.
    void addPassRelevancyTuples(std::shared_ptr<QAFProtoRelevantPassTuple> v) { _passRelevancyTuples.push_back(std::move(v)); }
    size_t passRelevancyTuplesCount() const { return _passRelevancyTuples.size(); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoRelevantPassesRequest() = default;

private:
    std::vector<std::shared_ptr<QAFProtoRelevantPassTuple>> _passRelevancyTuples;
};

// relevancy type 2
class QAFProtoRelevantPassesPendingRequest : public WPCodable {
    // No accessors, as there is no payload. An instance is still needed as the object to send.
    KQ_CLASS(QAFProtoRelevantPassesPendingRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoRelevantPassesPendingRequest)


    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoRelevantPassesPendingRequest() = default;
};

// one pass of the watch's sync state
class QAFProtoPassSyncStateEntry : public WPCodable {
    // Keeps ID, type, hash and settings of one pass together in one object, so no matching by
    // index is needed as with the two lists of QAFProtoResyncNeededRequest.
    KQ_CLASS(QAFProtoPassSyncStateEntry, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncStateEntry)

    bool hasUniqueID() const { return _uniqueID.has_value(); }
    const std::optional<std::string>& uniqueID() const { return _uniqueID; }
    void setUniqueID(std::optional<std::string> v) { _uniqueID = std::move(v); }
    // The number is passed through as it is: no range or list of known types is checked here, so a
    // reader should expect values it doesn't handle.
    int64_t passType() const { return _passType.value; }
    void setPassType(int64_t v) { _passType.set(v); }
    bool hasPassType() const { return _passType.has; }
    void setHasPassType(bool v) { _passType.has = v; }
    bool hasManifestHash() const { return _manifestHash.has_value(); }
    const std::optional<KQData>& manifestHash() const { return _manifestHash; }
    void setManifestHash(std::optional<KQData> v) { _manifestHash = std::move(v); }
    // One 64-bit value covers the settings as a whole. Writing it replaces the previous value, so
    // a caller changing a part has to read it, modify it and set it again.
    uint64_t settings() const { return _settings.value; }
    void setSettings(uint64_t v) { _settings.set(v); }
    bool hasSettings() const { return _settings.has; }
    void setHasSettings(bool v) { _settings.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncStateEntry() = default;

private:
    std::optional<std::string> _uniqueID;
    WPOptional<int64_t> _passType;
    std::optional<KQData> _manifestHash;
    WPOptional<uint64_t> _settings;
};

// pass sync type 1, from the phone: the watch's sync state is asked for
class QAFProtoPassSyncStateRequest : public WPCodable {
    // Carries nothing but an ID. QAFProtoPassSyncState has a syncID too, which lets the answer be
    // matched to this question.
    KQ_CLASS(QAFProtoPassSyncStateRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncStateRequest)

    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncStateRequest() = default;

private:
    WPOptional<uint32_t> _syncID;
};

// pass sync type 2, from the watch: the passes it holds
class QAFProtoPassSyncState : public WPCodable {
    // An empty entries list is a meaningful answer, a watch holding no passes, and should not be
    // treated as a missing field.
    KQ_CLASS(QAFProtoPassSyncState, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncState)

    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }
    const std::vector<std::shared_ptr<QAFProtoPassSyncStateEntry>>& entries() const { return _entries; }
    void setEntries(std::vector<std::shared_ptr<QAFProtoPassSyncStateEntry>> v) { _entries = std::move(v); }
    // Appends in call order and does not look for an entry with the same uniqueID, so a pass added
    // twice is listed twice.
    void addEntries(std::shared_ptr<QAFProtoPassSyncStateEntry> v) { _entries.push_back(std::move(v)); }
    size_t entriesCount() const { return _entries.size(); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncState() = default;

private:
    WPOptional<uint32_t> _syncID;
    // Entries are shared pointers, so copying the vector copies the pointers and not the entries.
    std::vector<std::shared_ptr<QAFProtoPassSyncStateEntry>> _entries;
};

// pass sync type 3: a pass to store (from the phone), or the one asked for (from the watch)
class QAFProtoPassSyncPass : public WPCodable {
    // Used in both directions, so a handler has to know which side it is on: received from the
    // phone it is a pass to store, received from the watch it is the answer to a type 5. It has no
    // uniqueID field; the ID must come from the pass data or by way of syncID.
    KQ_CLASS(QAFProtoPassSyncPass, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncPass)

    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }
    bool hasPassData() const { return _passData.has_value(); }
    const std::optional<KQData>& passData() const { return _passData; }
    void setPassData(std::optional<KQData> v) { _passData = std::move(v); }
    // Travels beside the archive as a field of its own. Check hasSettings() before applying it, so
    // that an absent value isn't stored as if it had been sent.
    uint64_t settings() const { return _settings.value; }
    void setSettings(uint64_t v) { _settings.set(v); }
    bool hasSettings() const { return _settings.has; }
    void setHasSettings(bool v) { _settings.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncPass() = default;

private:
    WPOptional<uint32_t> _syncID;
    std::optional<KQData> _passData;
    WPOptional<uint64_t> _settings;
};

// pass sync type 4, from the phone: a pass to remove
class QAFProtoPassSyncRemovePass : public WPCodable {
    // Removal needs only the ID. The outcome comes back as a type 6, which has both syncID and
    // uniqueID to match against.
    KQ_CLASS(QAFProtoPassSyncRemovePass, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncRemovePass)

    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }
    bool hasUniqueID() const { return _uniqueID.has_value(); }
    const std::optional<std::string>& uniqueID() const { return _uniqueID; }
    void setUniqueID(std::optional<std::string> v) { _uniqueID = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncRemovePass() = default;

private:
    WPOptional<uint32_t> _syncID;
    std::optional<std::string> _uniqueID;
};

// pass sync type 5, from the phone: a pass's data is asked for
class QAFProtoPassSyncPassRequest : public WPCodable {
    // The same shape as QAFProtoPassSyncRemovePass, but a separate class, so the compiler keeps a
    // data request from being passed where a removal is meant.
    KQ_CLASS(QAFProtoPassSyncPassRequest, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncPassRequest)

    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }
    bool hasUniqueID() const { return _uniqueID.has_value(); }
    const std::optional<std::string>& uniqueID() const { return _uniqueID; }
    // Without an ID the request names no pass; nothing here prevents that, so senders should set
    // it before encoding.
    void setUniqueID(std::optional<std::string> v) { _uniqueID = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncPassRequest() = default;

private:
    WPOptional<uint32_t> _syncID;
    std::optional<std::string> _uniqueID;
};

// pass sync type 6, from the watch: what became of a type 3, 4 or 5
class QAFProtoPassSyncResult : public WPCodable {
    // Answers three kinds of message. A type 3 carries no uniqueID, so syncID is the one field it
    // has in common with its result, while types 4 and 5 can be matched by both.
    KQ_CLASS(QAFProtoPassSyncResult, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncResult)

    uint32_t syncID() const { return _syncID.value; }
    void setSyncID(uint32_t v) { _syncID.set(v); }
    bool hasSyncID() const { return _syncID.has; }
    void setHasSyncID(bool v) { _syncID.has = v; }
    bool hasUniqueID() const { return _uniqueID.has_value(); }
    const std::optional<std::string>& uniqueID() const { return _uniqueID; }
    void setUniqueID(std::optional<std::string> v) { _uniqueID = std::move(v); }
    // Test hasSuccess() first. A result without the field should not be read as a reported failure
    // or success.
    bool success() const { return _success.value; }
    void setSuccess(bool v) { _success.set(v); }
    bool hasSuccess() const { return _success.has; }
    void setHasSuccess(bool v) { _success.has = v; }
    bool hasManifestHash() const { return _manifestHash.has_value(); }
    const std::optional<KQData>& manifestHash() const { return _manifestHash; }
    // Optional and independent of success: setting one doesn't touch the other, so readers must
    // check for the hash on its own.
    void setManifestHash(std::optional<KQData> v) { _manifestHash = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncResult() = default;

private:
    WPOptional<uint32_t> _syncID;
    std::optional<std::string> _uniqueID;
    WPOptional<bool> _success;
    std::optional<KQData> _manifestHash;
};

// pass sync type 7, either way: a pass's settings changed
class QAFProtoPassSyncSettings : public WPCodable {
    // Has no syncID, as have none of types 7 to 9, so it can't be matched to a type 6 result by
    // ID.
    KQ_CLASS(QAFProtoPassSyncSettings, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncSettings)

    bool hasUniqueID() const { return _uniqueID.has_value(); }
    const std::optional<std::string>& uniqueID() const { return _uniqueID; }
    void setUniqueID(std::optional<std::string> v) { _uniqueID = std::move(v); }
    uint64_t settings() const { return _settings.value; }
    // Sends the complete new value, not the bits that changed, so the receiver needs no earlier
    // state to apply it.
    void setSettings(uint64_t v) { _settings.set(v); }
    bool hasSettings() const { return _settings.has; }
    void setHasSettings(bool v) { _settings.has = v; }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncSettings() = default;

private:
    std::optional<std::string> _uniqueID;
    WPOptional<uint64_t> _settings;
};

// pass sync type 8, either way: the catalog
class QAFProtoPassSyncCatalog : public WPCodable {
    // Reuses QAFProtoCatalog rather than holding the bytes itself. Reading the archive takes two
    // checks: hasCatalog(), then hasCatalogData() on the nested record.
    KQ_CLASS(QAFProtoPassSyncCatalog, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncCatalog)

    bool hasCatalog() const { return _catalog != nullptr; }
    const std::shared_ptr<QAFProtoCatalog>& catalog() const { return _catalog; }
    void setCatalog(std::shared_ptr<QAFProtoCatalog> v) { _catalog = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncCatalog() = default;

private:
    std::shared_ptr<QAFProtoCatalog> _catalog;
};

// pass sync type 9, from the watch: its passes changed
class QAFProtoPassSyncSuggestion : public WPCodable {
    // Says only that something changed, not which passes. A phone that wants the details has to
    // ask, for instance with a type 1.
    KQ_CLASS(QAFProtoPassSyncSuggestion, WPCodable)
    WP_MESSAGE_FACTORIES(QAFProtoPassSyncSuggestion)


    const WPFieldTable& fieldTable() const override;

protected:
    QAFProtoPassSyncSuggestion() = default;
};

// Every record class by name, in the numbering table's order, each with a
// factory of an empty record.
struct QAFProtoRecordClass {
    // Points to a string literal and is not owned. Compare it by content, as with strcmp, and not
    // by address.
    const char* name;
    // Makes a new record on each call, so callers never share an instance and may fill in the
    // result freely.
    std::function<std::shared_ptr<WPCodable>()> makeEmpty;
};
// Lets code go from a class name to an empty record without naming the type. Lookup is a linear
// search through the vector, and a caller that needs the concrete type has to cast the WPCodable
// pointer down.
const std::vector<QAFProtoRecordClass>& QAFProtoAllRecordClasses();
