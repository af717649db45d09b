#pragma once

// A call as the call centre hands it to another process: a plain call with
// no handle, status 0 and no provider until the centre fills it in.

#include <memory>

#include "platform/stores/telephony/WXCallCenter.h"

class WXProxyCall : public WXCall {
    KQ_CLASS(WXProxyCall, WXCall)

public:
    static std::shared_ptr<WXProxyCall> init();
    bool isOutgoing() const override { return false; }

protected:
    WXProxyCall() { _setStatus(WXCallStatus{0}); }
};
