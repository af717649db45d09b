#include "platform/kits/watchmedia/QOBMessages.h"

#include <cstring>
#include <functional>

#include "platform/media/KQMediaRemote.h"
#include "platform/plist/KQPlist.h"
#include "platform/proto/WPDataReader.h"
#include "platform/proto/WPDataWriter.h"
#include "platform/security/KQCrypto.h"

namespace {

using Field = std::function<bool(uint64_t field, uint8_t wireType, WPDataReader& reader)>;

// Reads every field; false for a malformed record. `field` returns false
// for a value it refuses (too long, wrong wire type).
bool parse(const KQData& data, const Field& field) {
    WPDataReader reader(data.data(), data.size());
    while (reader.hasMoreData() && !reader.hasError()) {
        const uint64_t tag = reader.readVarint();
        if (reader.hasError()) return false;
        const uint64_t number = tag >> 3;
        const uint8_t wireType = uint8_t(tag & 7);
        if (number == 0) return false;
        WPDataReader probe(reader);
        if (!field(number, wireType, probe)) {
            if (probe.position() != reader.position() || probe.hasError()) return false;
            if (!reader.skip(wireType)) return false;
        } else {
            if (probe.hasError()) return false;
            reader = probe;
        }
    }
    return !reader.hasError();
}

// A length-delimited value no longer than `limit`; nullopt (and the reader's
// error) otherwise.
std::optional<KQData> bytes(WPDataReader& reader, uint8_t wireType, size_t limit) {
    const uint8_t* p = nullptr;
    size_t count = 0;
    if (wireType != uint8_t(WPWireType::LengthDelimited) || !reader.readLengthDelimitedView(p, count) || count > limit) {
        reader.setError();
        return std::nullopt;
    }
    return KQData(p, p + count);
}
std::optional<std::string> text(WPDataReader& reader, uint8_t wireType) {
    auto b = bytes(reader, wireType, QOBMaxOptionsLength);
    if (!b) return std::nullopt;
    return std::string(b->begin(), b->end());
}
bool varint(WPDataReader& reader, uint8_t wireType, uint64_t& out) {
    if (wireType != uint8_t(WPWireType::Varint)) {
        reader.setError();
        return false;
    }
    out = reader.readVarint();
    return true;
}
bool real(WPDataReader& reader, uint8_t wireType, double& out) {
    if (wireType != uint8_t(WPWireType::Fixed64)) {
        reader.setError();
        return false;
    }
    out = reader.readDouble();
    return true;
}

void putBytes(WPDataWriter& w, uint64_t field, const std::optional<KQData>& data) {
    if (data) w.writeTaggedLengthDelimited(field, data->data(), data->size());
}
void putText(WPDataWriter& w, uint64_t field, const std::string& s) {
    w.writeTaggedLengthDelimited(field, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
void putVarint(WPDataWriter& w, uint64_t field, uint64_t v) {
    w.writeTag(field, WPWireType::Varint);
    w.writeVarint(v);
}
void putSigned(WPDataWriter& w, uint64_t field, int64_t v) {
    w.writeTag(field, WPWireType::Varint);
    w.writeSInt64(v);
}
void putDouble(WPDataWriter& w, uint64_t field, double v) {
    w.writeTag(field, WPWireType::Fixed64);
    w.writeDouble(v);
}
KQData take(WPDataWriter& w) {
    KQData out = w.takeBytes();
    return out;
}

std::optional<KQData> digestField(WPDataReader& r, uint8_t wt) { return bytes(r, wt, QOBMaxDigestLength); }

}  // namespace

std::optional<KQData> QOBCreateDigestForData(const std::optional<KQData>& data) {
    if (!data || data->empty()) return std::nullopt;
    return KQCrypto::digest(KQDigestAlgorithm::SHA256, *data);
}

bool QOBDigestEqual(const std::optional<KQData>& a, const std::optional<KQData>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

std::optional<QOBRazorezavGetStateMessage> QOBRazorezavGetStateMessage::initWithProtobufData(const KQData& data) {
    QOBRazorezavGetStateMessage m;
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        uint64_t v = 0;
        switch (n) {
            case 1: return varint(r, wt, v) && (m.originIdentifier = int64_t(v), true);
            case 2: return bool(m.nowPlayingInfoDigest = digestField(r, wt));
            case 3: return bool(m.applicationInfoDigest = digestField(r, wt));
            case 4: return bool(m.supportedCommandsDigest = digestField(r, wt));
            case 5: return bool(m.playbackQueueDigest = digestField(r, wt));
            default: return false;
        }
    });
    if (!ok) return std::nullopt;
    return m;
}

KQData QOBRazorezavGetStateMessage::protobufData() const {
    WPDataWriter w;
    if (originIdentifier) putVarint(w, 1, uint64_t(*originIdentifier));
    putBytes(w, 2, nowPlayingInfoDigest);
    putBytes(w, 3, applicationInfoDigest);
    putBytes(w, 4, supportedCommandsDigest);
    putBytes(w, 5, playbackQueueDigest);
    return take(w);
}

QOBRazorezavSetStateMessage
QOBRazorezavSetStateMessage::messageWithNowPlayingInfoApplicationInfoSupportedCommandsPlaybackQueueOriginIdentifier(
    std::optional<KQData> nowPlayingInfo, std::optional<KQData> applicationInfo, std::optional<KQData> supportedCommands,
    std::optional<KQData> playbackQueue, int64_t originIdentifier) {
    return {std::move(nowPlayingInfo), std::move(applicationInfo), std::move(supportedCommands),
            std::move(playbackQueue), originIdentifier};
}

std::optional<QOBRazorezavSetStateMessage> QOBRazorezavSetStateMessage::initWithProtobufData(const KQData& data) {
    QOBRazorezavSetStateMessage m;
    const size_t limit = data.size();
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        uint64_t v = 0;
        switch (n) {
            case 1: return bool(m.nowPlayingInfo = bytes(r, wt, limit));
            case 2: return bool(m.applicationInfo = bytes(r, wt, limit));
            case 3: return bool(m.supportedCommands = bytes(r, wt, limit));
            case 4: return bool(m.playbackQueue = bytes(r, wt, limit));
            case 5: return varint(r, wt, v) && (m.originIdentifier = int64_t(v), true);
            default: return false;
        }
    });
    if (!ok) return std::nullopt;
    return m;
}

KQData QOBRazorezavSetStateMessage::protobufData() const {
    WPDataWriter w;
    putBytes(w, 1, nowPlayingInfo);
    putBytes(w, 2, applicationInfo);
    putBytes(w, 3, supportedCommands);
    putBytes(w, 4, playbackQueue);
    putVarint(w, 5, uint64_t(originIdentifier));
    return take(w);
}

QOBRazorezavSetArtworkMessage QOBRazorezavSetArtworkMessage::messageWithJPEGArtworkOriginalDigestOriginIdentifier(
    std::optional<KQData> jpeg, std::optional<KQData> digest, int64_t originIdentifier) {
    return {std::move(jpeg), std::move(digest), originIdentifier};
}

std::optional<QOBRazorezavSetArtworkMessage> QOBRazorezavSetArtworkMessage::initWithProtobufData(const KQData& data) {
    QOBRazorezavSetArtworkMessage m;
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        uint64_t v = 0;
        switch (n) {
            case 1: return bool(m.jpegArtwork = bytes(r, wt, data.size()));
            case 2: return bool(m.originalDigest = digestField(r, wt));
            case 3: return varint(r, wt, v) && (m.originIdentifier = int64_t(v), true);
            default: return false;
        }
    });
    if (!ok) return std::nullopt;
    return m;
}

KQData QOBRazorezavSetArtworkMessage::protobufData() const {
    WPDataWriter w;
    putBytes(w, 1, jpegArtwork);
    putBytes(w, 2, originalDigest);
    putVarint(w, 3, uint64_t(originIdentifier));
    return take(w);
}

std::optional<QOBSendCommandMessage> QOBSendCommandMessage::initWithProtobufData(const KQData& data) {
    QOBSendCommandMessage m;
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        uint64_t v = 0;
        switch (n) {
            case 1: return varint(r, wt, v) && (m.command = uint32_t(v), true);
            case 2: return bool(m.bundleID = text(r, wt));
            case 3: {
                auto plist = bytes(r, wt, QOBMaxOptionsLength);
                if (!plist) return false;
                const KQValue options = KQPlist::valueFromData(*plist);
                if (!options.isDictionary()) {
                    r.setError();
                    return false;
                }
                m.options = options.dictionaryValue();
                return true;
            }
            case 4: return varint(r, wt, v) && (m.originIdentifier = int64_t(v), true);
            default: return false;
        }
    });
    if (!ok) return std::nullopt;
    return m;
}

KQData QOBSendCommandMessage::protobufData() const {
    WPDataWriter w;
    putVarint(w, 1, command);
    if (bundleID) putText(w, 2, *bundleID);
    if (!options.empty()) putBytes(w, 3, KQPlist::dataFromValue(options, KQPlistFormat::Binary));
    if (originIdentifier) putVarint(w, 4, uint64_t(*originIdentifier));
    return take(w);
}

QOBSendCommandResultMessage QOBSendCommandResultMessage::messageWithErrorCodeHandlerReturnStatusesOriginIdentifier(
    int32_t errorCode, std::vector<int64_t> statuses, int64_t originIdentifier) {
    return {errorCode, std::move(statuses), originIdentifier};
}

std::optional<QOBSendCommandResultMessage> QOBSendCommandResultMessage::initWithProtobufData(const KQData& data) {
    QOBSendCommandResultMessage m;
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        uint64_t v = 0;
        switch (n) {
            case 1: return varint(r, wt, v) && (m.errorCode = int32_t(kq::detail::zigZagDecode64(v)), true);
            case 2:
                if (m.handlerReturnStatuses.size() >= QOBMaxStatuses) {
                    r.setError();
                    return false;
                }
                return varint(r, wt, v) && (m.handlerReturnStatuses.push_back(int64_t(v)), true);
            case 3: return varint(r, wt, v) && (m.originIdentifier = int64_t(v), true);
            default: return false;
        }
    });
    if (!ok) return std::nullopt;
    return m;
}

KQData QOBSendCommandResultMessage::protobufData() const {
    WPDataWriter w;
    putSigned(w, 1, errorCode);
    for (int64_t s : handlerReturnStatuses) putVarint(w, 2, uint64_t(s));
    putVarint(w, 3, uint64_t(originIdentifier));
    return take(w);
}

std::optional<QOBNowPlayingApplicationInfo> QOBNowPlayingApplicationInfo::initWithProtobufData(const KQData& data) {
    QOBNowPlayingApplicationInfo m;
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        uint64_t v = 0;
        std::optional<std::string> s;
        switch (n) {
            case 1: return (s = text(r, wt)) && (m.companionBundleIdentifier = *s, true);
            case 2: return (s = text(r, wt)) && (m.localizedDisplayName = *s, true);
            case 3: return varint(r, wt, v) && (m.playbackState = uint32_t(v), true);
            case 4: return varint(r, wt, v) && (m.processID = int32_t(kq::detail::zigZagDecode64(v)), true);
            default: return false;
        }
    });
    if (!ok) return std::nullopt;
    return m;
}

KQData QOBNowPlayingApplicationInfo::protobufData() const {
    WPDataWriter w;
    if (!companionBundleIdentifier.empty()) putText(w, 1, companionBundleIdentifier);
    if (!localizedDisplayName.empty()) putText(w, 2, localizedDisplayName);
    putVarint(w, 3, playbackState);
    putSigned(w, 4, processID);
    return take(w);
}

std::optional<QOBCloudAvailabilityMessage> QOBCloudAvailabilityMessage::initWithProtobufData(const KQData& data) {
    QOBCloudAvailabilityMessage m;
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        uint64_t v = 0;
        switch (n) {
            case 1: return varint(r, wt, v) && (m.canShowCloudMusic = v != 0, true);
            case 2: return varint(r, wt, v) && (m.hasProperNetworkConditionsToPlayMedia = v != 0, true);
            default: return false;
        }
    });
    if (!ok) return std::nullopt;
    return m;
}

KQData QOBCloudAvailabilityMessage::protobufData() const {
    WPDataWriter w;
    putVarint(w, 1, canShowCloudMusic);
    putVarint(w, 2, hasProperNetworkConditionsToPlayMedia);
    return take(w);
}

KQData QOBOriginInfoArrayToProtobuf(const std::vector<QOBOriginInfo>& infos) {
    WPDataWriter w;
    for (const auto& info : infos) {
        WPDataWriter inner;
        putSigned(inner, 1, info.uniqueIdentifier);
        putText(inner, 2, info.displayName);
        putBytes(inner, 3, info.deviceInfoData);
        putBytes(w, 1, take(inner));
    }
    return take(w);
}

std::optional<std::vector<QOBOriginInfo>> QOBOriginInfoArrayFromProtobuf(const KQData& data) {
    std::vector<QOBOriginInfo> infos;
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        if (n != 1) return false;
        auto entry = bytes(r, wt, data.size());
        if (!entry || infos.size() >= QOBMaxOrigins) {
            r.setError();
            return false;
        }
        QOBOriginInfo info;
        const bool inner = parse(*entry, [&](uint64_t f, uint8_t t, WPDataReader& ir) {
            uint64_t v = 0;
            std::optional<std::string> s;
            std::optional<KQData> d;
            switch (f) {
                case 1: return varint(ir, t, v) && (info.uniqueIdentifier = int32_t(kq::detail::zigZagDecode64(v)), true);
                case 2: return (s = text(ir, t)) && (info.displayName = *s, true);
                case 3: return (d = bytes(ir, t, entry->size())) && (info.deviceInfoData = *d, true);
                default: return false;
            }
        });
        if (!inner) {
            r.setError();
            return false;
        }
        infos.push_back(std::move(info));
        return true;
    });
    if (!ok) return std::nullopt;
    return infos;
}

KQData QOBNowPlayingInfoToProtobuf(const KQDictionary& info) {
    WPDataWriter w;
    auto textOf = [&](const char* key, uint64_t field) {
        if (info[key].isString()) putText(w, field, info[key].stringValue());
    };
    auto realOf = [&](const char* key, uint64_t field) {
        if (info[key].isNumber()) putDouble(w, field, info[key].doubleValue());
    };
    textOf(KQNowPlayingInfoTitle, 1);
    textOf(KQNowPlayingInfoArtist, 2);
    realOf(KQNowPlayingInfoDuration, 3);
    realOf(KQNowPlayingInfoElapsedTime, 4);
    if (info[KQNowPlayingInfoTimestamp].isDate())
        putDouble(w, 5, info[KQNowPlayingInfoTimestamp].dateValue().timeIntervalSinceReferenceDate());
    realOf(KQNowPlayingInfoPlaybackRate, 6);
    if (info.contains(KQNowPlayingInfoIsMusicApp)) putVarint(w, 7, info[KQNowPlayingInfoIsMusicApp].boolValue());
    if (info[QOBAugmentedNowPlayingInfoArtworkDataDigest].isData())
        putBytes(w, 8, info[QOBAugmentedNowPlayingInfoArtworkDataDigest].dataValue());
    return take(w);
}

std::optional<KQDictionary> QOBNowPlayingInfoFromProtobuf(const KQData& data) {
    KQDictionary info;
    const bool ok = parse(data, [&](uint64_t n, uint8_t wt, WPDataReader& r) {
        uint64_t v = 0;
        double d = 0;
        std::optional<std::string> s;
        std::optional<KQData> b;
        switch (n) {
            case 1: return (s = text(r, wt)) && (info.set(KQNowPlayingInfoTitle, *s), true);
            case 2: return (s = text(r, wt)) && (info.set(KQNowPlayingInfoArtist, *s), true);
            case 3: return real(r, wt, d) && (info.set(KQNowPlayingInfoDuration, d), true);
            case 4: return real(r, wt, d) && (info.set(KQNowPlayingInfoElapsedTime, d), true);
            case 5: return real(r, wt, d) && (info.set(KQNowPlayingInfoTimestamp, KQDate(d)), true);
            case 6: return real(r, wt, d) && (info.set(KQNowPlayingInfoPlaybackRate, d), true);
            case 7: return varint(r, wt, v) && (info.set(KQNowPlayingInfoIsMusicApp, v != 0), true);
            case 8: return (b = digestField(r, wt)) && (info.set(QOBAugmentedNowPlayingInfoArtworkDataDigest, *b), true);
            default: return false;
        }
    });
    if (!ok) return std::nullopt;
    return info;
}

KQData QOBSupportedCommandsToProtobuf(const KQArray& commands) {
    WPDataWriter w;
    for (const auto& command : commands) putBytes(w, 1, KQPlist::dataFromValue(command, KQPlistFormat::Binary));
    return take(w);
}
