#pragma once

// Fetches a watch's extended pairing metadata over Bluetooth before pairing,
// keyed by its advertised name: every proximate watch whose name announces
// pairing version 2 or later is sent "push" and its metadata characteristic
// is read. Waiters for a name share one read under a 9 s persistent timer;
// metadata once read answers later waits from the cache.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/launch/KQPersistentTimer.h"
#include "registry/bluetooth/KWBulkCharacteristicReaderWriter.h"
#include "registry/devicelink/wire/VXPBMessages.h"

using KWWatchPusherCompletion =
    std::function<void(bool success, const std::shared_ptr<VXPBWatchPairingExtendedMetadata>& metadata)>;

inline constexpr const char* KWWatchPusherWriteCharacteristicUUIDString = "1F9636E6-CA97-4C30-BC5F-C477D6A6CF32";
inline constexpr const char* KWWatchPusherReadCharacteristicUUIDString = "E168D473-8EFD-4485-A1FD-B25EDAD4DCE2";
inline constexpr const char* KWWatchPusherTimerPrefix = "com.orvane.veskaregistry.waitforwatchpairingextendedmetadata.";

// The state of one advertised name.
class KWWatchPusherProtobufContext : public KQObject {
    KQ_CLASS(KWWatchPusherProtobufContext, KQObject)

public:
    KWWatchPusherProtobufContext() = default;
    // Running while a read is awaited.
    KQPersistentTimerRef timer;
    std::shared_ptr<VXPBWatchPairingExtendedMetadata> metadata;
    // None when nobody waits.
    std::optional<std::vector<KWWatchPusherCompletion>> completions;
};

class KWWatchPusher : public KWBulkCharacteristicReaderWriter {
    KQ_CLASS(KWWatchPusher, KWBulkCharacteristicReaderWriter)

public:
    static constexpr double kTimeout = 9.0;

    // On the engine queue.
    static std::shared_ptr<KWWatchPusher> init();

    // On the engine queue; the completion always runs later on it.
    void waitForWatchPairingExtendedMetadataForAdvertisedName(const std::string& name,
                                                              KWWatchPusherCompletion completion);
    void invalidate() override;

    bool shouldAttemptReadFromAdvertisedName(const std::string& name, const KQUUID& bluetoothDeviceID) override;
    std::optional<KQData> writeDataForAdvertisedName(const std::string& name, const KQUUID& bluetoothDeviceID) override;
    void readResult(const std::optional<KQData>& data, const std::string& name, const KQUUID& bluetoothDeviceID) override;

    const std::map<std::string, std::shared_ptr<KWWatchPusherProtobufContext>>& contexts() const { return contexts_; }

protected:
    KWWatchPusher();

private:
    static bool deviceSupportsTethraingWithAdvertisedName(const std::string& name);
    void notifyClientsOfMetadata(const std::shared_ptr<VXPBWatchPairingExtendedMetadata>& metadata,
                                 const std::string& name);
    void notifyClientsOfFailure(const std::string& name);
    void waitTimeout(const std::string& name);
    // Takes the context's waiters and answers each, later, with (success, metadata).
    void answerWaiters(KWWatchPusherProtobufContext& context, bool success,
                       const std::shared_ptr<VXPBWatchPairingExtendedMetadata>& metadata);

    std::map<std::string, std::shared_ptr<KWWatchPusherProtobufContext>> contexts_;
};
