#pragma once

// Receives a folder from a watch over Bluetooth LE without the pairing
// registry: scans for the given service, pairs by the passkey the watch shows,
// takes the watch's pipe on "snagbookReporterEndpoint" and unpacks the zip
// the watch streams there into the destination folder. Everything it sees is
// told to its delegate; only the first failure reaches it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/bluetooth/RVPipeInputStream.h"
#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/fs/KQStreamingUnzip.h"

inline constexpr const char ZEBFileTransferEndpoint[] = "snagbookReporterEndpoint";
inline constexpr double ZEBFileTransferPasskeyWait = 35;

class ZEBFileTransferControllerDelegate {
public:
    virtual ~ZEBFileTransferControllerDelegate() = default;
    virtual void beganAwaitingPasskey() = 0;
    virtual void timeoutAwaitingPasskey() = 0;
    virtual void pairingFailed() = 0;
    virtual void pairingFailedWithIncorrectPasskey() = 0;
    virtual void didCompletePairing() = 0;
    virtual void didConnectPeripheral() = 0;
    virtual void didDisconnectPeripheral() = 0;
    virtual void didUnpair() = 0;
    virtual void transferDone() = 0;
    virtual void transferFailed() = 0;
    virtual void extractionProgressChanged(double fraction) = 0;
};

class ZEBFileTransferController : public KQObject,
                                  public RVCentralManagerDelegate,
                                  public RVPairingAgentDelegate,
                                  public RVScalablePipeManagerDelegate,
                                  public RVPipeInputStreamDelegate,
                                  public KQStreamingUnzipDelegate {
    KQ_CLASS(ZEBFileTransferController, KQObject)

public:
    static std::shared_ptr<ZEBFileTransferController> initWithServiceUUIDStringAndQueueAcceptFirstDiscoveredPeer(
        const std::string& serviceUUID, KQQueueRef queue, bool acceptFirst);
    static std::shared_ptr<ZEBFileTransferController> initWithServiceUUIDStringAndQueue(const std::string& serviceUUID,
                                                                                         KQQueueRef queue) {
        return initWithServiceUUIDStringAndQueueAcceptFirstDiscoveredPeer(serviceUUID, std::move(queue), true);
    }

    void setFilePath(const std::string& path) { filePath_ = path; }
    void setFileCleanupHandler(std::function<void()> handler) { fileCleanupHandler_ = std::move(handler); }
    void setDelegate(std::weak_ptr<ZEBFileTransferControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& filePath() const { return filePath_; }

    void beginAwaitingTransfer();
    void connectWithPasskey(uint32_t passkey);
    void cancel();
    void cancelTimer();
    void cleanup();
    std::vector<std::shared_ptr<RVPeripheral>> discoveredDevices() const;
    void attemptPairingWith(const std::shared_ptr<RVPeripheral>& peripheral);

    bool pairingCompleted() const { return pairingCompleted_; }
    bool didFinishTransfer() const { return didFinishTransfer_; }
    bool acceptsFirstDiscoveredPeer() const { return acceptsFirstDiscoveredPeer_; }
    bool watchDidRequestPair() const { return watchDidRequestPair_; }
    const std::string& errorTitle() const { return errorTitle_; }
    int64_t failedAttempts() const { return failedAttempts_; }

    void reportErrorWithTitleMessage(const std::string& title, const std::string& message);

    // Platform callbacks.
    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>&) override;
    void centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>&,
                                            const std::shared_ptr<RVPeripheral>&) override;
    void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                    const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>&,
                                                                  const std::shared_ptr<RVPeripheral>&,
                                                                  const KQDictionary&, int64_t) override;
    void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                      const std::shared_ptr<RVPeer>&, RVPairingType,
                                                      std::optional<uint32_t>) override;
    void pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                            const std::shared_ptr<RVPeer>&) override;
    void pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                       const std::shared_ptr<RVPeer>&, const KQErrorRef&) override;
    void pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&) override;
    void scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>&) override;
    void scalablePipeManagerDidRegisterEndpointError(const std::shared_ptr<RVScalablePipeManager>&,
                                                     const std::string&, const KQErrorRef&) override;
    void scalablePipeManagerDidUnregisterEndpoint(const std::shared_ptr<RVScalablePipeManager>&,
                                                  const std::string&) override;
    void scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>&,
                                           const std::shared_ptr<RVScalablePipe>&) override;
    void scalablePipeManagerPipeDidDisconnectError(const std::shared_ptr<RVScalablePipeManager>&,
                                                   const std::shared_ptr<RVScalablePipe>&, const KQErrorRef&) override;
    void streamHandleEvent(const std::shared_ptr<RVPipeInputStream>&, RVStreamEvent event) override;
    void extractionProgress(double fraction) override;

protected:
    ZEBFileTransferController() = default;

private:
    void attemptConnection();
    void answerPairing(uint32_t passkey);
    void readBytes();
    void finishStream();
    void finishTransfer();
    void transferFailed();
    // Runs `call` on the delegate from the main queue, reloading it there.
    void tellAsync(std::function<void(ZEBFileTransferControllerDelegate&)> call);
    std::shared_ptr<ZEBFileTransferController> self();

    bool pairingCompleted_ = false;
    bool didFinishTransfer_ = false;
    bool acceptsFirstDiscoveredPeer_ = true;
    bool pipeRegistered_ = false;
    bool watchDidRequestPair_ = false;
    bool didFailTransfer_ = false;
    bool attemptingReconnect_ = false;
    std::string errorTitle_;
    std::weak_ptr<ZEBFileTransferControllerDelegate> delegate_;
    std::function<void()> fileCleanupHandler_;
    std::string filePath_;
    std::shared_ptr<RVCentralManager> centralManager_;
    std::shared_ptr<RVPairingAgent> pairingAgent_;
    std::shared_ptr<RVPeripheral> watchPeer_;
    std::shared_ptr<RVScalablePipeManager> pipeManager_;
    std::shared_ptr<RVScalablePipe> transportPipe_;
    std::shared_ptr<RVPipeInputStream> inputStream_;
    std::map<std::string, std::shared_ptr<RVPeripheral>> discoveredDevices_;
    std::shared_ptr<KQStreamingUnzip> extractor_;
    KQTimerSourceRef timeoutSource_;
    int64_t failedAttempts_ = 0;
    std::string serviceString_;
    KQQueueRef queue_;
};
