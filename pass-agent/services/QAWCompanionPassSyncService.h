#pragma once

// The phone's side of the pass sync engine for a watch that keeps its passes
// by itself: payment passes come from the watch's companion payment-pass
// database, every other pass from the phone's pass library; the engine's
// adds, updates and removals land there, and pass settings go to the agent.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/passes/QAFPassSyncService.h"
#include "platform/notify/KQNotificationCenter.h"

class QAWCompanionPaymentPassDatabase;
class QAWCompanionPassSyncService;
class QKPassLibrary;

inline constexpr const char QAWCompanionPassSyncServiceTransactionName[] = "com.orvane.QAFCompanionAgent.passSync";

class QAWCompanionPassSyncServiceDelegate {
public:
    virtual ~QAWCompanionPassSyncServiceDelegate() = default;
    virtual void companionPassSyncServiceReceivedUpdatedSettingsForPassWithUniqueID(QAWCompanionPassSyncService& service,
                                                                                  int64_t settings,
                                                                                  const std::string& uniqueID) = 0;
};

class QAWCompanionPassSyncServiceDataSource {
public:
    virtual ~QAWCompanionPassSyncServiceDataSource() = default;
    virtual int64_t companionPassSyncServiceSettingsForPassWithUniqueID(QAWCompanionPassSyncService& service,
                                                                      const std::string& uniqueID) = 0;
};

class QAWCompanionPassSyncService : public QAFPassSyncService {
    KQ_CLASS(QAWCompanionPassSyncService, QAFPassSyncService)

public:
    static std::shared_ptr<QAWCompanionPassSyncService> initWithCompanionPaymentPassDatabase(
        std::shared_ptr<QAWCompanionPaymentPassDatabase> database);
    ~QAWCompanionPassSyncService() override;

    // The phone's pass library; the process's own unless one was set.
    QKPassLibrary& nonPaymentPassLibrary();
    void setNonPaymentPassLibrary(QKPassLibrary* library) { library_ = library; }

    std::shared_ptr<QAFPassSyncState> currentLibraryPassSyncStateWithReconciledState(
        const std::shared_ptr<QAFPassSyncState>& reconciledState) override;
    int64_t settingsForPassWithUniqueID(const std::string& uniqueID) override;
    void handleIncomingPassSettingsForPassWithUniqueID(int64_t settings, const std::string& uniqueID) override;
    void handleIncomingCatalog(const std::shared_ptr<QKCatalog>& catalog) override;
    std::shared_ptr<QKCatalog> catalogToSend() override;
    void passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(QAFPassSyncService& engine, const KQData& passData,
                                                                    const std::shared_ptr<QAFPassSyncStateItem>& item,
                                                                    Completion completion) override;
    void passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(QAFPassSyncService& engine, const KQData& passData,
                                                                       const std::shared_ptr<QAFPassSyncStateItem>& item,
                                                                       Completion completion) override;
    void passSyncEngineRequestsRemovePassWithUniqueIDCompletion(QAFPassSyncService& engine, const std::string& uniqueID,
                                                               Completion completion) override;
    std::optional<KQData> passSyncEngineDataForPassWithUniqueID(QAFPassSyncService& engine,
                                                               const std::string& uniqueID) override;

    std::shared_ptr<QKPass> _passWithUniqueID(const std::string& uniqueID);
    void _companionPaymentPassDatabaseChanged(const KQNotification& notification);
    void _savePassDataForSyncStateItemCompletion(const KQData& passData, const std::shared_ptr<QAFPassSyncStateItem>& item,
                                                 Completion completion);
    void _removePassWithUniqueIDCompletion(const std::string& uniqueID, Completion completion);

    std::shared_ptr<QAWCompanionPassSyncServiceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QAWCompanionPassSyncServiceDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<QAWCompanionPassSyncServiceDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<QAWCompanionPassSyncServiceDataSource> source) { dataSource_ = std::move(source); }
    const std::shared_ptr<QAWCompanionPaymentPassDatabase>& companionPaymentPassDatabase() const { return database_; }
    void setCompanionPaymentPassDatabase(std::shared_ptr<QAWCompanionPaymentPassDatabase> database);
    // No delegate and no data source any more.
    void detach();

protected:
    QAWCompanionPassSyncService() = default;

private:
    void observe();

    std::weak_ptr<QAWCompanionPassSyncServiceDelegate> delegate_;
    std::weak_ptr<QAWCompanionPassSyncServiceDataSource> dataSource_;
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database_;
    QKPassLibrary* library_ = nullptr;
    std::optional<KQObserverToken> observer_;
};
