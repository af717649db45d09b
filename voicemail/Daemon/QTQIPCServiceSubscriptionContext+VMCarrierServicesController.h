#pragma once

#include <optional>

#include "platform/core/KQUUID.h"
#include "platform/stores/telephony/QTCarrierTelephonyClient.h"

// The phone-number UUID of the context's number; none without a number.
std::optional<KQUUID> uuidFromPhoneNumber(const QTQIPCServiceSubscriptionContext& context);
