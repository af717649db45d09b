#pragma once

// The pass framework's client of the peer-payment server, as far as the
// agent reads it: a device's context (a dictionary kept as a binary property
// list of ours) and whether that device still needs registering, and the
// phone's own shared service. The regions where peer payment may be set up
// are a setting of the framework's domain.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class QAFPeerPaymentWebServiceCompanionTargetDevice;

// In ".GlobalDomain": the user turned peer payment off.
inline constexpr const char* QKUserHasDisabledPeerPaymentKey = "QKUserHasDisabledPeerPayment";
// Context key: the date the device was registered; a context without it needs registration.
inline constexpr const char* QKPeerPaymentWebServiceContextRegistrationDateKey = "registrationDate";
// In the pass framework's domain: the regions (strings) where registration is allowed; "US" by default.
inline constexpr const char* QKPeerPaymentSupportedRegionsKey = "PeerPaymentSupportedRegions";

class QKPeerPaymentWebService : public KQObject {
    KQ_CLASS(QKPeerPaymentWebService, KQObject)

public:
    // The phone's service: the one the test face set, else one on the context
    // the phone keeps at QKPeerPaymentWebServiceSharedContextPath(); nil
    // while neither exists.
    static std::shared_ptr<QKPeerPaymentWebService> sharedService();
    static void _setSharedService(std::shared_ptr<QKPeerPaymentWebService> service);  // test face

    static std::shared_ptr<QKPeerPaymentWebService> initWithContextTargetDevice(
        KQDictionary context, std::shared_ptr<QAFPeerPaymentWebServiceCompanionTargetDevice> targetDevice);

    const KQDictionary& context() const { return context_; }
    bool needsRegistration() const;
    std::shared_ptr<QAFPeerPaymentWebServiceCompanionTargetDevice> targetDevice() const { return targetDevice_; }

protected:
    QKPeerPaymentWebService() = default;

private:
    KQDictionary context_;
    std::shared_ptr<QAFPeerPaymentWebServiceCompanionTargetDevice> targetDevice_;
};

// "<pass framework home>/PeerPaymentWebServiceContext.archive" (ours): the
// phone's own context, written by the pass framework's daemon.
std::string QKPeerPaymentWebServiceSharedContextPath();
// The context archived at `path`; empty when the file is missing or unreadable.
KQDictionary QKPeerPaymentWebServiceContextWithArchive(const std::string& path);
// The region of the phone's current locale ("" when it names none).
std::string QKCurrentRegion();
// Whether a device may register for peer payment in `region` (the web service is not consulted yet).
bool QAFShouldAllowPeerPaymentRegistrationForWebService(const std::shared_ptr<QKPeerPaymentWebService>& webService,
                                                        const std::string& region);
