#include "registry/store/VXVexlinPairingReport.h"

#include <exception>
#include <new>

#include "platform/core/KQException.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQSystemVersion.h"
#include "platform/dispatch/KQClock.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXErrorAdditions.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/kits/registry/VXSHA256.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCertificate.h"
#include "platform/security/KQTrust.h"
#include "platform/security/OPVConnection.h"
#include "registry/store/OWDVeskaRegistryRequestReport.h"
#include "registry/store/VXExceptionDescription.h"
#include "registry/store/VXLocalPropertyMonitor.h"

KQ_REGISTER_SECURE_CODING(VXVexlinPairingReportData)
KQ_REGISTER_SECURE_CODING(VXVexlinPairingReportWrapper)

namespace kq::detail {
namespace {

constexpr const char* kDomain = "com.orvane.VeskaRegistry";
constexpr const char* kUnknown = "Unknown";

constexpr const char* kWatchDUIDKey = "UniqueDeviceID";
constexpr const char* kWatchSerialKey = "SerialNumber";
constexpr const char* kWatchVersionKey = "SystemVersion";
constexpr const char* kWatchIMEIKey = "InternationalMobileEquipmentIdentity";
constexpr const char* kWatchMEIDKey = "MobileEquipmentIdentifier";
constexpr const char* kWatchIMEI2Key = "InternationalMobileEquipmentIdentity2";
constexpr const char* kPhoneDUIDKey = "CompanionUniqueDeviceID";
constexpr const char* kPhoneSerialKey = "CompanionSerialNumber";
constexpr const char* kPhoneIMEIKey = "CompanionInternationalMobileEquipmentIdentity";
constexpr const char* kPhoneMEIDKey = "CompanionMobileEquipmentIdentifier";
constexpr const char* kPhoneIMEI2Key = "CompanionInternationalMobileEquipmentIdentity2";
constexpr const char* kPhoneVersionKey = "CompanionSystemVersion";

constexpr const char* kPairingInfoXMLKey = "PairingInfoXML";
constexpr const char* kCertificateKey = "CompanionDeviceCertificate";
constexpr const char* kSignatureKey = "CompanionDeviceSignature";

// The phone's device certificate, fetched once per process.
struct CertificateCache {
    std::shared_ptr<KQCertificate> certificate;
};

struct Endpoint {
    std::string host;
    std::string url;
};

Endpoint endpoint() {
    return *KQShared<Endpoint>::get([] {
        auto preferences = KQPreferences::sharedInstance();
        auto endpoint = std::make_shared<Endpoint>();
        auto host = preferences->stringForKey(kDomain, "vexlinHost");
        endpoint->host = host && !host->empty() ? *host : kVexlinDefaultHost;
        endpoint->url = "https://" + endpoint->host + kVexlinPairingPath;
        auto override = preferences->stringForKey(kDomain, "vexlinURL");
        if (override && !override->empty()) {
            auto url = KQURL::URLWithString(*override);
            // The report carries device identities: it never leaves in the clear.
            if (url && url->scheme() == "https" && !url->host().empty()) {
                endpoint->url = *override;
            } else {
                KQLogError(vx_daemon_log(), "Ignoring vexlinURL %{public}@: only an https URL is accepted", *override);
            }
        }
        return endpoint;
    });
}

std::optional<std::string> stringOrNone(const KQValue& value) {
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}

// A secure-property ID replaced by what the store holds for it.
KQValue resolved(const KQValue& value, const std::shared_ptr<const VXSecureDevicePropertyStore>& store) {
    auto propertyID = value.objectAs<VXSecureDevicePropertyID>();
    if (!propertyID) return value;
    return store ? store->securePropertyForID(*propertyID) : KQValue();
}

std::optional<std::string> withoutUnknown(std::optional<std::string> value) {
    if (value && *value == kUnknown) return std::nullopt;
    return value;
}

// XML property-list data of the dictionary; an exception is logged and gives none.
std::optional<KQData> xmlData(const std::function<KQDictionary()>& dictionary) {
    try {
        return KQPlist::dataFromValue(dictionary(), KQPlistFormat::XML);
    } catch (...) {
        KQLogError(vx_daemon_log(), "%@", VXExceptionDescription(std::current_exception()));
        return std::nullopt;
    }
}

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

// ---- data record

std::shared_ptr<VXVexlinPairingReportData> VXVexlinPairingReportData::initWithDeviceAndSecurePropertyStore(
    const std::shared_ptr<const VXDevice>& device, const std::shared_ptr<const VXSecureDevicePropertyStore>& store) {
    std::shared_ptr<VXVexlinPairingReportData> record(new VXVexlinPairingReportData());
    KQDictionary phone = VXLocalPropertyMonitor::init()->properties();
    record->phoneDUID = stringOrNone(phone.get(VXDevicePropertyDUID));
    record->phoneSerial = stringOrNone(phone.get(VXDevicePropertySerialNumber));
    record->phoneIMEI = stringOrNone(phone.get(VXDevicePropertyIMEI));
    record->phoneMEID = stringOrNone(phone.get(VXDevicePropertyMEID));
    record->phoneIMEI2 = stringOrNone(phone.get(VXDevicePropertyIMEI2));
    std::string version = KQSystemVersion::productVersion();
    if (!version.empty()) record->phoneVersion = version;
    if (!device) return record;
    auto property = [&](const char* key) { return stringOrNone(resolved(device->valueForProperty(key), store)); };
    record->watchDUID = property(VXDevicePropertyDUID);
    record->watchSerial = property(VXDevicePropertySerialNumber);
    record->watchIMEI = withoutUnknown(property(VXDevicePropertyIMEI));
    record->watchMEID = withoutUnknown(property(VXDevicePropertyMEID));
    record->watchIMEI2 = withoutUnknown(property(VXDevicePropertyIMEI2));
    record->watchVersion = stringOrNone(device->valueForProperty(VXDevicePropertySystemVersion));
    return record;
}

std::shared_ptr<VXVexlinPairingReportData> VXVexlinPairingReportData::initWithCoder(KQCoder&) { return nullptr; }

KQDictionary VXVexlinPairingReportData::xmlDictionary() const {
    KQDictionary dictionary;
    auto put = [&](const char* key, const std::optional<std::string>& value) {
        if (value) dictionary.set(key, *value);
    };
    put(kWatchDUIDKey, watchDUID);
    put(kWatchSerialKey, watchSerial);
    put(kWatchVersionKey, watchVersion);
    put(kWatchIMEIKey, watchIMEI);
    put(kWatchMEIDKey, watchMEID);
    put(kWatchIMEI2Key, watchIMEI2);
    put(kPhoneDUIDKey, phoneDUID);
    put(kPhoneSerialKey, phoneSerial);
    put(kPhoneIMEIKey, phoneIMEI);
    put(kPhoneMEIDKey, phoneMEID);
    put(kPhoneIMEI2Key, phoneIMEI2);
    put(kPhoneVersionKey, phoneVersion);
    return dictionary;
}

void VXVexlinPairingReportData::encodeWithCoder(KQCoder& coder) const {
    for (const auto& [key, value] : xmlDictionary()) coder.encodeObjectForKey(value, key.stringValue());
}

// ---- envelope

std::shared_ptr<VXVexlinPairingReportWrapper> VXVexlinPairingReportWrapper::initWithVexlinPairingReportData(
    const std::shared_ptr<VXVexlinPairingReportData>& data) {
    if (!data) return nullptr;
    std::shared_ptr<VXVexlinPairingReportWrapper> wrapper(new VXVexlinPairingReportWrapper());
    wrapper->pairingInfoXML_ = xmlData([&] { return data->xmlDictionary(); });
    if (!wrapper->pairingInfoXML_) {
        KQLogError(vx_daemon_log(), "Could not serialize Vexlin pairing report");
        return nullptr;
    }
    wrapper->queue_ = KQQueue::serial("com.orvane.VeskaRegistry.VexlinPairingReportData", KQQueueAttributes::autoreleasing());
    wrapper->phoneCertificate_ = wrapper->certificateData();
    auto identity = OPVConnection::copyIdentity();
    if (!identity) KQLogError(vx_daemon_log(), "Could not retrieve device identity");
    wrapper->phoneSignature_ = wrapper->signature(identity);
    identity.reset();
    if (!wrapper->phoneCertificate_ || !wrapper->phoneSignature_) {
        KQLogError(vx_daemon_log(), "Vexlin pairing report is not properly signed- failing to init");
        return nullptr;
    }
    return wrapper;
}

std::shared_ptr<VXVexlinPairingReportWrapper> VXVexlinPairingReportWrapper::initWithCoder(KQCoder&) { return nullptr; }

void VXVexlinPairingReportWrapper::encodeWithCoder(KQCoder& coder) const {
    for (const auto& [key, value] : xmlDictionary()) coder.encodeObjectForKey(value, key.stringValue());
}

KQDictionary VXVexlinPairingReportWrapper::xmlDictionary() const {
    KQDictionary dictionary;
    if (pairingInfoXML_) dictionary.set(kPairingInfoXMLKey, *pairingInfoXML_);
    if (phoneCertificate_) dictionary.set(kCertificateKey, *phoneCertificate_);
    if (phoneSignature_) dictionary.set(kSignatureKey, *phoneSignature_);
    return dictionary;
}

std::optional<KQData> VXVexlinPairingReportWrapper::certificateData() {
    std::shared_ptr<KQCertificate> certificate;
    queue_->sync([&] {
        auto cache = KQShared<CertificateCache>::get([] { return std::make_shared<CertificateCache>(); });
        if (!cache->certificate) {
            if (auto identity = OPVConnection::copyIdentity()) cache->certificate = identity->copyCertificate();
            if (!cache->certificate) KQLogError(vx_daemon_log(), "Could not retrieve device certificate");
        }
        certificate = cache->certificate;
    });
    if (!certificate) {
        KQLogError(vx_daemon_log(), "Can't create device certificate data");
        return std::nullopt;
    }
    const KQData& der = certificate->copyData();
    if (der.empty()) {
        KQLogError(vx_daemon_log(), "Could not retrieve device certificate data");
        return std::nullopt;
    }
    return der;
}

std::optional<KQData> VXVexlinPairingReportWrapper::signature(const std::shared_ptr<KQIdentity>& identity) const {
    if (!identity || !pairingInfoXML_) return std::nullopt;
    KQData digest = VXSHA256(*pairingInfoXML_);
    auto key = identity->copyPrivateKey();
    if (!key) {
        KQLogError(vx_daemon_log(), "Could not copy private key");
        return std::nullopt;
    }
    size_t length = key->blockSize();
    if (length == 0) {
        KQLogError(vx_daemon_log(), "Could not get signature length");
        return std::nullopt;
    }
    KQData signature;
    try {
        signature.resize(length);
    } catch (const std::bad_alloc&) {
        KQLogError(vx_daemon_log(), "Could not allocate signature storage");
        return std::nullopt;
    }
    if (!key->rawSign(KQPadding::PKCS1SHA256, digest, signature.data(), &length)) {
        KQLogError(vx_daemon_log(), "Could not sign message hash");
        return std::nullopt;
    }
    signature.resize(length);
    return signature;
}

// ---- reporter

VXVexlinPairingReporter::VXVexlinPairingReporter()
    : queue_(KQQueue::serial("com.orvane.VeskaRegistry.vexlinPairingReporter", KQQueueAttributes::autoreleasing())) {}

std::shared_ptr<VXVexlinPairingReporter> VXVexlinPairingReporter::init() {
    return std::shared_ptr<VXVexlinPairingReporter>(new VXVexlinPairingReporter());
}

std::string VXVexlinPairingReporter::submissionURL() { return endpoint().url; }

std::string VXVexlinPairingReporter::activationHost() { return endpoint().host; }

void VXVexlinPairingReporter::submitPairingReportWithRegistryDeviceID(const std::shared_ptr<VXRegistryServer>& registry,
                                                                      const std::optional<KQUUID>& deviceID) {
    if (!deviceID) {
        KQLogError(vx_daemon_log(), "Pairing reporter asked to submit with a nil device");
        return;
    }
    if (!registry) return;
    std::optional<KQData> body;
    registry->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                            const VXRegistryServer::SecureStore& secureProperties) {
        auto device = collection ? collection->objectForKeyedSubscript(*deviceID) : nullptr;
        auto data = VXVexlinPairingReportData::initWithDeviceAndSecurePropertyStore(device, secureProperties);
        if (!data) {
            KQLogError(vx_daemon_log(), "Failed to create Vexlin pairing report data");
            return;
        }
        KQLogError(vx_daemon_log(), "Created Vexlin pairing report data");
        auto wrapper = VXVexlinPairingReportWrapper::initWithVexlinPairingReportData(data);
        if (!wrapper) {
            KQLogError(vx_daemon_log(), "Failed to create Vexlin pairing report");
            return;
        }
        KQLogError(vx_daemon_log(), "Created Vexlin pairing report wrapper");
        registry_ = registry;
        deviceID_ = deviceID;
        body = xmlData([&] { return wrapper->xmlDictionary(); });
        if (!body) KQLogError(vx_daemon_log(), "Could not archive Vexlin pairing report");
    });
    if (!body) return;
    KQLogDefault(vx_daemon_log(), "Sending Vexlin pairing report");
    _sendPairingActivityData(*body);
}

void VXVexlinPairingReporter::_sendPairingActivityData(const KQData& body) {
    auto configuration = KQURLSessionConfiguration::ephemeralSessionConfiguration();
    configuration.setHTTPCookieAcceptPolicy(KQHTTPCookieAcceptPolicy::Never);
    configuration.setHTTPCookieStorage(false);
    auto self = std::static_pointer_cast<VXVexlinPairingReporter>(shared_from_this());
    auto session = KQURLSession::sessionWithConfigurationDelegateDelegateQueue(
        configuration, self, KQQueue::serial("com.orvane.VeskaRegistry.VexlinPairingReporter"));
    KQURLRequest request{submissionURL(), "POST", {}};
    const double start = KQClock::now(KQClockKind::Uptime);
    // The completion keeps the reporter alive until the answer is handled.
    auto task = session->uploadTaskWithRequestFromDataCompletionHandler(
        request, body,
        [self, session, start](const KQData&, const std::shared_ptr<KQURLResponse>& response, const KQErrorRef& error) {
            if (error) {
                KQLogError(vx_daemon_log(), "Could not send Vexlin pairing report error %{public}@", vx_safeDescription(error));
                session->invalidateAndCancel();
                return;
            }
            auto http = std::dynamic_pointer_cast<KQHTTPURLResponse>(response);
            const int64_t status = http ? http->statusCode() : 0;
            const double elapsed = KQClock::now(KQClockKind::Uptime) - start;
            self->registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection, const auto&) {
                auto device = collection ? collection->objectForKeyedSubscript(*self->deviceID_) : nullptr;
                if (device) {
                    OWDVeskaRegistryRequestReport::submitWithDeviceRequestTypeDurationAndResponseCode(
                        device, kRequestType, elapsed, uint32_t(status));
                    KQLogDefault(vx_daemon_log(), "Vexlin pairing report successfully sent with response code %ld", long(status));
                } else {
                    KQLogError(vx_daemon_log(), "Vexlin pairing report failed because the device disappeared");
                }
            });
            session->invalidateAndCancel();
        });
    task->resume();
}

void VXVexlinPairingReporter::URLSessionDidReceiveChallengeCompletionHandler(
    const std::shared_ptr<KQURLSession>&, const std::shared_ptr<KQURLAuthenticationChallenge>& challenge,
    ChallengeCompletion completionHandler) {
    const KQURLProtectionSpace space = challenge ? challenge->protectionSpace() : KQURLProtectionSpace{};
    auto accept = [completionHandler] {
        KQLogDefault(vx_daemon_log(), "Accepting server connection");
        completionHandler(KQURLSessionAuthChallengeDisposition::UseCredential, nullptr);
    };
    auto refuse = [completionHandler, host = space.host] {
        KQLogError(vx_daemon_log(), "Refusing suspicious server connection to %{public}@", host);
        completionHandler(KQURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    };
    KQLogDefault(vx_daemon_log(), "Starting server validation");
    if (space.authenticationMethod != KQURLAuthenticationMethodServerTrust) {
        KQLogError(vx_daemon_log(), "Authentication method is not server trust, it is %{public}@", space.authenticationMethod);
        return refuse();
    }
    auto trust = space.serverTrust;
    if (!trust) {
        KQLogError(vx_daemon_log(), "Missing server trust");
        return refuse();
    }
    trust->setNetworkFetchAllowed(true);
    // The activation host, whatever "vexlinURL" says.
    auto policy = KQPolicy::createSSL(true, activationHost());
    if (!policy) {
        KQLogError(vx_daemon_log(), "Failed to create hostname policy");
        return refuse();
    }
    trust->setPolicies(policy);
    trust->evaluateAsync(queue_, [accept, refuse](const std::shared_ptr<KQTrust>& evaluated, KQTrustResultType result) {
        if (result != KQTrustResultType::Unspecified) {
            KQLogError(vx_daemon_log(), "SSL validation failed, trust result was %ld", long(result));
            return refuse();
        }
        auto details = evaluated->copyResult();
        if (!details) {
            KQLogError(vx_daemon_log(), "No trust result information found");
            return refuse();
        }
        KQLogDefault(vx_daemon_log(), "Trust result information: %@", *details);
        if (details->get(kKCTrustExtendedValidation).boolValue()) {
            KQLogDefault(vx_daemon_log(), "Extended Validation certificate confirmed");
            return accept();
        }
        KQLogError(vx_daemon_log(), "Not an Extended Validation certificate");
        refuse();
    });
}
