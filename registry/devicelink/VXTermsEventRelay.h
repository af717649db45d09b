#pragma once

// The three calls of the class-C device-link service object that carry
// terms events to the watch and its answers back. The service object adopts
// it; the terms service reaches the watch only through it.

#include <functional>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/registry/VXTermsEvent.h"

class VXTermsEventRelay {
public:
    virtual ~VXTermsEventRelay() = default;
    virtual bool isQLXConnected() = 0;
    // The block gets the watch's answer, or the device link's error.
    virtual void addTermsEventToQLXBTUUIDWithResponseBlock(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& bluetoothID,
                                                           std::function<void(KQErrorRef)> response) = 0;
    virtual void checkTermsEventToQLXBTUUIDWithResponseBlock(const std::shared_ptr<VXTermsEvent>& event,
                                                             const KQUUID& bluetoothID,
                                                             std::function<void(bool, KQErrorRef)> response) = 0;
};
