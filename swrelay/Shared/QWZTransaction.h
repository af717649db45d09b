#pragma once
// The relay's keep-alive: a named OS transaction held while a request or an
// alert is in progress. Every instance lowers the shared count once and gives
// up its own transaction at invalidate, so the count never goes negative
// and no keep-alive outlives its wrapper.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/launch/KQOSTransaction.h"

inline constexpr const char* QWZTransactionNameScanning = "Scanning";
inline constexpr const char* QWZTransactionNamePreparing = "Preparing";
inline constexpr const char* QWZTransactionNameInstallationAdmissionControl = "InstallationAdmissionControl";
inline constexpr const char* QWZTransactionNameInstalling = "Installing";
inline constexpr const char* QWZTransactionNameFetchingDocumentation = "FetchingDocumentation";
inline constexpr const char* QWZTransactionNameRetrievingSsoToken = "RetrievingSsoToken";
inline constexpr const char* QWZTransactionNameCreatingUnlockStash = "CreatingUnlockStash";
inline constexpr const char* QWZTransactionNameDestroyingUnlockStash = "DestroyingUnlockStash";
inline constexpr const char* QWZTransactionNamePurgingUpdateAssets = "PurgingUpdateAssets";
inline constexpr const char* QWZTransactionNamePurgingZUD = "PurgingZUD";
inline constexpr const char* QWZTransactionNamePurgingZUDBrain = "PurgingZUDBrain";
inline constexpr const char* QWZTransactionNamePurgingDocumentation = "PurgingDocumentation";
inline constexpr const char* QWZTransactionNameShowingUserNotification = "ShowingUserNotification";
inline constexpr const char* QWZTransactionNameDiskSpace = "DiskSpace";
inline constexpr const char* QWZTransactionNameSetCacheable = "SetCacheable";

class QWZTransaction : public KQObject {
    KQ_CLASS(QWZTransaction, KQObject)

public:
    static std::shared_ptr<QWZTransaction> initWithName(const std::string& name);
    ~QWZTransaction() override;

    // Gives up the transaction; later calls do nothing.
    void invalidate();
    std::shared_ptr<KQOSTransaction> transaction() const;

    // Instances still holding their transaction, process-wide.
    static int32_t openCount();

private:
    QWZTransaction() = default;

    std::shared_ptr<KQOSTransaction> transaction_;  // guarded by the shared lock
};
