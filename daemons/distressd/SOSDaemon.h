#pragma once

// distressd's one object: hosts the emergency-SOS engine. It publishes the
// engine's connection service, announces it, registers the process with the
// messaging service, and while location updates go to the emergency
// contacts keeps the process alive (a transaction and a keep-alive file) and
// shows the "using your location" status-bar indication.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/sos/SOSEngine.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/launch/KQStatusBarOverrideAssertion.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char* SOSMessagesListenerID = "SOSMessages";
inline constexpr const char* SOSLanguageChangedNotification = "com.orvane.language.changed";
inline constexpr const char* SOSSendingMessagesTransactionName = "com.orvane.sos.sendingMessages";
inline constexpr const char* SOSKeepAliveContent = "SOS_in_progress\n";

class SOSDaemon : public std::enable_shared_from_this<SOSDaemon> {
public:
    static std::shared_ptr<SOSDaemon> init();
    ~SOSDaemon();

    // Schedules the messaging registration and the engine's start on the main run loop.
    void run();

    void SOSSendingLocationUpdateChanged(const KQNotification& notification);
    void startSendingLocationUpdateNotification();
    void stopSendingLocationUpdateNotification();
    void takeLocationStatusBarAssertion();
    void releaseLocationStatusBarAssertion();
    void takeMessageSendingOSTransaction();
    void releaseMessageSendingOSTransaction();
    static std::string keepAliveFilename();
    static std::string keepAliveFileDirectory();
    static std::string keepAliveFilePath();
    void createKeepAlivePathStateFile();
    void deleteKeepAlivePathStateFile();
    void languageDidChange();
    static void connectToDaemon();

    const std::shared_ptr<KQStatusBarOverrideAssertion>& locationSBAssertion() const { return locationSBAssertion_; }
    const std::shared_ptr<KQOSTransaction>& sendingMessagesOSTransaction() const { return sendingMessagesOSTransaction_; }
    int32_t notifyToken() const { return notifyToken_; }

private:
    SOSDaemon() = default;
    void setUp();

    std::shared_ptr<SOSEngine> sosEngine_;
    std::shared_ptr<KQQIPCListener> qipcListener_;
    std::shared_ptr<KQStatusBarOverrideAssertion> locationSBAssertion_;
    std::shared_ptr<KQOSTransaction> sendingMessagesOSTransaction_;
    int32_t notifyToken_ = -1;
    KQObserverToken sendingObserver_;
    int32_t languageToken_ = -1;
};

// The capabilities of the "SOSMessages" listener, combined once per process.
uint32_t SOSMessagesListenerCapabilities();

// The daemon's start: logs "distressd launched", makes the daemon and runs it.
void SOSStartDaemon();
