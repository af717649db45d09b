#pragma once

// The pass framework's pass-library service: the operations a phone process
// calls on a pass-library service (such as the watch's, at
// QKCompanionWatchPassLibraryConnServiceName), the calls it gets back, and
// the entitlement whitelist a service decides access by.
//
// The whitelist is read from the connection's kernel-attested peer identity
// only. Its entitlement keys are ours:
//   QKEntitlementPassesAllAccess, QKEntitlementPaymentAllAccess,
//   QKEntitlementAddPassesSilently: a true number (a boolean true counts);
//   QKEntitlementPassTypeIdentifiers, QKEntitlementTeamIdentifiers: arrays of strings;
//   "application-identifier": a string.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/ipc/KQPeerIdentity.h"

class KQQIPCInterface;
class QKCatalog;
class QKContent;
class QKImageSet;
class QKPass;
class QKPaymentPass;

inline constexpr const char QKEntitlementPassesAllAccess[] = "com.orvane.passes.all-access";
inline constexpr const char QKEntitlementPaymentAllAccess[] = "com.orvane.passes.payment-all-access";
inline constexpr const char QKEntitlementAddPassesSilently[] = "com.orvane.passes.add-silently";
inline constexpr const char QKEntitlementPassTypeIdentifiers[] = "com.orvane.passes.card-kind-identifiers";
inline constexpr const char QKEntitlementTeamIdentifiers[] = "com.orvane.passes.maker-identifiers";
inline constexpr const char QKEntitlementApplicationIdentifier[] = "application-identifier";

// Seconds after which the watch's relevant-pass list counts as outdated (ours).
inline constexpr double QAFMaximumRelevancyResultsAge = 900.0;

struct QKEntitlementWhitelist {
    bool passesAllAccess = false;
    bool paymentAllAccess = false;
    bool passesAddSilently = false;
    std::set<std::string> passTypeIDs;
    std::set<std::string> teamIDs;
    std::optional<std::string> applicationID;

    static QKEntitlementWhitelist initWithPeerIdentity(const KQPeerIdentity& identity);
};

// What a pass-library service serves. Every handler is called once (when
// given); "none" is nullptr or nullopt.
class QKPassLibraryServiceProtocol {
public:
    using Passes = std::vector<std::shared_ptr<QKPass>>;
    virtual ~QKPassLibraryServiceProtocol() = default;
    virtual void serviceResumed() = 0;
    virtual void serviceSuspended() = 0;
    virtual void replacePassWithPassDataHandler(KQData data, std::function<void(bool)> handler) = 0;
    // `data`: an array of pass archive data items.
    virtual void addPassesWithDataHandler(KQArray data, std::function<void(uint64_t status)> handler) = 0;
    virtual void removePassWithUniqueIDDiagnosticReasonHandler(std::string uniqueID, std::string reason,
                                                               std::function<void()> handler) = 0;
    virtual void removePassesWithUniqueIDsDiagnosticReasonHandler(KQArray uniqueIDs, std::string reason,
                                                                  std::function<void()> handler) = 0;
    virtual void getPassesWithHandler(std::function<void(Passes)> handler) = 0;
    virtual void getPassesOfTypeHandler(uint64_t type, std::function<void(std::optional<Passes>)> handler) = 0;
    virtual void getPassesAndCatalogOfPassTypesLimitResultsWithHandler(
        uint64_t mask, bool limitResults, std::function<void(Passes, std::shared_ptr<QKCatalog>)> handler) = 0;
    virtual void peerPaymentPassUniqueIDWithHandler(std::function<void(std::optional<std::string>)> handler) = 0;
    virtual void canAddFelicaPassWithHandler(std::function<void(bool)> handler) = 0;
    virtual void getManifestHashAndSettingsForPassTypeIDSerialNumberHandler(
        std::string passTypeIdentifier, std::string serialNumber,
        std::function<void(std::optional<KQData> manifestHash, uint64_t settings)> handler) = 0;
    virtual void getPassWithPassTypeIDSerialNumberHandler(std::string passTypeIdentifier, std::string serialNumber,
                                                          std::function<void(std::shared_ptr<QKPass>)> handler) = 0;
    virtual void getPassWithUniqueIDHandler(std::string uniqueID, std::function<void(std::shared_ptr<QKPass>)> handler) = 0;
    virtual void getContentForUniqueIDHandler(std::string uniqueID, std::function<void(std::shared_ptr<QKContent>)> handler) = 0;
    // The display profile is not read.
    virtual void getImageSetForUniqueIDOfTypeDisplayProfileHandler(std::string uniqueID, int64_t type,
                                                                   KQDictionary displayProfile,
                                                                   std::function<void(std::shared_ptr<QKImageSet>)> handler) = 0;
    virtual void getDataForBundleResourceNamedWithExtensionObjectUniqueIdentifierHandler(
        std::string name, std::string extension, std::string uniqueID, std::function<void(std::optional<KQData>)> handler) = 0;
    virtual void isPaymentPassActivationAvailableWithHandler(std::function<void(bool)> handler) = 0;
    virtual void submitVerificationCodeVerificationDataForPassWithUniqueIDHandler(
        std::string code, KQData verificationData, std::string uniqueID, std::function<void(bool, KQErrorRef)> handler) = 0;
    virtual void hasPassesOfTypeHandler(uint64_t type, std::function<void(bool)> handler) = 0;
    virtual void canAddPassesOfTypeHandler(uint64_t type, std::function<void(bool)> handler) = 0;
    virtual void countPassesOfTypeHandler(uint64_t type, std::function<void(uint64_t)> handler) = 0;
    virtual void defaultPaymentPassWithHandler(std::function<void(std::shared_ptr<QKPaymentPass>)> handler) = 0;
    virtual void expressFelicaTransitPassWithHandler(std::function<void(std::shared_ptr<QKPaymentPass>)> handler) = 0;
    virtual void passWithDPANIdentifierHandler(std::string identifier,
                                               std::function<void(std::shared_ptr<QKPaymentPass>)> handler) = 0;
    virtual void passWithFPANIdentifierHandler(std::string identifier,
                                               std::function<void(std::shared_ptr<QKPaymentPass>)> handler) = 0;
    virtual void migrateDataWithHandler(std::function<void(bool)> handler) = 0;
    virtual void sortedTransitPassesForAppletDataFormatHandler(std::string format, std::function<void(KQArray)> handler) = 0;
    virtual void supportedTransitPartnersForDigitalIssuance(std::function<void(KQArray)> handler) = 0;
};

// What a pass-library service tells its client.
class QKPassLibraryClientProtocol {
public:
    virtual ~QKPassLibraryClientProtocol() = default;
    virtual void passAdded(std::shared_ptr<QKPass> pass) = 0;
    virtual void passUpdated(std::shared_ptr<QKPass> pass) = 0;
    virtual void passRemoved(std::shared_ptr<QKPass> pass) = 0;
};

// The service's interface and the client's (QKPassLibraryInterface).
std::shared_ptr<KQQIPCInterface> QKPassLibraryServiceInterface();
std::shared_ptr<KQQIPCInterface> QKPassLibraryInterface();
