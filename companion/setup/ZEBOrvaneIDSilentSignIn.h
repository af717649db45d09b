#pragma once

// What the setup engine asks of the silent account sign-in, a controller of
// the account subsystem made by its class name
// ("ZEBOrvaneIDSilentSignInController"); it reports to the engine.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

inline constexpr const char ZEBOrvaneIDSilentSignInControllerClassName[] = "ZEBOrvaneIDSilentSignInController";

class ZEBOrvaneIDSilentSignInStarting {
public:
    virtual ~ZEBOrvaneIDSilentSignInStarting() = default;
    virtual void initWithDelegateDevice(std::weak_ptr<KQObject> delegate, const VXPairedDeviceRegistry::DeviceRef& device) = 0;
    virtual void startSigninIn() = 0;
};
