// The media link's records: the first byte picks the record, the rest is its
// encoding. A record that decodes encodes again to bytes that decode to the
// same encoding (the command's options, a property list, only decode).

#include <functional>

#include "fuzz/KQFuzzTarget.h"
#include "platform/kits/watchmedia/QOBMessages.h"
#include "platform/kits/watchmedia/QOBPlaybackQueue.h"

namespace {

// Decodes a record and encodes it once, then repeats that on the result and traps unless both
// encodings match. Each entry in records() hides its decoder and encoder behind one function from
// bytes to optional bytes, this template serving the types with initWithProtobufData and
// protobufData. The entry point picks one of nine by the first byte, so 17 gives 17 % 9 = 8, the
// decode-only entry. Nothing returned means rejected input on the first pass and a finding on the
// second.
template <class T>
std::optional<KQData> again(const KQData& bytes) {
    auto decoded = T::initWithProtobufData(bytes);
    if (!decoded) return std::nullopt;
    return decoded->protobufData();
}

// The record's encoding after one decode, when it decodes.
const std::vector<std::function<std::optional<KQData>(const KQData&)>>& records() {
    // The order is the input format: the numbers in kqFuzzSeeds() are positions here, so an entry
    // inserted in the middle makes the seeds after it reach the wrong decoder.
    static const std::vector<std::function<std::optional<KQData>(const KQData&)>> all = {
        again<QOBRazorezavGetStateMessage>,
        again<QOBRazorezavSetStateMessage>,
        again<QOBRazorezavSetArtworkMessage>,
        again<QOBSendCommandResultMessage>,
        again<QOBNowPlayingApplicationInfo>,
        again<QOBCloudAvailabilityMessage>,
        [](const KQData& bytes) -> std::optional<KQData> {
            // An array that decodes is encoded as a whole, so the seed with the same origin twice
            // must keep both its elements and their order.
            auto infos = QOBOriginInfoArrayFromProtobuf(bytes);
            if (!infos) return std::nullopt;
            return QOBOriginInfoArrayToProtobuf(*infos);
        },
        [](const KQData& bytes) -> std::optional<KQData> {
            auto info = QOBNowPlayingInfoFromProtobuf(bytes);
            if (!info) return std::nullopt;
            return QOBNowPlayingInfoToProtobuf(*info);
        },
        [](const KQData& bytes) -> std::optional<KQData> {
            (void)QOBSendCommandMessage::initWithProtobufData(bytes);
            (void)QOBPlaybackQueueData::decode(bytes);
            // Returning nothing ends the run after the two decodes, so neither is checked for a
            // round trip.
            return std::nullopt;
        },
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& record = records()[data[0] % records().size()];
    auto once = record(KQData(data + 1, data + size));
    if (!once) return 0;
    auto twice = record(*once);
    // The input itself is not compared, since a peer may order or spell fields differently; only
    // the project's own encoding has to be stable.
    KQ_FUZZ_CHECK(twice && *twice == *once);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto seed = [](uint8_t which, KQData bytes) {
        // The bytes were taken by value, so the choice byte goes into a copy.
        bytes.insert(bytes.begin(), which);
        return bytes;
    };
    QOBRazorezavGetStateMessage get{QOBLocalOriginIdentifier, KQData(32, 1), std::nullopt, KQData(32, 2), std::nullopt};
    QOBSendCommandMessage command;
    command.command = 2;
    command.bundleID = "com.x.player";
    command.options = {{"KQNowPlayingCommandOptionSendOptionsNumber", 4}};
    QOBOriginInfo info{42, "Den", {1, 2}};
    return {
        seed(0, get.protobufData()),
        seed(1, QOBRazorezavSetStateMessage{KQData{1}, KQData{2}, std::nullopt, KQData{4}, 42}.protobufData()),
        seed(2, QOBRazorezavSetArtworkMessage{KQData{0xff, 0xd8}, KQData(32, 3), 42}.protobufData()),
        seed(3, QOBSendCommandResultMessage{-1, {1, 2}, 42}.protobufData()),
        seed(4, QOBNowPlayingApplicationInfo{"com.x.player", "Player", 1, 99}.protobufData()),
        seed(5, QOBCloudAvailabilityMessage{true, false}.protobufData()),
        seed(6, QOBOriginInfoArrayToProtobuf({info, info})),
        seed(7, QOBNowPlayingInfoToProtobuf({{"KQNowPlayingInfoTitle", "T"}, {"KQNowPlayingInfoElapsedTime", 3.5}})),
        seed(8, command.protobufData()),
    };
}
