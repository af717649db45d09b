#pragma once

// The pairing-activity report: when a watch pairs, the activation service
// learns which phone and which watch belong together. The identifiers of
// both go into an XML property list, signed with the phone's device
// identity, wrapped with certificate and signature in a second property list
// and posted over HTTPS. Fire and forget: the answer is only logged and timed.
//
// The endpoint is "https://<host>/deviceservices/activity/pairing"; the host
// is the setting "vexlinHost" of "com.orvane.VeskaRegistry" (default
// kVexlinDefaultHost), and the server's certificate must be valid for that
// host and be an extended-validation one. "vexlinURL" may replace the
// endpoint, but only with an https URL; the host the trust check names stays
// the setting's.

#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/net/KQURLSession.h"

class VXDevice;
class VXRegistryServer;
class VXSecureDevicePropertyStore;

inline constexpr const char* kVexlinDefaultHost = "activation.orvane.com";
inline constexpr const char* kVexlinPairingPath = "/deviceservices/activity/pairing";

class VXVexlinPairingReportData : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXVexlinPairingReportData, KQObject)

public:
    // Phone fields from a fresh local property monitor; watch fields from the
    // device (none without one).
    static std::shared_ptr<VXVexlinPairingReportData> initWithDeviceAndSecurePropertyStore(
        const std::shared_ptr<const VXDevice>& device, const std::shared_ptr<const VXSecureDevicePropertyStore>& store);
    // Never restored from an archive: always nullptr.
    static std::shared_ptr<VXVexlinPairingReportData> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // The fields that are set, under their property-list keys.
    KQDictionary xmlDictionary() const;

    std::optional<std::string> watchDUID, watchSerial, watchVersion, watchIMEI, watchMEID, watchIMEI2;
    std::optional<std::string> phoneDUID, phoneSerial, phoneIMEI, phoneMEID, phoneIMEI2, phoneVersion;

protected:
    VXVexlinPairingReportData() = default;
};

class VXVexlinPairingReportWrapper : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXVexlinPairingReportWrapper, KQObject)

public:
    // nullptr when the record cannot be serialised or signed.
    static std::shared_ptr<VXVexlinPairingReportWrapper> initWithVexlinPairingReportData(
        const std::shared_ptr<VXVexlinPairingReportData>& data);
    static std::shared_ptr<VXVexlinPairingReportWrapper> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    KQDictionary xmlDictionary() const;

    const std::optional<KQData>& pairingInfoXML() const { return pairingInfoXML_; }
    const std::optional<KQData>& phoneCertificate() const { return phoneCertificate_; }
    const std::optional<KQData>& phoneSignature() const { return phoneSignature_; }

protected:
    VXVexlinPairingReportWrapper() = default;

private:
    std::optional<KQData> certificateData();
    std::optional<KQData> signature(const std::shared_ptr<class KQIdentity>& identity) const;

    std::optional<KQData> pairingInfoXML_;
    std::optional<KQData> phoneCertificate_;
    std::optional<KQData> phoneSignature_;
    KQQueueRef queue_;
};

class VXVexlinPairingReporter : public KQObject, public KQURLSessionDelegate {
    KQ_CLASS(VXVexlinPairingReporter, KQObject)

public:
    static constexpr const char* kRequestType = "vexlinPairingReport";

    static std::shared_ptr<VXVexlinPairingReporter> init();

    // Builds and posts the report; returns at once.
    void submitPairingReportWithRegistryDeviceID(const std::shared_ptr<VXRegistryServer>& registry,
                                                 const std::optional<KQUUID>& deviceID);

    void URLSessionDidReceiveChallengeCompletionHandler(const std::shared_ptr<KQURLSession>& session,
                                                       const std::shared_ptr<KQURLAuthenticationChallenge>& challenge,
                                                       ChallengeCompletion completionHandler) override;

    // Both read once per process.
    static std::string submissionURL();
    static std::string activationHost();

    void _sendPairingActivityData(const KQData& body);

protected:
    VXVexlinPairingReporter();

private:
    KQQueueRef queue_;
    std::shared_ptr<VXRegistryServer> registry_;
    std::optional<KQUUID> deviceID_;
};
