#include "swrelay/Daemon/QWZInternalSSO.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/security/KQInstallAuthorization.h"
#include "swrelay/Daemon/QWZLog.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

KQ_REGISTER_CLASS(QWZInternalSSO)

std::shared_ptr<QWZInternalSSO> QWZInternalSSO::init() {
    return std::shared_ptr<QWZInternalSSO>(new QWZInternalSSO());
}

void QWZInternalSSO::retrieveSSOToken(std::function<void(std::optional<KQData>, KQErrorRef)> completion) {
    KQQueue::global(KQQoS::Default)->async([completion] {
        KQData ticket;
        KQErrorRef error;
        const int32_t status = KQInstallAuthorization::createSSOServiceTicket(nullptr, &ticket, &error);
        if (status != 0) {
            KQLogError(QWZLog(), "failed to get SSO token: %d; error: %@", status, error);
            if (completion)
                completion(std::nullopt, QWZCreateError(QWZErrorDomain, QWZErrorSsoTokenUnavailable, error,
                                                        "Failed to get SSO token: %d; error: %@", status, error));
            return;
        }
        KQLogDefault(QWZLog(), "obtained SSO data (%zu bytes)", ticket.size());
        if (completion) completion(std::move(ticket), nullptr);
    });
}
