/*
 * Checks a peer's entitlement and keeps the transactions of waiting requests balanced: wrap opens
 * one per request, and running the block or dropAll closes it.
 */
#include "faces/services/QELDServiceSupport.h"

#include "faces/store/QELDActivityTracker.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/faces/QELDefines.h"

bool QELDPeerIsEntitled(const KQQIPCConnection& connection, const std::string& entitlement, const char* service) {
    if (!entitlement.empty() && connection.peerIdentity().hasBooleanEntitlement(entitlement)) return true;
    KQCallerLogError(QELLoggingObjectForDomain(8), "refusing %s client %@: missing entitlement %@", service,
                     connection.peerIdentity().description(), entitlement);
    return false;
}

std::function<void()> QELDWaitingRequests::wrap(std::function<void()> request) const {
    QELDBeginTransaction(transaction_);
    return [request = std::move(request), transaction = transaction_] {
        request();
        QELDEndTransaction(transaction);
    };
}

void QELDWaitingRequests::runAll() {
    // The list is moved out before the first request runs, so one held meanwhile goes into the
    // emptied waiting_ and not into the vector being walked.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& request : waiting) request();
}

void QELDWaitingRequests::dropAll() {
    for (size_t i = 0; i < waiting_.size(); ++i) QELDEndTransaction(transaction_);
    waiting_.clear();
}
