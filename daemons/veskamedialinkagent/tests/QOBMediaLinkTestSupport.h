#pragma once
// The media-remote service seeded with a local origin playing one item, a
// recording delegate of origin controllers, and a recording message centre.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "daemons/veskamedialinkagent/QOBLinkAgentOriginController.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/watchmedia/QOBQLXMessageCenter.h"
#include "platform/media/KQMediaRemoteTesting.h"
#include "platform/testing/KQTestEnvironment.h"

inline KQNowPlayingOrigin localOrigin() { return {1, "Phone", true, {{"Name", "Phone"}}}; }
inline KQNowPlayingOrigin denOrigin() { return {42, "Den", false, {{"Name", "Den speaker"}}}; }
inline KQNowPlayingOrigin kitchenOrigin() { return {77, "Kitchen", false, {}}; }

// A JPEG of `width` × `height` pixels.
inline KQData testJPEG(size_t width, size_t height) {
    KQData rgb(width * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
    auto destination = GRImageDestination::createWithData("type.jpeg", 1);
    destination->addImage(GRImage::createWithRGBPixels(width, height, rgb), {});
    destination->finalize();
    return destination->data();
}

inline KQDictionary playingInfo(const std::string& title, double elapsed, double duration = 200) {
    KQDictionary info{{KQNowPlayingInfoTitle, title},
                      {KQNowPlayingInfoArtist, "The Band"},
                      {KQNowPlayingInfoElapsedTime, elapsed},
                      {KQNowPlayingInfoTimestamp, KQDate::now()},
                      {KQNowPlayingInfoPlaybackRate, 1.0}};
    if (duration > 0) info.set(KQNowPlayingInfoDuration, duration);
    return info;
}

class QOBRecordingControllerDelegate : public QOBLinkAgentOriginControllerDelegate {
public:
    void originControllerSendSetStateMessageResultingMessageIdentifier(QOBLinkAgentOriginController*,
                                                                       const QOBRazorezavSetStateMessage& message,
                                                                       std::optional<std::string>* identifier) override {
        std::lock_guard lock(mutex);
        setStates.push_back(message);
        if (giveIdentifiers && identifier) *identifier = "msg-" + std::to_string(setStates.size());
    }
    void originControllerSendCurrentNowPlayingArtworkMessageResultingMessageIdentifier(
        QOBLinkAgentOriginController*, const QOBRazorezavSetArtworkMessage& message,
        std::optional<std::string>*) override {
        std::lock_guard lock(mutex);
        artworks.push_back(message);
    }
    void originControllerSendCommandResponseMessageInReplyTo(QOBLinkAgentOriginController*,
                                                             const QOBSendCommandResultMessage& message,
                                                             const QOBQLXIncomingMessage& request) override {
        std::lock_guard lock(mutex);
        results.push_back(message);
        replyTo.push_back(request.identifier);
    }

    std::mutex mutex;
    bool giveIdentifiers = true;
    std::vector<QOBRazorezavSetStateMessage> setStates;
    std::vector<QOBRazorezavSetArtworkMessage> artworks;
    std::vector<QOBSendCommandResultMessage> results;
    std::vector<std::string> replyTo;
};

// Records every send; identifiers "id-1", "id-2", … unless told to give none.
class QOBRecordingMessageCenter : public QOBQLXMessageCenter {
public:
    struct Sent {
        uint16_t type;
        KQData data;
        int64_t priority;
        double timeout;
        bool bypassCoupra, skipStorage, expectReply;
        std::optional<std::string> queueOne;
        std::optional<std::string> inReplyTo;
        std::optional<std::string> identifier;
    };
    static std::shared_ptr<QOBRecordingMessageCenter> make() {
        return std::shared_ptr<QOBRecordingMessageCenter>(new QOBRecordingMessageCenter());
    }
    std::optional<std::string>
    sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
        const KQData& data, uint16_t type, int64_t priority, double timeout, bool bypassCoupra, bool skipStorage,
        bool expectReply, const std::optional<std::string>& queueOne) override {
        return record({type, data, priority, timeout, bypassCoupra, skipStorage, expectReply, queueOne, {}, {}});
    }
    std::optional<std::string> sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageInReplyTo(
        const KQData& data, uint16_t type, int64_t priority, double timeout, bool bypassCoupra, bool skipStorage,
        const QOBQLXIncomingMessage& request) override {
        return record({type, data, priority, timeout, bypassCoupra, skipStorage, false, {}, request.identifier, {}});
    }
    std::vector<Sent> sentOfType(uint16_t type) {
        std::lock_guard lock(mutex);
        std::vector<Sent> out;
        for (auto& s : sent)
            if (s.type == type) out.push_back(s);
        return out;
    }
    void outcome(const std::string& identifier, bool success, int64_t code = 0) {
        tellDelegate(identifier, success, success ? nullptr : KQError::errorWithDomain("QLXErrorDomain", code));
    }

    std::mutex mutex;
    std::vector<Sent> sent;
    bool giveIdentifiers = true;

private:
    QOBRecordingMessageCenter() : QOBQLXMessageCenter(false) {}
    std::optional<std::string> record(Sent s) {
        std::lock_guard lock(mutex);
        if (giveIdentifiers) s.identifier = "id-" + std::to_string(++counter);
        sent.push_back(s);
        return s.identifier;
    }
    int counter = 0;
};

inline QOBQLXIncomingMessage incoming(uint16_t type, KQData data, std::string identifier = "watch-1") {
    QOBQLXIncomingMessage m;
    m.type = type;
    m.data = std::move(data);
    m.identifier = std::move(identifier);
    return m;
}
