/*
 * Talks to the update relay over a peer connection: requests go out as typed dictionaries, and
 * incoming events are decoded and passed to the delegate. Most requests are sent without waiting
 * for a reply, their outcome arriving later through handleRelayMessage; the state query and the
 * install request type instead answer through a completion. Events and replies share one serial
 * queue, while the delegate pointer has its own mutex because it can be set from other threads.
 * Models travel as archived data inside the messages.
 */
#include "platform/kits/softwareupdate/QWZManager.h"

#include "platform/kits/softwareupdate/QWZUtilities.h"

namespace {

KQErrorRef errorIn(const KQQIPCDictionary& message) {
    return QWZUnarchivedObjectForKey<KQError>(message.values(), QWZErrorKey);
}
QWZDescriptorRef descriptorIn(const KQQIPCDictionary& message) {
    return QWZUnarchivedObjectForKey<QWZDescriptor>(message.values(), QWZDescriptorKey);
}
void setDescriptor(KQQIPCDictionary& message, const QWZDescriptorRef& descriptor) {
    // Without a descriptor the key is not set at all, as in the scan and registration requests.
    if (descriptor) message.set(QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor)));
}
// Meant for events that are not messages: it passes on the connection's own error, or makes a
// send-failed error when the event carries none, so completions have something to report.
KQErrorRef linkError(const KQQIPCPeerEvent& event) {
    if (event.error) return event.error;
    return QWZCreateError(QWZErrorDomain, QWZErrorSendFailed, nullptr, "%@", std::string("relay link ended"));
}

}  // namespace

std::shared_ptr<QWZManager> QWZManager::initWithDelegate(std::weak_ptr<QWZManagerDelegate> delegate) {
    std::shared_ptr<QWZManager> manager(new QWZManager());
    manager->delegate_ = std::move(delegate);
    manager->queue_ = KQQueue::serial(QWZManagerQueueLabel);
    manager->connection_ = KQQIPCPeerConnection::initWithServiceName(QWZServiceName);
    manager->connection_->setTargetQueue(manager->queue_);
    // The manager owns the connection and the connection holds this handler, so a strong capture
    // would form a cycle and the destructor would not run.
    std::weak_ptr<QWZManager> weak = manager;
    manager->connection_->setEventHandler([weak](const KQQIPCPeerEvent& event) {
        auto self = weak.lock();
        if (!self) return;
        if (event.isMessage()) {
            self->handleRelayMessage(event.message);
        } else if (event.isError() && event.error && event.error->code() == KQQIPCConnectionInterrupted) {
            // The relay went away and comes back on demand: register again.
            self->sendRequest(QWZMessageTypeAddClient, nullptr);
        }
    });
    // Comes after the queue and handler are in place, so events find both ready, and before
    // registration, so the first request goes out on a resumed connection.
    manager->connection_->resume();
    manager->sendRequest(QWZMessageTypeAddClient, nullptr);
    return manager;
}

QWZManager::~QWZManager() {
    // The connection is empty if construction stopped before it was made, hence the check.
    if (connection_) connection_->cancel();
}

void QWZManager::setDelegate(std::weak_ptr<QWZManagerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<QWZManagerDelegate> QWZManager::delegate() {
    std::lock_guard lock(mutex_);
    // Returns a strong reference and releases the mutex, so the delegate stays alive during a
    // callback and may call setDelegate from inside it without deadlocking.
    return delegate_.lock();
}

void QWZManager::sendRequest(const char* type, const QWZDescriptorRef& descriptor) {
    KQQIPCDictionary message({{QWZMessageTypeKey, type}});
    setDescriptor(message, descriptor);
    connection_->send(message);
}

void QWZManager::scanForUpdates() { sendRequest(QWZMessageTypeScanForUpdates, nullptr); }
void QWZManager::startDownload(const QWZDescriptorRef& d) { sendRequest(QWZMessageTypeStartDownload, d); }
void QWZManager::installUpdate(const QWZDescriptorRef& d) { sendRequest(QWZMessageTypeInstallUpdate, d); }
void QWZManager::userDidAcceptTermsAndConditionsForUpdate(const QWZDescriptorRef& d) {
    sendRequest(QWZMessageTypeUserDidAcceptTermsAndConditions, d);
}

void QWZManager::managerState(StateCompletion completion) {
    KQQIPCDictionary message({{QWZMessageTypeKey, QWZMessageTypeQueryManagerState}});
    // The reply handler captures only the completion, so a pending query does not keep the manager
    // alive.
    connection_->sendWithReply(message, queue_, [completion = std::move(completion)](const KQQIPCPeerEvent& event) {
        if (!completion) return;
        // A failed link reports state 0, which lies outside the named states 1 to 10, together
        // with a null descriptor and the error.
        if (!event.isMessage()) return completion(0, nullptr, linkError(event));
        completion(event.message.getInt64(QWZManagerStateKey), descriptorIn(event.message), errorIn(event.message));
    });
}

void QWZManager::setUserInstallRequestTypeForUpdate(const QWZDescriptorRef& descriptor, int64_t type,
                                                    ErrorCompletion completion) {
    KQQIPCDictionary message({{QWZMessageTypeKey, QWZMessageTypeSetUserInstallRequestType}});
    setDescriptor(message, descriptor);
    message.setInt64(QWZUserInstallRequestTypeKey, type);
    connection_->sendWithReply(message, queue_, [completion = std::move(completion)](const KQQIPCPeerEvent& event) {
        // The request is sent even without a completion; only its result is dropped.
        if (!completion) return;
        completion(event.isMessage() ? errorIn(event.message) : linkError(event));
    });
}

void QWZManager::handleRelayMessage(const KQQIPCDictionary& message) {
    // Held for the whole call; when no delegate is left the message is dropped before anything is
    // decoded.
    auto target = delegate();
    if (!target) return;
    const std::string type = message.getString(QWZMessageTypeKey);
    const KQErrorRef error = errorIn(message);
    if (type == QWZMessageTypeScanResult) {
        target->managerScanRequestDidLocateUpdate(*this, descriptorIn(message), error);
    } else if (type == QWZMessageTypeDownloadProgress) {
        auto download = QWZUnarchivedObjectForKey<QWZDownload>(message.values(), QWZDownloadKey);
        // The error is tested first, so a message with both an error and a finished download
        // counts as a failure. With no error, a download that is missing, has no progress or is
        // not done goes to the progress callback, so delegates must accept a null download there.
        if (error) {
            target->managerDidFailDownload(*this, download, error);
        } else if (download && download->progress() && download->progress()->isDone()) {
            target->managerDidFinishDownload(*this, download, message.getInt64(QWZWillProceedWithInstallationKey) != 0,
                                             message.getInt64(QWZWaitingForAdmissionControlKey) != 0);
        } else {
            target->managerDidChangeProgressOnDownload(*this, download);
        }
    } else if (type == QWZMessageTypeInstallResult) {
        // Success is signalled by the absence of an error, not by a separate flag.
        if (error) target->managerDidFailInstallation(*this, descriptorIn(message), error);
        else target->managerDidFinishInstallation(*this, descriptorIn(message));
    } else if (type == QWZMessageTypeInstallationWillProceed) {
        target->managerWillProceedWithInstallation(*this, descriptorIn(message));
    } else if (type == QWZMessageTypeInstallationCanProceed) {
        target->managerInstallationOfUpdateCanProceed(*this, descriptorIn(message),
                                                      message.getInt64(QWZCanProceedWithInstallationKey) != 0);
    } else if (type == QWZMessageTypeUserInstallRequestTypeChanged) {
        target->managerUserInstallRequestTypeDidChange(*this, descriptorIn(message));
    } else if (type == QWZMessageTypeUserDidAcceptTermsAndConditionsChanged) {
        target->managerUserDidAcceptTermsAndConditionsForUpdate(*this, descriptorIn(message));
    }
}
