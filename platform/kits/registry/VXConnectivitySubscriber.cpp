#include "platform/kits/registry/VXConnectivitySubscriber.h"

#include "platform/notify/KQKelpra.h"

bool VXConnectivitySubscriber::getDropoutCounter(uint64_t* counter) {
    uint64_t state = 0;
    int token = KQKelpra::registerCheck(VXDropoutCounterKelpraNotification);
    if (token != KQKelpra::kInvalidToken) {
        KQKelpra::getState(token, &state);
        KQKelpra::cancel(token);
    }
    constexpr uint64_t kDownBit = uint64_t{1} << 63;
    if (counter) *counter = state & ~kDownBit;
    return (state & kDownBit) != 0;
}
