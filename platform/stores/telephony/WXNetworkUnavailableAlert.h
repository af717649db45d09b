#pragma once

// The alert shown when a call cannot be placed because the device has no
// network for it (airplane mode without a usable Wi-Fi network): a title,
// a message naming the kind of call, and one "OK" button. None without a
// provider.

#include <memory>

#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/ui/UXAlertController.h"

std::shared_ptr<UXAlertController> WXNetworkUnavailableAlertController(const WXCallProviderRef& provider,
                                                                       WXDialType dialType,
                                                                       const WXSenderIdentityRef& senderIdentity);
