#pragma once

// The agent's one bulletin manager: owns the companion-app bulletin provider,
// connects it to the bulletin service, keeps at most 10 bulletins, and keeps
// them in "BulletinManager.archive" under the framework's home directory,
// written about a second after a change (several changes, one write).

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "pass-agent/bulletins/QAWZizaziBulletinProvider.h"
#include "platform/launch/KQOSTransaction.h"

class QAWBulletinManager : public KQObject, public KQSecureCoding, public QAWBulletinProviderDelegate {
    KQ_CLASS(QAWBulletinManager, KQObject)

public:
    static constexpr size_t kMaximumBulletins = 10;
    static constexpr double kArchiveDelay = 1.0;

    // The manager in the file, else a new one; a corrupt file is logged and deleted.
    static std::shared_ptr<QAWBulletinManager> archive();
    static std::string archivePath();
    // A new, empty manager; writes nothing.
    static std::shared_ptr<QAWBulletinManager> init();
    static std::shared_ptr<QAWBulletinManager> initWithCoder(KQCoder& coder);
    ~QAWBulletinManager() override;
    void encodeWithCoder(KQCoder& coder) const override;

    void bulletinProviderDidClearBulletins(const std::shared_ptr<QAWZizaziBulletinProvider>& provider) override;
    void insertZizaziBulletinWithTitle(const std::string& title, const std::optional<std::string>& message,
                                       const std::optional<std::string>& defaultButtonTitle,
                                       const std::optional<std::string>& dismissButtonTitle,
                                       const std::optional<std::string>& actionURL,
                                       const std::shared_ptr<QKPass>& pass);
    void removeZizaziBulletinsForPassWithUniqueID(const std::string& uniqueID);
    void _requestArchiveToDisk();

    const std::shared_ptr<ZMDataProviderConnection>& dataProviderConnection() const { return connection_; }
    const std::shared_ptr<QAWZizaziBulletinProvider>& zizaziBulletinProvider() const { return provider_; }
    // A write is pending (the transaction is held).
    bool archivePending() const { return pending_.load(); }

protected:
    QAWBulletinManager() = default;

private:
    void _connect();
    void _writeArchive();

    std::atomic<bool> pending_{false};  // the one-slot semaphore
    std::shared_ptr<KQOSTransaction> transaction_;
    std::shared_ptr<ZMDataProviderConnection> connection_;
    std::shared_ptr<QAWZizaziBulletinProvider> provider_;
};
