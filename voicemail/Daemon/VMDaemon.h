#pragma once

// The voicemail daemon's one object: it owns every component for the life of
// the process, publishes the voicemail connection service, accepts only
// clients whose process holds the client entitlement, and gives each
// accepted connection its own service controller. Connection set-up, the
// end of a connection and every change of `clients` happen on the main queue.

#include <memory>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/voicemail/VMTranscriptionService.h"
#include "voicemail/Daemon/Carrier/ZOVAccount.h"
#include "voicemail/Daemon/Carrier/ZOVGreeting.h"
#include "voicemail/Daemon/VMCarrierServicesController.h"
#include "voicemail/Daemon/VMVoicemailServiceController.h"

class VMDaemon : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(VMDaemon, KQObject)

public:
    static std::shared_ptr<VMDaemon> sharedDaemon();
    // Builds the components in order: clients, transcription service, carrier
    // services controller, account data source and manager, greeting data
    // source and manager.
    static std::shared_ptr<VMDaemon> init();
    ~VMDaemon() override;

    // Made on first use, for the voicemail service name, with this daemon as delegate.
    std::shared_ptr<KQQIPCListener> daemonListener();
    // Resumes the listener, then posts that the service is available.
    void start();
    // Ends the process at once with status 0.
    [[noreturn]] void stop();

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    // Main queue only.
    const std::vector<VMVoicemailServiceControllerRef>& clients() const { return clients_; }
    void setClients(std::vector<VMVoicemailServiceControllerRef> clients) { clients_ = std::move(clients); }
    const VMTranscriptionServiceRef& transcriptionService() const { return transcriptionService_; }
    const VMCarrierServicesControllerRef& carrierServicesController() const { return carrierServicesController_; }
    const std::shared_ptr<ZOVCarrierAccountDataSource>& carrierAccountDataSource() const { return accountDataSource_; }
    const std::shared_ptr<ZOVAccountManager>& accountManager() const { return accountManager_; }
    const std::shared_ptr<ZOVCarrierGreetingDataSource>& carrierGreetingDataSource() const {
        return greetingDataSource_;
    }
    const std::shared_ptr<ZOVGreetingManager>& greetingManager() const { return greetingManager_; }

protected:
    VMDaemon() = default;

private:
    void setUpConnection(const std::shared_ptr<KQQIPCConnection>& connection);

    std::vector<VMVoicemailServiceControllerRef> clients_;
    VMTranscriptionServiceRef transcriptionService_;
    VMCarrierServicesControllerRef carrierServicesController_;
    std::shared_ptr<ZOVCarrierAccountDataSource> accountDataSource_;
    std::shared_ptr<ZOVAccountManager> accountManager_;
    std::shared_ptr<ZOVCarrierGreetingDataSource> greetingDataSource_;
    std::shared_ptr<ZOVGreetingManager> greetingManager_;
};
using VMDaemonRef = std::shared_ptr<VMDaemon>;
