#pragma once
// The media link's message records and their encodings (protobuf wire
// format, field numbers below), shared by the phone's link agent and the
// watch side. Decoding bounds every length and count and yields nil for a
// malformed record.
//
//   get state / get artwork: 1 originIdentifier (varint), 2..5 digests of the
//     now-playing info, application info, supported commands, playback queue
//   set state: 1 now-playing info, 2 application info, 3 supported commands,
//     4 playback queue (each in its own record's encoding), 5 originIdentifier
//   set artwork: 1 JPEG, 2 original digest, 3 originIdentifier
//   send command: 1 command, 2 bundle identifier, 3 options (binary property
//     list of a dictionary), 4 originIdentifier
//   command result: 1 error code (zigzag), 2 handler statuses (repeated), 3 originIdentifier
//   application info: 1 bundle identifier, 2 display name, 3 playback state, 4 process identifier (zigzag)
//   cloud availability: 1 can show cloud music, 2 proper network conditions
//   origin info: 1 unique identifier (zigzag), 2 display name, 3 device info;
//     an array of them: repeated field 1
//   now-playing info: 1 title, 2 artist, 3 duration, 4 elapsed time,
//     5 timestamp (seconds since 2001), 6 playback rate (doubles), 7 is-music-app,
//     8 artwork digest (artwork bytes travel only in set artwork)
//   supported commands: repeated field 1, each a binary property list of one command

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

// Longest digest, option list, status list and origin list a decoder accepts.
inline constexpr size_t QOBMaxDigestLength = 64;
inline constexpr size_t QOBMaxOptionsLength = 64 * 1024;
inline constexpr size_t QOBMaxStatuses = 256;
inline constexpr size_t QOBMaxOrigins = 256;

// The origin identifier of the phone's own origin ('CMPN').
inline constexpr int64_t QOBLocalOriginIdentifier = 1129140302;

// Message types of the media link.
enum QOBMessageType : uint16_t {
    QOBMessageTypeSendCommand = 1,
    QOBMessageTypeGetState = 2,
    QOBMessageTypeCommandResult = 3,
    QOBMessageTypeSetState = 4,
    QOBMessageTypeGetArtwork = 5,
    QOBMessageTypeSetArtwork = 6,
    QOBMessageTypePrewarmMusicApp = 7,
    QOBMessageTypeCloudAvailability = 8,
    QOBMessageTypeGetCloudAvailability = 9,
    QOBMessageTypeGetProxiedOrigins = 14,
    QOBMessageTypeProxiedOrigins = 15,
    QOBMessageTypeDiscoverEndpoints = 16,
    QOBMessageTypeOriginUpdates = 17,
};

// The digest of the media link: SHA-256; none for absent or empty data.
std::optional<KQData> QOBCreateDigestForData(const std::optional<KQData>& data);
// Both absent, or both present with the same bytes.
bool QOBDigestEqual(const std::optional<KQData>& a, const std::optional<KQData>& b);

struct QOBRazorezavGetStateMessage {
    std::optional<int64_t> originIdentifier;
    std::optional<KQData> nowPlayingInfoDigest, applicationInfoDigest, supportedCommandsDigest, playbackQueueDigest;

    static std::optional<QOBRazorezavGetStateMessage> initWithProtobufData(const KQData& data);
    KQData protobufData() const;
};

struct QOBRazorezavSetStateMessage {
    std::optional<KQData> nowPlayingInfo, applicationInfo, supportedCommands, playbackQueue;
    int64_t originIdentifier = 0;

    static QOBRazorezavSetStateMessage messageWithNowPlayingInfoApplicationInfoSupportedCommandsPlaybackQueueOriginIdentifier(
        std::optional<KQData> nowPlayingInfo, std::optional<KQData> applicationInfo,
        std::optional<KQData> supportedCommands, std::optional<KQData> playbackQueue, int64_t originIdentifier);
    static std::optional<QOBRazorezavSetStateMessage> initWithProtobufData(const KQData& data);
    KQData protobufData() const;
};

struct QOBRazorezavSetArtworkMessage {
    std::optional<KQData> jpegArtwork, originalDigest;
    int64_t originIdentifier = 0;

    static QOBRazorezavSetArtworkMessage messageWithJPEGArtworkOriginalDigestOriginIdentifier(
        std::optional<KQData> jpeg, std::optional<KQData> digest, int64_t originIdentifier);
    static std::optional<QOBRazorezavSetArtworkMessage> initWithProtobufData(const KQData& data);
    KQData protobufData() const;
};

struct QOBSendCommandMessage {
    uint32_t command = 0;
    std::optional<std::string> bundleID;
    KQDictionary options;
    std::optional<int64_t> originIdentifier;

    static std::optional<QOBSendCommandMessage> initWithProtobufData(const KQData& data);
    KQData protobufData() const;
};

struct QOBSendCommandResultMessage {
    int32_t errorCode = 0;
    std::vector<int64_t> handlerReturnStatuses;
    int64_t originIdentifier = 0;

    static QOBSendCommandResultMessage messageWithErrorCodeHandlerReturnStatusesOriginIdentifier(
        int32_t errorCode, std::vector<int64_t> statuses, int64_t originIdentifier);
    static std::optional<QOBSendCommandResultMessage> initWithProtobufData(const KQData& data);
    KQData protobufData() const;
};

struct QOBNowPlayingApplicationInfo {
    std::string companionBundleIdentifier;
    std::string localizedDisplayName;
    uint32_t playbackState = 0;
    int32_t processID = 0;

    void setCompanionBundleIdentifier(std::string v) { companionBundleIdentifier = std::move(v); }
    void setLocalizedDisplayName(std::string v) { localizedDisplayName = std::move(v); }
    void setPlaybackState(uint32_t v) { playbackState = v; }
    void setProcessID(int32_t v) { processID = v; }
    static std::optional<QOBNowPlayingApplicationInfo> initWithProtobufData(const KQData& data);
    KQData protobufData() const;
};

struct QOBCloudAvailabilityMessage {
    bool canShowCloudMusic = false;
    bool hasProperNetworkConditionsToPlayMedia = false;

    static std::optional<QOBCloudAvailabilityMessage> initWithProtobufData(const KQData& data);
    KQData protobufData() const;
};

struct QOBOriginInfo {
    int32_t uniqueIdentifier = 0;
    std::string displayName;
    KQData deviceInfoData;

    void setUniqueIdentifier(int32_t v) { uniqueIdentifier = v; }
    void setDisplayName(std::string v) { displayName = std::move(v); }
    void setDeviceInfoData(KQData v) { deviceInfoData = std::move(v); }
};

KQData QOBOriginInfoArrayToProtobuf(const std::vector<QOBOriginInfo>& infos);
std::optional<std::vector<QOBOriginInfo>> QOBOriginInfoArrayFromProtobuf(const KQData& data);
// Now-playing info with the KQNowPlayingInfo* keys and the artwork digest entry.
KQData QOBNowPlayingInfoToProtobuf(const KQDictionary& info);
std::optional<KQDictionary> QOBNowPlayingInfoFromProtobuf(const KQData& data);
KQData QOBSupportedCommandsToProtobuf(const KQArray& commands);

// The entry the controller adds to now-playing info: the artwork's digest.
inline constexpr const char* QOBAugmentedNowPlayingInfoArtworkDataDigest = "QOBAugmentedNowPlayingInfoArtworkDataDigest";
