#pragma once

// A recent call of the US with a fixed date, and its one participant when
// it has a caller id.

#include <string>

#include "platform/stores/telephony/QYRecentCall.h"

inline QYRecentCallRef makeRecentCall(const std::string& id, const std::string& caller,
                                      WXHandleType type = WXHandleType::PhoneNumber, bool withParticipant = true) {
    auto call = QYRecentCall::init();
    call->setUniqueId(id);
    call->setCallerId(caller);
    call->setHandleType(type);
    call->setIsoCountryCode("us");
    call->setDate(KQDate(1000));
    if (withParticipant && !caller.empty()) call->setRemoteParticipantHandles({{type, caller}});
    return call;
}
