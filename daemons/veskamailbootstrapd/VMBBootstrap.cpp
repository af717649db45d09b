/*
 * Launches the mail app at start and again whenever a wake-up connection has an event. start()
 * makes a serial queue, runs the first launch on it and then opens the listeners, whose
 * connections report to peerEvent() on that same queue. Launches therefore never overlap, and one
 * that waits for its confirmation holds back later events. The process ends through exit_: 1 for a
 * listener that cannot be made or a connection gone invalid, 0 after SIGTERM.
 */
#include "daemons/veskamailbootstrapd/VMBBootstrap.h"

#include <atomic>

#include "platform/dispatch/KQSemaphore.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/watchmail/VKMailLogging.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQDaemonRuntime.h"

VMBBootstrap::VMBBootstrap(Exit exit, ListenerFactory makeListener)
    : exit_(std::move(exit)), makeListener_(std::move(makeListener)) {}

VMBBootstrap::~VMBBootstrap() {
    for (const auto& peer : peers_) {
        // The old handler captures `this` and could call exit_(1) on an invalid connection, so it
        // is replaced before the cancel.
        peer->setEventHandler([](const KQQIPCPeerEvent&) {});
        peer->cancel();
    }
    for (const auto& listener : listeners_) {
        listener->setEventHandler([](const KQQIPCPeerEvent&) {});
        listener->cancel();
    }
}

void VMBBootstrap::start() {
    VKMailLoggingSetUp();
    KQLogDebug(VKMailSyncLog(), "veskamailbootstrapd launching...");
    queue_ = KQQueue::serial(VMBListenerQueueLabel);
    // Synchronous, so the first launch has been confirmed, has failed or has timed out before any
    // listener exists.
    queue_->sync([this] { launchIfNeeded(); });

    // Made in table order on the listener queue; the first that fails ends the process.
    std::vector<std::shared_ptr<KQQIPCPeerListener>> made;
    for (const char* service : VMBWakeServices) made.push_back(makeListener_(service));
    for (const auto& listener : made) {
        if (!listener) {
            exit_(1);
            // An exit_ that returns, such as a test's, must not lead on to using the null
            // listener.
            return;
        }
        listener->setTargetQueue(queue_);
        listener->setEventHandler([this](const KQQIPCPeerEvent& event) {
            if (event.type != KQQIPCPeerEvent::Type::Connection || !event.connection) return;
            auto peer = event.connection;
            // Held here until destruction; entries are not removed when a peer goes quiet.
            peers_.push_back(peer);
            peer->setTargetQueue(queue_);
            peer->setEventHandler([this](const KQQIPCPeerEvent& peerEvent) { this->peerEvent(peerEvent); });
            peer->resume();
        });
        listener->resume();
        listeners_.push_back(listener);
    }
}

void VMBBootstrap::peerEvent(const KQQIPCPeerEvent& event) {
    // Only an invalid connection is fatal. Any other event, other errors included, counts as a
    // wake-up.
    if (event.isError() && event.error && event.error->code() == KQQIPCConnectionInvalid) {
        exit_(1);
        return;
    }
    launchIfNeeded();
}

void VMBBootstrap::terminate() {
    queue_->async([this] {
        KQLogDefault(VKMailSyncLog(), "SIGTERM received. It could be a QuickSwitch. Launching Postwick and then exiting...");
        launchIfNeeded();
        exit_(0);
    });
}

void VMBBootstrap::launchIfNeeded() {
    if (KQApplicationLauncher::pidForApplication(VMBMailApplicationIdentifier) > 0) return;
    KQLogDefault(VKMailSyncLog(), "Launching Postwick...");
    // Shared with the completion handler, which may still run after the wait has timed out and
    // this frame is gone.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto semaphore = KQSemaphore::create(0);
    KQApplicationLauncher::openApplication(VMBMailApplicationIdentifier,
                                           {{KQOpenApplicationOptionActivateSuspended, true}},
                                           [answered, semaphore](KQErrorRef error) {
                                               // Set before the signal, so a woken waiter reads
                                               // true. A launch that failed also counts as answered
                                               // and is not reported as timed out.
                                               answered->store(true);
                                               if (error)
                                                   KQLogError(VKMailSyncLog(), "Error launching Postwick (%{public}@)",
                                                              error->description());
                                               else
                                                   KQLogDefault(VKMailSyncLog(), "Postwick launched.");
                                               semaphore->signal();
                                           });
    semaphore->wait(VMBLaunchTimeoutSeconds);
    if (!answered->load()) KQLogError(VKMailSyncLog(), "Launching Postwick timed out.");
}

void VMBStartDaemon() {
    static VMBBootstrap* bootstrap = new VMBBootstrap(
        [](int status) { KQDaemonRuntime::exitNow(status); },
        [](const char* service) { return KQQIPCPeerListener::initWithServiceName(service); });
    KQDaemonRuntime::setTerminationHandler([] { bootstrap->terminate(); });
    bootstrap->start();
}
