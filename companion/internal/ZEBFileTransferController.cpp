#include "companion/internal/ZEBFileTransferController.h"

#include "companion/internal/ZEBDiagnosticsSettings.h"
#include "companion/shell/ZEBLog.h"
#include "platform/bluetooth/RVCentralManagerOptions.h"
#include "platform/core/KQFormat.h"

namespace {

constexpr int64_t kEndpointType = 1;
constexpr int64_t kEndpointPriority = 2;
constexpr RVPairingType kAnswerType = RVPairingType::PasskeyEntry;
constexpr size_t kReadSize = 1024;

std::string describe(const KQErrorRef& error) { return error ? error->localizedDescription() : std::string("(null)"); }

}  // namespace

KQ_REGISTER_CLASS(ZEBFileTransferController)

std::shared_ptr<ZEBFileTransferController>
ZEBFileTransferController::initWithServiceUUIDStringAndQueueAcceptFirstDiscoveredPeer(const std::string& serviceUUID,
                                                                                     KQQueueRef queue,
                                                                                     bool acceptFirst) {
    auto controller = std::shared_ptr<ZEBFileTransferController>(new ZEBFileTransferController());
    controller->serviceString_ = serviceUUID;
    controller->queue_ = std::move(queue);
    controller->acceptsFirstDiscoveredPeer_ = acceptFirst;
    return controller;
}

std::shared_ptr<ZEBFileTransferController> ZEBFileTransferController::self() {
    return std::static_pointer_cast<ZEBFileTransferController>(shared_from_this());
}

void ZEBFileTransferController::tellAsync(std::function<void(ZEBFileTransferControllerDelegate&)> call) {
    std::weak_ptr<ZEBFileTransferController> weak = self();
    KQQueue::main()->async([weak, call = std::move(call)] {
        auto s = weak.lock();
        if (!s) return;
        if (auto d = s->delegate_.lock()) call(*d);
    });
}

void ZEBFileTransferController::beginAwaitingTransfer() {
    uint64_t offset = 0;
    extractor_ = KQStreamingUnzip::initWithPath(filePath_, &offset);
    if (extractor_) {
        extractor_->setDelegate(std::static_pointer_cast<KQStreamingUnzipDelegate>(self()));
    } else {
        reportErrorWithTitleMessage("Transport Error", "Could not initialize QDExtractor object");
    }
    if (fileCleanupHandler_) fileCleanupHandler_();
    auto me = self();
    centralManager_ = RVCentralManager::initWithDelegateQueueOptions(
        std::static_pointer_cast<RVCentralManagerDelegate>(me), nullptr,
        KQDictionary{{RVCentralManagerOptionShowPowerAlertKey, false}});
    pipeManager_ = RVScalablePipeManager::initWithDelegateQueue(
        std::static_pointer_cast<RVScalablePipeManagerDelegate>(me), nullptr);
    KQLogDefault(zeb_setup_log(), "Central manager %p, pipe manager %p", centralManager_.get(), pipeManager_.get());
}

void ZEBFileTransferController::centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& central) {
    if (central->state() != RVManagerState::PoweredOn) {
        reportErrorWithTitleMessage("Bluetooth Error", "Central manager could not power on");
        return;
    }
    KQLogDefault(zeb_setup_log(), "Central Manager powered on");
    pairingAgent_ = central->sharedPairingAgent();
    pairingAgent_->setDelegate(std::static_pointer_cast<RVPairingAgentDelegate>(self()));
    std::vector<KQUUID> services;
    if (auto uuid = KQUUID::initWithUUIDString(serviceString_)) services.push_back(*uuid);
    central->scanForPeripheralsWithServicesOptions(services, {{RVCentralManagerScanOptionAllowDuplicatesKey, true}});
}

void ZEBFileTransferController::scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>& pipes) {
    if (pipes->state() != RVManagerState::PoweredOn) {
        reportErrorWithTitleMessage("Bluetooth Error", "Pipe manager could not power on");
        return;
    }
    pipes->registerEndpointTypePriority(ZEBFileTransferEndpoint, kEndpointType, kEndpointPriority);
}

void ZEBFileTransferController::scalablePipeManagerDidRegisterEndpointError(const std::shared_ptr<RVScalablePipeManager>&,
                                                                            const std::string&,
                                                                            const KQErrorRef& error) {
    if (error) {
        reportErrorWithTitleMessage("Bluetooth Error", "Pipe manager could not register endpoint");
        return;
    }
    pipeRegistered_ = true;
    attemptConnection();
}

void ZEBFileTransferController::scalablePipeManagerDidUnregisterEndpoint(const std::shared_ptr<RVScalablePipeManager>&,
                                                                         const std::string&) {
    reportErrorWithTitleMessage("Bluetooth Error", "Pipe manager failure");
}

void ZEBFileTransferController::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<RVCentralManager>&, const std::shared_ptr<RVPeripheral>& peripheral, const KQDictionary&,
    int64_t) {
    if (watchPeer_) return;
    if (acceptsFirstDiscoveredPeer_) {
        watchPeer_ = peripheral;
        attemptConnection();
        return;
    }
    const std::string key = peripheral->identifier().UUIDString();
    if (discoveredDevices_.count(key)) return;
    KQLogDefault(zeb_setup_log(), "Stashing Peer with identifier: %{public}@", key);
    discoveredDevices_[key] = peripheral;
}

std::vector<std::shared_ptr<RVPeripheral>> ZEBFileTransferController::discoveredDevices() const {
    std::vector<std::shared_ptr<RVPeripheral>> out;
    for (const auto& [key, peripheral] : discoveredDevices_) out.push_back(peripheral);
    return out;
}

void ZEBFileTransferController::attemptPairingWith(const std::shared_ptr<RVPeripheral>& peripheral) {
    watchPeer_ = peripheral;
    attemptConnection();
}

void ZEBFileTransferController::attemptConnection() {
    if (pipeRegistered_ && centralManager_ && centralManager_->state() == RVManagerState::PoweredOn && watchPeer_) {
        KQLogDefault(zeb_setup_log(), "Connecting peripheral");
        centralManager_->connectPeripheralOptions(watchPeer_);
        return;
    }
    KQLogDefault(zeb_setup_log(), "Not ready to connect peripheral");
}

void ZEBFileTransferController::centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>& central,
                                                                   const std::shared_ptr<RVPeripheral>&) {
    tellAsync([](ZEBFileTransferControllerDelegate& d) { d.didConnectPeripheral(); });
    central->stopScan();
}

void ZEBFileTransferController::centralManagerDidDisconnectPeripheralError(
    const std::shared_ptr<RVCentralManager>& central, const std::shared_ptr<RVPeripheral>&, const KQErrorRef& error) {
    tellAsync([](ZEBFileTransferControllerDelegate& d) { d.didDisconnectPeripheral(); });
    if (attemptingReconnect_) {
        attemptingReconnect_ = false;
        KQLogDefault(zeb_setup_log(), "Did disconnect peripheral attempting reconnect");
        if (watchPeer_) central->connectPeripheralOptions(watchPeer_);
        return;
    }
    reportErrorWithTitleMessage("Bluetooth Error", describe(error));
}

void ZEBFileTransferController::pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                                             const std::shared_ptr<RVPeer>&,
                                                                             RVPairingType type,
                                                                             std::optional<uint32_t>) {
    KQLogDefault(zeb_setup_log(), "Pairing request of type %lld", static_cast<long long>(type));
    if (!watchPeer_) return;
    tellAsync([](ZEBFileTransferControllerDelegate& d) { d.beganAwaitingPasskey(); });
    watchDidRequestPair_ = true;
    cancelTimer();
    timeoutSource_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, ZEBFileTransferPasskeyWait, 0,
                                           ZEBFileTransferPasskeyWait / 10);
    std::weak_ptr<ZEBFileTransferController> weak = self();
    timeoutSource_->setEventHandler([weak] {
        auto s = weak.lock();
        if (!s) return;
        KQLogDefault(zeb_setup_log(), "Timed out. Sending wrong code to watch");
        s->answerPairing(ZEBSnagbookWrongPasskey());
        s->tellAsync([](ZEBFileTransferControllerDelegate& d) { d.timeoutAwaitingPasskey(); });
        s->cancelTimer();
    });
    timeoutSource_->resume();
}

void ZEBFileTransferController::answerPairing(uint32_t passkey) {
    if (!watchPeer_ || !pairingAgent_) {
        KQLogDefault(zeb_setup_log(), "Watch Peer was nil!");
        return;
    }
    pairingAgent_->respondToPairingRequestTypeAcceptData(watchPeer_, kAnswerType, true,
                                                         {{RVPairingDataPasskeyKey, static_cast<int64_t>(passkey)}});
}

void ZEBFileTransferController::connectWithPasskey(uint32_t passkey) {
    KQLogDefault(zeb_setup_log(), "Answering the pairing request of the watch peer");
    answerPairing(passkey);
}

void ZEBFileTransferController::cancel() {
    KQLogDefault(zeb_setup_log(), "User requested cancel. Sending wrong code to watch");
    answerPairing(ZEBSnagbookWrongPasskey());
}

void ZEBFileTransferController::cancelTimer() {
    if (!timeoutSource_) return;
    timeoutSource_->cancel();
    timeoutSource_ = nullptr;
}

void ZEBFileTransferController::pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                                                   const std::shared_ptr<RVPeer>&) {
    KQLogDefault(zeb_setup_log(), "Pairing Agent peer did complete pairing. Beginning transfer.");
    cancelTimer();
    tellAsync([](ZEBFileTransferControllerDelegate& d) { d.didCompletePairing(); });
    pairingCompleted_ = true;
}

void ZEBFileTransferController::pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                                              const std::shared_ptr<RVPeer>& peer,
                                                                              const KQErrorRef& error) {
    cancelTimer();
    if (auto d = delegate_.lock()) d->pairingFailed();
    const int64_t code = error ? error->code() : 0;
    if (code == RVErrorConnectionTimeout || code == 0) {
        const int64_t before = failedAttempts_++;
        if (before == 0 || before == 1) {
            KQLogDefault(zeb_setup_log(), "Peer (%{public}@) did fail to connect because of error (%{public}@), attempting connection again",
                         peer ? peer->identifier().UUIDString() : std::string("(null)"),
                         std::string(code == RVErrorConnectionTimeout ? "Connection timeout" : "Passcode incorrect"));
            if (auto d = delegate_.lock()) d->pairingFailedWithIncorrectPasskey();
            attemptingReconnect_ = true;
            return;
        }
    }
    reportErrorWithTitleMessage("Bluetooth Error", KQFormat("Could not pair devices: %@", describe(error)));
}

void ZEBFileTransferController::pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&,
                                                          const std::shared_ptr<RVPeer>&) {
    if (auto d = delegate_.lock()) d->didUnpair();
    reportErrorWithTitleMessage("Bluetooth Error", "Devices unpaired");
}

void ZEBFileTransferController::scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>&,
                                                                  const std::shared_ptr<RVScalablePipe>& pipe) {
    if (transportPipe_) return;
    transportPipe_ = pipe;
    inputStream_ = RVPipeInputStream::forPipe(pipe);
    inputStream_->setDelegate(std::static_pointer_cast<RVPipeInputStreamDelegate>(self()));
    inputStream_->scheduleInMainRunLoop();
    inputStream_->open();
}

void ZEBFileTransferController::scalablePipeManagerPipeDidDisconnectError(const std::shared_ptr<RVScalablePipeManager>&,
                                                                          const std::shared_ptr<RVScalablePipe>&,
                                                                          const KQErrorRef&) {
    reportErrorWithTitleMessage("Bluetooth Error", "Pipe manager disconnected pipe");
}

void ZEBFileTransferController::streamHandleEvent(const std::shared_ptr<RVPipeInputStream>& stream,
                                                  RVStreamEvent event) {
    if (stream != inputStream_) return;
    switch (event) {
        case RVStreamEvent::HasBytesAvailable:
            readBytes();
            break;
        case RVStreamEvent::EndEncountered:
            finishStream();
            break;
        case RVStreamEvent::ErrorOccurred:
            reportErrorWithTitleMessage("Transport Error",
                                        KQFormat("Corrupted stream: %@", describe(stream->streamError())));
            break;
        default:
            break;
    }
}

void ZEBFileTransferController::readBytes() {
    uint8_t buffer[kReadSize];
    const int64_t n = inputStream_->read(buffer, sizeof buffer);
    if (n < 0) {
        reportErrorWithTitleMessage("Transfer Error",
                                    KQFormat("Corrupted stream: %@", describe(inputStream_->streamError())));
        return;
    }
    if (n == 0) {
        KQLogDefault(zeb_setup_log(), "Read an empty buffer");
        finishStream();
        return;
    }
    if (!extractor_) return;
    std::weak_ptr<ZEBFileTransferController> weak = self();
    extractor_->supplyBytes(KQData(buffer, buffer + n), [weak](KQErrorRef error, bool complete) {
        if (!complete) return;
        auto s = weak.lock();
        if (!s) return;
        if (error) {
            const std::string message = KQFormat("QDExtractor failed: %@", describe(error));
            KQQueue::main()->async([weak, message] {
                if (auto s = weak.lock()) s->reportErrorWithTitleMessage("Transport Error", message);
            });
            return;
        }
        KQLogDefault(zeb_setup_log(), "Supplied bytes and did complete");
        s->finishTransfer();
    });
}

void ZEBFileTransferController::finishStream() {
    if (!extractor_) return;
    std::weak_ptr<ZEBFileTransferController> weak = self();
    extractor_->finishStream([weak](KQErrorRef error) {
        auto s = weak.lock();
        if (!s) return;
        if (error) {
            const std::string message = KQFormat("QDExtractor failed: %@", describe(error));
            KQQueue::main()->async([weak, message] {
                if (auto s = weak.lock()) s->reportErrorWithTitleMessage("Zip Extractor Error", message);
            });
            return;
        }
        KQLogDefault(zeb_setup_log(), "Finished stream");
        s->finishTransfer();
    });
}

// On the extractor's thread: the delegate hears of the end synchronously on the main queue.
void ZEBFileTransferController::finishTransfer() {
    std::weak_ptr<ZEBFileTransferController> weak = self();
    KQQueue::main()->sync([weak] {
        auto s = weak.lock();
        if (!s || s->didFinishTransfer_ || s->didFailTransfer_) return;
        if (s->inputStream_) {
            s->inputStream_->close();
            s->inputStream_->removeFromMainRunLoop();
        }
        KQLogDefault(zeb_setup_log(), "Transfer done");
        if (auto d = s->delegate_.lock()) d->transferDone();
        s->didFinishTransfer_ = true;
    });
}

void ZEBFileTransferController::extractionProgress(double fraction) {
    tellAsync([fraction](ZEBFileTransferControllerDelegate& d) { d.extractionProgressChanged(fraction); });
}

void ZEBFileTransferController::reportErrorWithTitleMessage(const std::string& title, const std::string& message) {
    if (didFinishTransfer_ || didFailTransfer_) return;
    KQLogDefault(zeb_setup_log(), "Reporting error with title (%{public}@) message (%{public}@)", title, message);
    errorTitle_ = title;
    transferFailed();
}

void ZEBFileTransferController::transferFailed() {
    KQLogDefault(zeb_setup_log(), "Transfer failed");
    tellAsync([](ZEBFileTransferControllerDelegate& d) { d.transferFailed(); });
    didFailTransfer_ = true;
}

void ZEBFileTransferController::cleanup() {
    KQLogDefault(zeb_setup_log(), "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvv");
    KQLogDefault(zeb_setup_log(), "Cleaning up");
    if (extractor_) {
        KQLogDefault(zeb_setup_log(), "Cleaning up extractor");
        extractor_->finishStream([](KQErrorRef error) {
            if (error)
                KQLogDefault(zeb_setup_log(), "Error occurred suspending stream: %{public}@", error->localizedDescription());
            else
                KQLogDefault(zeb_setup_log(), "Successfully suspended stream");
        });
        extractor_->setDelegate({});
        extractor_ = nullptr;
    }
    if (inputStream_) {
        KQLogDefault(zeb_setup_log(), "Cleaning up input stream");
        inputStream_->close();
        inputStream_->removeFromMainRunLoop();
        inputStream_->setDelegate({});
        inputStream_ = nullptr;
        transportPipe_ = nullptr;
    }
    if (pipeManager_) {
        KQLogDefault(zeb_setup_log(), "Cleaning up pipe manager");
        pipeManager_->unregisterEndpoint(ZEBFileTransferEndpoint);
        pipeManager_ = nullptr;
    }
    if (pairingAgent_) {
        KQLogDefault(zeb_setup_log(), "Cleaning up pairing agent");
        if (watchPeer_) pairingAgent_->unpairPeer(watchPeer_);
        pairingAgent_->setDelegate({});
        pairingAgent_ = nullptr;
        watchPeer_ = nullptr;
    }
    if (centralManager_) {
        KQLogDefault(zeb_setup_log(), "Cleaning up central manager");
        if (centralManager_->isScanning()) centralManager_->stopScan();
        centralManager_->setDelegate({});
        centralManager_ = nullptr;
    }
    if (timeoutSource_) {
        KQLogDefault(zeb_setup_log(), "Cleaning up timer");
        cancelTimer();
    }
    KQLogDefault(zeb_setup_log(), "Cleaning up discovered devices");
    discoveredDevices_.clear();
    KQLogDefault(zeb_setup_log(), "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^");
}
