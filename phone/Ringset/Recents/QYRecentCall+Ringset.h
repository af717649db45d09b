#pragma once

// The phone library's additions to recent calls and handles: telephony
// handles of a call or of a participant, the contacts behind a call, and the
// metadata key of a voicemail. No state; any thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/stores/telephony/WXMetadataCache.h"

namespace QYRecentCallRingset {
// From the caller id by the call's handle type; an unknown type is inferred
// from the value (with an error line); none for an empty caller id or a type
// outside 0–3.
WXHandleRef handle(const QYRecentCall& call);
// Both local participant UUIDs present and equal.
bool supportsLocalParticipantBadge(const QYRecentCall& call);
// Unified contacts with an entry matching `handle`, else the call's own
// handle; none when there is neither (or no store).
std::optional<std::vector<PCContactRef>> contactsForContactStore(const QYRecentCall& call, const PCContactStoreRef& store,
                                                                 const std::vector<std::string>& keys,
                                                                 const WXHandleRef& handle = nullptr);
PCContactRef contactForContactStore(const QYRecentCall& call, const PCContactStoreRef& store,
                                    const std::vector<std::string>& keys, const WXHandleRef& handle = nullptr);
}  // namespace QYRecentCallRingset

namespace QYHandleRingset {
// Type 0 and 1 become generic, 2 and 3 keep theirs, anything larger is a phone number.
WXHandleRef tuHandle(const QYHandle& handle);
}

namespace WXHandleRingset {
// 2 and 3 kept; 0 inferred as an e-mail address or else a phone number; anything else generic.
WXHandleType handleTypeForRecentCall(const QYRecentCall& call);
WXHandleRef handleForRecentCall(const QYRecentCall& call);
}  // namespace WXHandleRingset

namespace WXMetadataDestinationIDRingset {
WXMetadataDestinationIDRef destinationIDWithVoicemailMessage(const VMVoicemail& message);
}
