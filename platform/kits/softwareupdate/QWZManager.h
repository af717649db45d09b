#pragma once

// The software-update client kit's manager: a client of the update relay
// daemon's connection service. It registers itself as a client, sends the
// scan, state query, download, install, terms and request-type messages,
// and turns the relay's events into the delegate's ten callbacks, all on
// the kit's own serial queue.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"
#include "platform/kits/softwareupdate/QWZDownload.h"

inline constexpr const char* QWZManagerQueueLabel = "com.orvane.softwareupdate.manager";

class QWZManager;
using QWZDescriptorRef = std::shared_ptr<QWZDescriptor>;
using QWZDownloadRef = std::shared_ptr<QWZDownload>;

// Every callback runs on the kit's queue; the pane re-dispatches.
class QWZManagerDelegate {
public:
    virtual ~QWZManagerDelegate() = default;
    virtual void managerUserInstallRequestTypeDidChange(QWZManager&, const QWZDescriptorRef&) {}
    virtual void managerUserDidAcceptTermsAndConditionsForUpdate(QWZManager&, const QWZDescriptorRef&) {}
    virtual void managerScanRequestDidLocateUpdate(QWZManager&, const QWZDescriptorRef&, const KQErrorRef&) {}
    virtual void managerDidChangeProgressOnDownload(QWZManager&, const QWZDownloadRef&) {}
    virtual void managerDidFailDownload(QWZManager&, const QWZDownloadRef&, const KQErrorRef&) {}
    virtual void managerDidFinishDownload(QWZManager&, const QWZDownloadRef&, bool /*willProceedWithInstallation*/,
                                          bool /*waitingForAdmissionControl*/) {}
    virtual void managerWillProceedWithInstallation(QWZManager&, const QWZDescriptorRef&) {}
    virtual void managerInstallationOfUpdateCanProceed(QWZManager&, const QWZDescriptorRef&, bool /*canProceed*/) {}
    virtual void managerDidFailInstallation(QWZManager&, const QWZDescriptorRef&, const KQErrorRef&) {}
    virtual void managerDidFinishInstallation(QWZManager&, const QWZDescriptorRef&) {}
};

class QWZManager : public KQObject {
    KQ_CLASS(QWZManager, KQObject)

public:
    using StateCompletion = std::function<void(int64_t state, const QWZDescriptorRef&, const KQErrorRef&)>;
    using ErrorCompletion = std::function<void(const KQErrorRef&)>;

    // Registers with the relay at once (its first message starts it).
    static std::shared_ptr<QWZManager> initWithDelegate(std::weak_ptr<QWZManagerDelegate> delegate);
    ~QWZManager() override;

    void setDelegate(std::weak_ptr<QWZManagerDelegate> delegate);
    const KQQueueRef& queue() const { return queue_; }

    // The answer arrives as a scan-result callback.
    void scanForUpdates();
    // The completion runs on the kit's queue; a link failure is its error.
    void managerState(StateCompletion completion);
    void startDownload(const QWZDescriptorRef& descriptor);
    void installUpdate(const QWZDescriptorRef& descriptor);
    void userDidAcceptTermsAndConditionsForUpdate(const QWZDescriptorRef& descriptor);
    void setUserInstallRequestTypeForUpdate(const QWZDescriptorRef& descriptor, int64_t type,
                                            ErrorCompletion completion);

    // One relay event, as the connection hands it over (tests call it).
    void handleRelayMessage(const KQQIPCDictionary& message);

protected:
    QWZManager() = default;

private:
    void sendRequest(const char* type, const QWZDescriptorRef& descriptor);
    std::shared_ptr<QWZManagerDelegate> delegate();

    KQQueueRef queue_;
    std::shared_ptr<KQQIPCPeerConnection> connection_;
    std::mutex mutex_;
    std::weak_ptr<QWZManagerDelegate> delegate_;
};
