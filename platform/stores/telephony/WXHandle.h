#pragma once

// Addresses of the telephony service and the call-history store.
//
// Handle types: 0 unknown (call-history only), 1 generic (a user name),
// 2 phone number, 3 e-mail address. `WXHandle::handleWithDestinationID`
// infers the type once, here: a value with an "@" that has text on both
// sides is an e-mail address; a value made only of dialable characters
// (digits of any script, "+", "*", "#", ",", ";") and formatting (spaces,
// "-", ".", "/", "(", ")", direction marks) with at least one digit is a
// phone number; anything else is generic.
//
// Equality: same type and value, where phone numbers compare by their
// dialable characters and e-mail addresses ignore letter case.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

enum class WXHandleType : int64_t { Unknown = 0, Generic = 1, PhoneNumber = 2, EmailAddress = 3 };

class WXHandle : public KQObject {
    KQ_CLASS(WXHandle, KQObject)

public:
    // None for an empty value or a type outside 1–3.
    static std::shared_ptr<WXHandle> initWithTypeValue(WXHandleType type, const std::string& value);
    static std::shared_ptr<WXHandle> handleWithDestinationID(const std::string& destinationID);
    static WXHandleType inferredTypeForDestinationID(const std::string& destinationID);
    // {"type": n, "value": s}; none for another shape.
    static std::shared_ptr<WXHandle> handleWithDictionaryRepresentation(const KQDictionary& dictionary);

    WXHandleType type() const { return type_; }
    const std::string& value() const { return value_; }
    // The form equality compares.
    std::string normalizedValue() const;
    KQDictionary dictionaryRepresentation() const;

    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    WXHandle() = default;

private:
    WXHandleType type_ = WXHandleType::Generic;
    std::string value_;
};
using WXHandleRef = std::shared_ptr<WXHandle>;

bool WXHandlesEqual(const WXHandleRef& a, const WXHandleRef& b);

// A call-history handle: a plain value.
struct QYHandle {
    WXHandleType type = WXHandleType::Unknown;
    std::string value;
    bool operator==(const QYHandle&) const = default;
    auto operator<=>(const QYHandle&) const = default;
};

class WXConversationMember : public KQObject {
    KQ_CLASS(WXConversationMember, KQObject)

public:
    static std::shared_ptr<WXConversationMember> initWithHandles(std::vector<WXHandleRef> handles);
    const std::vector<WXHandleRef>& handles() const { return handles_; }

protected:
    WXConversationMember() = default;

private:
    std::vector<WXHandleRef> handles_;
};
using WXConversationMemberRef = std::shared_ptr<WXConversationMember>;

class WXJoinConversationRequest : public KQObject {
    KQ_CLASS(WXJoinConversationRequest, KQObject)

public:
    static std::shared_ptr<WXJoinConversationRequest> initWithRemoteMembers(std::vector<WXConversationMemberRef> members);
    // Joins a conversation already going on, known by its UUID (WXConversationManager.h).
    static std::shared_ptr<WXJoinConversationRequest> initWithConversationUUID(const KQUUID& conversation);
    const std::vector<WXConversationMemberRef>& remoteMembers() const { return members_; }
    const std::optional<KQUUID>& conversationUUID() const { return conversationUUID_; }
    bool isVideoEnabled() const { return videoEnabled_; }
    void setVideoEnabled(bool enabled) { videoEnabled_ = enabled; }
    bool wantsStagingArea() const { return wantsStagingArea_; }
    void setWantsStagingArea(bool wants) { wantsStagingArea_ = wants; }
    std::string description() const override;

protected:
    WXJoinConversationRequest() = default;

private:
    std::vector<WXConversationMemberRef> members_;
    std::optional<KQUUID> conversationUUID_;
    bool videoEnabled_ = false;
    bool wantsStagingArea_ = true;
};
using WXJoinConversationRequestRef = std::shared_ptr<WXJoinConversationRequest>;
