#pragma once

// Reading the request library's context out of an error (category ZEKError).

#include <cstdint>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

class ZEKMessagePersistentContext;

// The context under "ZEKContext", or none.
std::shared_ptr<ZEKMessagePersistentContext> ZEKErrorContext(const KQErrorRef& error);
// 0 without a context.
uint16_t ZEKErrorMessageID(const KQErrorRef& error);
std::optional<KQDate> ZEKErrorMessageSent(const KQErrorRef& error);
KQDictionary ZEKErrorPersistentUserInfo(const KQErrorRef& error);
bool ZEKErrorIsFromRequest(const KQErrorRef& error);
