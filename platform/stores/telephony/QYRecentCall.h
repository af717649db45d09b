/*
 * Declares the recent-call record, its status bits and dictionary keys, and the predicate type
 * that filters such records. A record starts from the member defaults and is filled through
 * setters, or is built in one step from a dictionary. The setters store what they are given and do
 * not update related fields, while the dictionary reader derives some missing fields from others.
 * Predicates see a record through its public getters and do not change it.
 */
#pragma once

// The call-history store's records: one recent call per row of the coalesced
// history. Records are values: the store hands out copies, so a caller may
// keep or change one without touching the store.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/stores/telephony/WXHandle.h"

// Call status bits. Connected is either direction; all-but-missed is every
// bit except missed, so it also takes bits added later.
inline constexpr uint32_t kQYCallStatusConnectedIncoming = 1u << 0;
inline constexpr uint32_t kQYCallStatusConnectedOutgoing = 1u << 1;
// A mask of two bits, 1 | 2 = 3. Test it with "&"; a comparison with "==" would need both
// directions set at once.
inline constexpr uint32_t kQYCallStatusConnected = kQYCallStatusConnectedIncoming | kQYCallStatusConnectedOutgoing;
inline constexpr uint32_t kQYCallStatusMissed = 1u << 2;
inline constexpr uint32_t kQYCallStatusCancelled = 1u << 3;
inline constexpr uint32_t kQYCallStatusAnsweredElsewhere = 1u << 4;
inline constexpr uint32_t kQYCallStatusUnknown = 1u << 5;
// The complement of 4, which is 0xFFFFFFFB. It is a mask to test against, not a status to store in
// a call.
inline constexpr uint32_t kQYCallStatusAllButMissed = ~kQYCallStatusMissed;

// Compared as whole strings by the provider predicates. The telephony one is also the default for
// a new record and for a dictionary without a provider.
inline constexpr const char kQYServiceProviderTelephony[] = "com.orvane.callprovider.telephony";
inline constexpr const char kQYServiceProviderOcutel[] = "com.orvane.callprovider.ocutel";
inline constexpr const char kQYServiceProviderCuplink[] = "com.orvane.callprovider.cuplink";

// Keys of the dictionary that occurrence() builds. Some have the same text as keys of the full
// record, but dictionaryRepresentation spells its own out as literals, so changing a constant here
// does not change them.
inline constexpr const char kQYCallOccurrenceDateKey[] = "date";
inline constexpr const char kQYCallOccurrenceDurationKey[] = "duration";
inline constexpr const char kQYCallOccurrenceCallStatusKey[] = "callStatus";
inline constexpr const char kQYCallOccurrenceDataUsageKey[] = "dataUsage";
inline constexpr const char kQYCallOccurrenceUniqueIdKey[] = "uniqueId";

// The numbers are written to dictionaries and compared in predicates, so renumbering would change
// the meaning of records already saved.
enum class QYMediaType : int64_t { Audio = 1, Video = 2 };

// One row of the call history, which may stand for several calls. Copying, equality and the
// dictionary form cover the fields declared below, so a new field also needs a key in
// dictionaryRepresentation and in the reader to survive a round trip and count in isEqual.
class QYRecentCall : public KQObject {
    KQ_CLASS(QYRecentCall, KQObject)

public:
    // The new record has an empty unique id. Set one before saving it as a dictionary, because the
    // reader refuses an empty id.
    static std::shared_ptr<QYRecentCall> init();

    const std::string& uniqueId() const { return uniqueId_; }
    void setUniqueId(std::string v) { uniqueId_ = std::move(v); }
    const std::string& callerId() const { return callerId_; }
    // Leaves the handle type and display text alone; a caller that changes the id sets those too
    // if they should follow.
    void setCallerId(std::string v) { callerId_ = std::move(v); }
    WXHandleType handleType() const { return handleType_; }
    void setHandleType(WXHandleType v) { handleType_ = v; }
    const std::set<QYHandle>& remoteParticipantHandles() const { return remoteParticipantHandles_; }
    // A set, so equal handles are held once and their order does not depend on insertion.
    void setRemoteParticipantHandles(std::set<QYHandle> v) { remoteParticipantHandles_ = std::move(v); }
    const std::optional<std::string>& callerNetworkName() const { return callerNetworkName_; }
    void setCallerNetworkName(std::optional<std::string> v) { callerNetworkName_ = std::move(v); }
    // The caller's given and family names as the network sent them.
    const std::optional<std::string>& callerNetworkFirstName() const { return callerNetworkFirstName_; }
    void setCallerNetworkFirstName(std::optional<std::string> v) { callerNetworkFirstName_ = std::move(v); }
    const std::optional<std::string>& callerNetworkSecondName() const { return callerNetworkSecondName_; }
    void setCallerNetworkSecondName(std::optional<std::string> v) { callerNetworkSecondName_ = std::move(v); }
    const std::string& callerIdForDisplay() const { return callerIdForDisplay_; }
    void setCallerIdForDisplay(std::string v) { callerIdForDisplay_ = std::move(v); }
    bool callerIdIsBlocked() const { return callerIdIsBlocked_; }
    void setCallerIdIsBlocked(bool v) { callerIdIsBlocked_ = v; }
    const std::string& isoCountryCode() const { return isoCountryCode_; }
    void setIsoCountryCode(std::string v) { isoCountryCode_ = std::move(v); }
    // The newest call of the row.
    KQDate date() const { return date_; }
    void setDate(KQDate v) { date_ = v; }
    double duration() const { return duration_; }
    void setDuration(double v) { duration_ = v; }
    // An empty list still counts as one call, the row itself; a list of three gives 3. A stored
    // list is therefore expected to include the row's own call.
    uint64_t numberOfOccurrences() const { return callOccurrences_.empty() ? 1 : callOccurrences_.size(); }
    // Newest first; one dictionary per call of the row.
    const std::vector<KQDictionary>& callOccurrences() const { return callOccurrences_; }
    // The list is stored as given, without sorting, so the caller supplies it newest first.
    void setCallOccurrences(std::vector<KQDictionary> v) { callOccurrences_ = std::move(v); }
    uint32_t callStatus() const { return callStatus_; }
    // Does not touch the read flag: setting the missed bit here leaves a record marked read until
    // setRead is called.
    void setCallStatus(uint32_t v) { callStatus_ = v; }
    QYMediaType mediaType() const { return mediaType_; }
    void setMediaType(QYMediaType v) { mediaType_ = v; }
    // 0 none, 1 direct TTY, 2 relay TTY.
    int64_t ttyType() const { return ttyType_; }
    void setTtyType(int64_t v) { ttyType_ = v; }
    const std::string& serviceProvider() const { return serviceProvider_; }
    void setServiceProvider(std::string v) { serviceProvider_ = std::move(v); }
    const std::optional<KQUUID>& localParticipantUUID() const { return localParticipantUUID_; }
    void setLocalParticipantUUID(std::optional<KQUUID> v) { localParticipantUUID_ = v; }
    const std::optional<KQUUID>& outgoingLocalParticipantUUID() const { return outgoingLocalParticipantUUID_; }
    void setOutgoingLocalParticipantUUID(std::optional<KQUUID> v) { outgoingLocalParticipantUUID_ = v; }
    const std::optional<std::string>& contactIdentifier() const { return contactIdentifier_; }
    void setContactIdentifier(std::optional<std::string> v) { contactIdentifier_ = std::move(v); }
    bool read() const { return read_; }
    void setRead(bool v) { read_ = v; }

    // A missed call counts as incoming: status 4 & (1 | 4) is non-zero. The default status 2
    // (connected outgoing) gives false, and so does 16 (answered elsewhere) on its own.
    bool isIncoming() const { return callStatus_ & (kQYCallStatusConnectedIncoming | kQYCallStatusMissed); }
    // This call's own occurrence dictionary.
    KQDictionary occurrence() const;
    // A property by the predicate names ("date", "mediaType", "callStatus", "read", "serviceProvider").
    KQValue valueForKey(const std::string& key) const;

    // Returns the same kind of copy as recentCallCopy, typed as the base class for callers that
    // hold a KQObject.
    std::shared_ptr<KQObject> copy() const override;
    std::shared_ptr<QYRecentCall> recentCallCopy() const;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

    // The record as a dictionary (fixtures, the store) and back; none for a
    // dictionary without a unique id.
    KQDictionary dictionaryRepresentation() const;
    static std::shared_ptr<QYRecentCall> recentCallWithDictionaryRepresentation(const KQDictionary& d);

protected:
    // Protected so that records are made through init, the copy methods or the dictionary reader,
    // which return them in a shared_ptr.
    QYRecentCall() = default;

private:
    // The initialiser belongs to serviceProvider_ alone; the other four strings start empty.
    std::string uniqueId_, callerId_, callerIdForDisplay_, isoCountryCode_, serviceProvider_ = kQYServiceProviderTelephony;
    // Applies to records made by init. The dictionary reader replaces it with the stored type or
    // one inferred from the caller id.
    WXHandleType handleType_ = WXHandleType::PhoneNumber;
    std::set<QYHandle> remoteParticipantHandles_;
    std::optional<std::string> callerNetworkName_, callerNetworkFirstName_, callerNetworkSecondName_, contactIdentifier_;
    // A new record starts as read, which fits the default outgoing status.
    bool callerIdIsBlocked_ = false, read_ = true;
    KQDate date_;
    double duration_ = 0;
    // Empty means that no separate occurrences are stored, not that the row has no call; the
    // dictionary form then leaves the key out.
    std::vector<KQDictionary> callOccurrences_;
    uint32_t callStatus_ = kQYCallStatusConnectedOutgoing;
    QYMediaType mediaType_ = QYMediaType::Audio;
    int64_t ttyType_ = 0;
    std::optional<KQUUID> localParticipantUUID_, outgoingLocalParticipantUUID_;
};
using QYRecentCallRef = std::shared_ptr<QYRecentCall>;

// A filter over recent calls with the store's text rendering.
class QYPredicate {
public:
    using Test = std::function<bool(const QYRecentCall&)>;
    // The text and the test are taken as a pair and are not checked against each other; whoever
    // builds one keeps them consistent.
    QYPredicate(std::string format, Test test) : format_(std::move(format)), test_(std::move(test)) {}
    const std::string& predicateFormat() const { return format_; }
    // Runs the stored closure; the format text plays no part in the result. An empty Test would
    // make this call throw std::bad_function_call.
    bool evaluateWithObject(const QYRecentCall& call) const { return test_(call); }

    // The factories below capture their arguments by value, so a predicate can be kept or passed
    // on after the arguments are gone.
    static QYPredicate predicateForRecentCallsGreaterThanDate(KQDate date);
    static QYPredicate predicateForRecentCallsMatchingAnyMediaTypes(const std::vector<int64_t>& mediaTypes);
    static QYPredicate predicateForRecentCallsMatchingCallStatus(uint32_t status);
    static QYPredicate predicateForRecentCallsMatchingRead(bool read);
    static QYPredicate predicateForRecentCallsMatchingServiceProvider(const std::string& provider);
    static QYPredicate predicateForRecentCallsMatchingServiceProviders(const std::vector<std::string>& providers);
    static QYPredicate predicateForFilteringOutOcutelAudioCalls();

private:
    std::string format_;
    Test test_;
};
