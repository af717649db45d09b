#pragma once
// The services of our own that carry dictionaries (synced preferences,
// backups, calls, audio control) send them as binary property lists in data
// messages.

#include <string>

#include "platform/devicelink/QLXService.h"

// One destination; false with `error` when the value cannot be encoded or the send is refused.
bool QLXSendPropertyList(const QLXServiceRef& service, const KQValue& plist, const std::string& destination,
                         KQErrorRef* error = nullptr);
