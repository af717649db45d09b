/*
 * Builds handles from raw text or a stored dictionary and decides when two of them name the same
 * destination. The other two handle factories end in initWithTypeValue, which turns away empty
 * values and bad types and keeps the text as it was given. Normalisation happens when handles are
 * compared or hashed, through normalizedValue, so isEqual and hash have to go on using the same
 * form. The member and join-request classes carry these handles into a conversation.
 */
#include "platform/stores/telephony/WXHandle.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/core/KQFormat.h"
#include "platform/intl/KQPhoneNumber.h"

KQ_REGISTER_CLASS(WXHandle)
KQ_REGISTER_CLASS(WXConversationMember)
KQ_REGISTER_CLASS(WXJoinConversationRequest)

namespace {

// Tells whether a formatting mark starts at byte i and sets length to the bytes to skip. A
// direction mark takes 3 bytes in UTF-8, so it is matched as a whole string before the single-byte
// test; a mark cut short by the end of the text does not match.
bool isFormatting(const std::string& s, size_t i, size_t* length) {
    static const char* const marks[] = {"\u202A", "\u202B", "\u202C", "\u202D", "\u200E", "\u200F"};
    for (const char* mark : marks) {
        size_t n = std::char_traits<char>::length(mark);
        if (s.compare(i, n, mark) == 0) {
            *length = n;
            return true;
        }
    }
    *length = 1;
    return std::string_view(" -./()").find(s[i]) != std::string_view::npos;
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

WXHandleType WXHandle::inferredTypeForDestinationID(const std::string& id) {
    size_t at = id.find('@');
    // Only the first "@" is looked at. Both "a@" and "@a" fail here and go on to the phone-number
    // test.
    if (at != std::string::npos && at > 0 && at + 1 < id.size()) return WXHandleType::EmailAddress;
    // Every character must be dialable or formatting; the dialable ones are
    // counted by the one normalisation of the phone-number layer.
    std::string dialable = _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(id).value_or("");
    bool hasDigit = std::any_of(dialable.begin(), dialable.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Text such as "+" or "*#" has no digit to dial and so stays generic.
    if (!hasDigit) return WXHandleType::Generic;
    std::string rest;
    // Drops formatting but keeps everything else, letters included: "(555) 010-0" leaves
    // "5550100". The index moves by the mark's full length, so no stray bytes of a direction mark
    // end up in rest.
    for (size_t i = 0; i < id.size();) {
        size_t n;
        if (isFormatting(id, i, &n)) {
            i += n;
            continue;
        }
        rest += id[i++];
    }
    // What is left must be dialable characters only (their UTF-8 bytes fold
    // to the same count of characters).
    std::string folded = KDCreateASCIINumericStringFromString(rest);
    // A character that the dialable form dropped but rest still holds makes the two strings
    // differ, and the value is then generic.
    return folded == dialable ? WXHandleType::PhoneNumber : WXHandleType::Generic;
}

std::shared_ptr<WXHandle> WXHandle::initWithTypeValue(WXHandleType type, const std::string& value) {
    // The range check also guards handleWithDictionaryRepresentation, which casts whatever integer
    // it finds to the enum: a stored 0 or 7 gives none.
    if (value.empty() || type < WXHandleType::Generic || type > WXHandleType::EmailAddress) return nullptr;
    auto handle = std::shared_ptr<WXHandle>(new WXHandle());
    handle->type_ = type;
    handle->value_ = value;
    return handle;
}

std::shared_ptr<WXHandle> WXHandle::handleWithDestinationID(const std::string& destinationID) {
    if (destinationID.empty()) return nullptr;
    return initWithTypeValue(inferredTypeForDestinationID(destinationID), destinationID);
}

std::shared_ptr<WXHandle> WXHandle::handleWithDictionaryRepresentation(const KQDictionary& dictionary) {
    KQValue type = dictionary.get("type"), value = dictionary.get("value");
    if (!type.isInteger() || !value.isString()) return nullptr;
    return initWithTypeValue(static_cast<WXHandleType>(type.integerValue()), value.stringValue());
}

std::string WXHandle::normalizedValue() const {
    switch (type_) {
    case WXHandleType::PhoneNumber:
        // If the phone-number layer gives no dialable form, the raw value stands in, so the handle
        // can still be compared.
        return _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(value_).value_or(value_);
    case WXHandleType::EmailAddress: return lower(value_);
    default: return value_;
    }
}

KQDictionary WXHandle::dictionaryRepresentation() const {
    return KQDictionary{{"type", static_cast<int64_t>(type_)}, {"value", value_}};
}

bool WXHandle::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const WXHandle*>(&other);
    return o && o->type_ == type_ && o->normalizedValue() == normalizedValue();
}

uint64_t WXHandle::hash() const {
    return std::hash<std::string>()(normalizedValue()) ^ static_cast<uint64_t>(type_);
}

std::string WXHandle::description() const {
    return KQFormat("<WXHandle type=%ld value=%@>", static_cast<long>(type_), value_);
}

bool WXHandlesEqual(const WXHandleRef& a, const WXHandleRef& b) {
    // Two missing handles count as equal; a missing one never equals a present one.
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

std::shared_ptr<WXConversationMember> WXConversationMember::initWithHandles(std::vector<WXHandleRef> handles) {
    auto member = std::shared_ptr<WXConversationMember>(new WXConversationMember());
    member->handles_ = std::move(handles);
    return member;
}

std::shared_ptr<WXJoinConversationRequest> WXJoinConversationRequest::initWithRemoteMembers(
    std::vector<WXConversationMemberRef> members) {
    auto request = std::shared_ptr<WXJoinConversationRequest>(new WXJoinConversationRequest());
    request->members_ = std::move(members);
    return request;
}

// Leaves the member list empty; the conversation UUID alone says what to join.
std::shared_ptr<WXJoinConversationRequest> WXJoinConversationRequest::initWithConversationUUID(const KQUUID& conversation) {
    auto request = std::shared_ptr<WXJoinConversationRequest>(new WXJoinConversationRequest());
    request->conversationUUID_ = conversation;
    return request;
}

std::string WXJoinConversationRequest::description() const {
    std::string text = "<WXJoinConversationRequest video=" + std::string(videoEnabled_ ? "1" : "0");
    // The staging flag is written only for a request that names a conversation. Members and
    // handles must not be null, since both are dereferenced below; handles "a" and "b" end the
    // text with "members=a;b;>".
    if (conversationUUID_)
        text += " staging=" + std::string(wantsStagingArea_ ? "1" : "0") + " conversation=" + conversationUUID_->UUIDString();
    text += " members=";
    for (const auto& m : members_)
        for (const auto& h : m->handles()) text += h->value() + ";";
    return text + ">";
}
