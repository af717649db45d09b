#pragma once

#include <optional>

#include "platform/core/KQUUID.h"
#include "platform/stores/telephony/QTCarrierTelephonyClient.h"

// The account UUID: the context's label identifier read as a UUID; none when
// it is missing, empty or not a UUID.
std::optional<KQUUID> vmaild_labelUUID(const QTQIPCServiceSubscriptionContext& context);
