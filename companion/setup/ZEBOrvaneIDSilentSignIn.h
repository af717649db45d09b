#pragma once

// What the setup engine asks of the silent account sign-in, a controller of
// the accounts component made by its class name
// ("ZEBOrvaneIDSilentSignInController"); it reports to the engine.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

inline constexpr const char ZEBOrvaneIDSilentSignInControllerClassName[] = "ZEBOrvaneIDSilentSignInController";

// Posted after each service's report (no object, no user info).
inline constexpr const char ZEBPathmateOrvaneIDSilentSignInChangeNotification[] =
    "ZEBPathmateOrvaneIDSilentSignInChangeNotification";

// Each of the four services is reported once, when its sign-in ends.
class ZEBOrvaneIDSilentSignInControllerDelegate {
public:
    virtual ~ZEBOrvaneIDSilentSignInControllerDelegate() = default;
    virtual void orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(int64_t accountType, bool success) = 0;
};

class ZEBOrvaneIDSilentSignInStarting {
public:
    virtual ~ZEBOrvaneIDSilentSignInStarting() = default;
    // The delegate answers ZEBOrvaneIDSilentSignInControllerDelegate.
    virtual void initWithDelegateDevice(std::weak_ptr<KQObject> delegate, const VXPairedDeviceRegistry::DeviceRef& device) = 0;
    virtual void setDelegate(std::weak_ptr<KQObject> delegate) = 0;
    virtual void startSigninIn() = 0;
};

// The payment component's registration holder: one shared instance, reached by class selectors.
inline constexpr const char ZEBPaymentRegistrationControllerClassName[] = "ZEBPaymentRegistrationController";

// The accounts component's store-account save to the paired watch.
inline constexpr const char ZEBHarvelStoreAuthControllerClassName[] = "ZEBHarvelStoreAuthController";
class ZEBHarvelStoreAuthSaving {
public:
    virtual ~ZEBHarvelStoreAuthSaving() = default;
    virtual void saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(const std::shared_ptr<KQObject>& account,
                                                                               const std::shared_ptr<KQObject>& store,
                                                                               std::function<void(bool success)> completion) = 0;
};
