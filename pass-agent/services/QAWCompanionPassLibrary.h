#pragma once

// The watch's pass-library service: one library object per client
// connection, answering the pass framework's pass-library operations from the
// watch's companion payment-pass database. What a client sees is decided per
// pass by the filter built from the connection's entitlements; only an
// all-access client adds or removes passes.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pass-agent/services/QAWCompanionPassLibraryDelegates.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QKPassLibraryService.h"
#include "platform/notify/KQNotificationCenter.h"

class KQQIPCConnection;
class QAWCompanionPaymentPassDatabase;

inline constexpr const char QAWPassLibraryQueueLabel[] = "com.orvane.VeskaCardvane.QAWPassLibrary";
// The synced defaults key of the watch's express transit card.
inline constexpr const char QAFExpressFelicaTransitPaymentPassUniqueIDDefault[] =
    "QAFExpressFelicaTransitPaymentPassUniqueIDDefault";
// The registry capability of a watch that takes express transit cards.
inline constexpr const char QAWExpressFelicaTransitCapability[] = "6C4614A2-1ECC-4405-9FEE-B5F0A5666961";

class QAFPassLibraryFilter {
public:
    static std::shared_ptr<QAFPassLibraryFilter> initWithConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    explicit QAFPassLibraryFilter(QKEntitlementWhitelist whitelist) : whitelist_(std::move(whitelist)) {}

    bool allowAccessToPass(const std::shared_ptr<KQObject>& object) const { return _entitledForObject(object); }
    std::shared_ptr<QKPass> filterPassIfNeeded(const std::shared_ptr<QKPass>& pass) const;
    bool allowsSilentAdd() const { return whitelist_.passesAddSilently; }
    std::vector<std::shared_ptr<QKPass>> entitlementFilteredPasses(const std::vector<std::shared_ptr<QKPass>>& passes) const;
    const QKEntitlementWhitelist& whitelist() const { return whitelist_; }

    bool _entitledForObject(const std::shared_ptr<KQObject>& object) const;
    bool _entitledForPassTypeIDTeamIDAssociatedPassTypeIdentifiers(const std::string& passTypeIdentifier,
                                                                   const std::string& teamID,
                                                                   const std::set<std::string>& associated) const;

private:
    QKEntitlementWhitelist whitelist_;
};

// The general part of a client's library: its connection (not owned: the
// connection owns the library), filter, identity, active flag and broadcasts.
class QAWPassLibrary : public KQObject {
    KQ_CLASS(QAWPassLibrary, KQObject)

public:
    virtual void serviceResumed();
    virtual void serviceSuspended();
    void broadcastPassAdded(const std::shared_ptr<QKPass>& pass);
    void broadcastPassUpdated(const std::shared_ptr<QKPass>& pass);
    void broadcastPassRemoved(const std::shared_ptr<QKPass>& pass);

    bool serviceActive() const { return serviceActive_; }
    int32_t remoteProcessIdentifier() const { return remoteProcessIdentifier_; }
    std::shared_ptr<KQQIPCConnection> connection() const { return connection_.lock(); }
    const std::shared_ptr<QAFPassLibraryFilter>& filter() const { return filter_; }
    const std::optional<std::string>& remoteProcessApplicationIdentifier() const { return applicationIdentifier_; }
    std::shared_ptr<QAWPassLibraryDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QAWPassLibraryDelegate> delegate) { delegate_ = std::move(delegate); }
    const KQQueueRef& queue() const { return queue_; }

protected:
    QAWPassLibrary() = default;
    void initWithConnection(const std::shared_ptr<KQQIPCConnection>& connection);

private:
    enum class Change { Added, Updated, Removed };
    void broadcast(Change change, const std::shared_ptr<QKPass>& pass);

    std::atomic<bool> serviceActive_{false};
    int32_t remoteProcessIdentifier_ = 0;
    std::weak_ptr<KQQIPCConnection> connection_;
    std::shared_ptr<QAFPassLibraryFilter> filter_;
    std::optional<std::string> applicationIdentifier_;
    std::weak_ptr<QAWPassLibraryDelegate> delegate_;
    KQQueueRef queue_;
};

class QAWCompanionPassLibrary : public QAWPassLibrary, public QKPassLibraryServiceProtocol {
    KQ_CLASS(QAWCompanionPassLibrary, QAWPassLibrary)

public:
    // The caller then sets the delegate, exports the object on the connection and resumes it.
    static std::shared_ptr<QAWCompanionPassLibrary> initWithConnectionCompanionPaymentPassDatabaseDataSource(
        const std::shared_ptr<KQQIPCConnection>& connection, std::shared_ptr<QAWCompanionPaymentPassDatabase> database,
        std::weak_ptr<QAWCompanionPassLibraryDataSource> dataSource);
    ~QAWCompanionPassLibrary() override;

    // Only logged: the companion library's broadcasts never pause.
    void serviceResumed() override;
    void serviceSuspended() override;
    void replacePassWithPassDataHandler(KQData data, std::function<void(bool)> handler) override;
    void addPassesWithDataHandler(KQArray data, std::function<void(uint64_t)> handler) override;
    void removePassWithUniqueIDDiagnosticReasonHandler(std::string uniqueID, std::string reason,
                                                       std::function<void()> handler) override;
    void removePassesWithUniqueIDsDiagnosticReasonHandler(KQArray uniqueIDs, std::string reason,
                                                          std::function<void()> handler) override;
    void getPassesWithHandler(std::function<void(Passes)> handler) override;
    void getPassesOfTypeHandler(uint64_t type, std::function<void(std::optional<Passes>)> handler) override;
    void getPassesAndCatalogOfPassTypesLimitResultsWithHandler(
        uint64_t mask, bool limitResults, std::function<void(Passes, std::shared_ptr<QKCatalog>)> handler) override;
    void peerPaymentPassUniqueIDWithHandler(std::function<void(std::optional<std::string>)> handler) override;
    void canAddFelicaPassWithHandler(std::function<void(bool)> handler) override;
    void getManifestHashAndSettingsForPassTypeIDSerialNumberHandler(
        std::string passTypeIdentifier, std::string serialNumber,
        std::function<void(std::optional<KQData>, uint64_t)> handler) override;
    void getPassWithPassTypeIDSerialNumberHandler(std::string passTypeIdentifier, std::string serialNumber,
                                                  std::function<void(std::shared_ptr<QKPass>)> handler) override;
    void getPassWithUniqueIDHandler(std::string uniqueID, std::function<void(std::shared_ptr<QKPass>)> handler) override;
    void getContentForUniqueIDHandler(std::string uniqueID, std::function<void(std::shared_ptr<QKContent>)> handler) override;
    void getImageSetForUniqueIDOfTypeDisplayProfileHandler(std::string uniqueID, int64_t type, KQDictionary displayProfile,
                                                           std::function<void(std::shared_ptr<QKImageSet>)> handler) override;
    void getDataForBundleResourceNamedWithExtensionObjectUniqueIdentifierHandler(
        std::string name, std::string extension, std::string uniqueID,
        std::function<void(std::optional<KQData>)> handler) override;
    void isPaymentPassActivationAvailableWithHandler(std::function<void(bool)> handler) override;
    void submitVerificationCodeVerificationDataForPassWithUniqueIDHandler(
        std::string code, KQData verificationData, std::string uniqueID,
        std::function<void(bool, KQErrorRef)> handler) override;
    void hasPassesOfTypeHandler(uint64_t type, std::function<void(bool)> handler) override;
    void canAddPassesOfTypeHandler(uint64_t type, std::function<void(bool)> handler) override;
    void countPassesOfTypeHandler(uint64_t type, std::function<void(uint64_t)> handler) override;
    void defaultPaymentPassWithHandler(std::function<void(std::shared_ptr<QKPaymentPass>)> handler) override;
    void expressFelicaTransitPassWithHandler(std::function<void(std::shared_ptr<QKPaymentPass>)> handler) override;
    void passWithDPANIdentifierHandler(std::string identifier,
                                       std::function<void(std::shared_ptr<QKPaymentPass>)> handler) override;
    void passWithFPANIdentifierHandler(std::string identifier,
                                       std::function<void(std::shared_ptr<QKPaymentPass>)> handler) override;
    void migrateDataWithHandler(std::function<void(bool)> handler) override;
    void sortedTransitPassesForAppletDataFormatHandler(std::string format, std::function<void(KQArray)> handler) override;
    void supportedTransitPartnersForDigitalIssuance(std::function<void(KQArray)> handler) override;

    static std::string _deviceName();
    std::shared_ptr<QKPass> _filteredAndConfiguredPassForPaymentPassDeviceName(const std::shared_ptr<QKPaymentPass>& pass,
                                                                               const std::string& deviceName);
    void _handleCompanionPassDatabaseNotification(const KQNotification& notification);

    const std::shared_ptr<QAWCompanionPaymentPassDatabase>& companionPaymentPassDatabase() const { return database_; }
    std::shared_ptr<QAWCompanionPassLibraryDataSource> dataSource() const { return dataSource_.lock(); }

protected:
    QAWCompanionPassLibrary() = default;

private:
    Passes passes();
    std::shared_ptr<QKPass> passWithUniqueID(const std::string& uniqueID);
    std::shared_ptr<QKPass> visiblePassWithPassTypeIDSerialNumber(const std::string& passTypeIdentifier,
                                                                  const std::string& serialNumber);
    std::shared_ptr<QKPaymentPass> paymentPassForSyncedDefault(const char* key);

    std::shared_ptr<QAWCompanionPaymentPassDatabase> database_;
    std::weak_ptr<QAWCompanionPassLibraryDataSource> dataSource_;
    std::vector<KQObserverToken> observers_;
};
