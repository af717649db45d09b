/*
 * Fixes the memory layout of the audio records, with static assertions on their sizes, and names
 * the codes and flag bits used with them. The stream format is nested in the ranged description
 * and the time stamp appears three times in the cycle record, so a size change in either one also
 * breaks the assertion of the record that holds it.
 */
#pragma once

// The audio server's plain records: property addresses, stream formats, time
// stamps and the IO cycle record, with the four-character codes they use.

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/media/KZObject.h"

// Four-character status codes.
inline constexpr KZStatus kKZHALUnknownPropertyError = KZStatus(KZFourCC("who?"));
// The characters are ASCII, so the cast to the signed status type leaves these codes positive
// ("!siz" is 0x2173697A), while the error codes in KZObject.h are negative.
inline constexpr KZStatus kKZHALBadPropertySizeError = KZStatus(KZFourCC("!siz"));
inline constexpr KZStatus kKZHALUnspecifiedError = KZStatus(KZFourCC("what"));
inline constexpr KZStatus kKZHALUnsupportedOperationError = KZStatus(KZFourCC("unop"));
inline constexpr KZStatus kKZHALNotRunningError = KZStatus(KZFourCC("stop"));
inline constexpr KZStatus kKZHALBadDeviceError = KZStatus(KZFourCC("!dev"));
inline constexpr KZStatus kKZHALIllegalOperationError = KZStatus(KZFourCC("nope"));

inline constexpr uint32_t kKZScopeGlobal = KZFourCC("glob");
inline constexpr uint32_t kKZScopeInput = KZFourCC("inpt");
inline constexpr uint32_t kKZScopeOutput = KZFourCC("outp");

// IO operations.
inline constexpr uint32_t kKZIOOperationReadInput = KZFourCC("read");
// KZFourCC takes exactly four characters and the terminator, so a five-letter word here would not
// compile.
inline constexpr uint32_t kKZIOOperationWriteMix = KZFourCC("rite");

// The plug-in object's own object ID.
inline constexpr uint32_t kKZHALPluginObjectID = 1;

struct KZPropertyAddress {
    uint32_t selector;
    uint32_t scope;
    uint32_t element;
    // Compares all three fields for exact equality; no scope or element value acts as a wildcard.
    bool operator==(const KZPropertyAddress&) const = default;
};

struct KZStreamBasicDescription {
    double sampleRate;
    uint32_t formatID;
    uint32_t formatFlags;
    uint32_t bytesPerPacket;
    uint32_t framesPerPacket;
    uint32_t bytesPerFrame;
    uint32_t channelsPerFrame;
    uint32_t bitsPerChannel;
    // Takes part in the byte comparison below, so two formats that differ only here count as
    // different.
    uint32_t reserved;
};
static_assert(sizeof(KZStreamBasicDescription) == 40);
inline bool KZStreamBasicDescriptionEqual(const KZStreamBasicDescription& a, const KZStreamBasicDescription& b) {
    // Comparing bytes works because the fields fill all 40 bytes (8 + 8 * 4) with no padding
    // between them. Sample rates are compared by bit pattern, so 0.0 and -0.0 differ.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// "48000 Hz 'lpcm' flags 0xC 4 bytes/packet 1 frames/packet 4 bytes/frame 2 channels 16 bits"
std::string KZStreamBasicDescriptionText(const KZStreamBasicDescription& d);
// Interleaved signed 16-bit linear PCM.
KZStreamBasicDescription KZStreamBasicDescriptionLinearPCM16(double sampleRate, uint32_t channels);

struct KZRangedStreamDescription {
    KZStreamBasicDescription format;
    double minimumSampleRate;
    double maximumSampleRate;
};
static_assert(sizeof(KZRangedStreamDescription) == 56);

inline constexpr uint32_t kKZTimeStampSampleTimeValid = 1u << 0;
inline constexpr uint32_t kKZTimeStampHostTimeValid = 1u << 1;

struct KZAudioTimeStamp {
    double sampleTime;
    uint64_t hostTime;
    double rateScalar;
    uint64_t wordClockTime;
    uint8_t timecode[24];
    uint32_t flags;
    uint32_t reserved;
};
static_assert(sizeof(KZAudioTimeStamp) == 64);
// Both the sample time and the host time are valid.
inline bool KZTimeStampIsValid(const KZAudioTimeStamp& s) {
    const uint32_t both = kKZTimeStampSampleTimeValid | kKZTimeStampHostTimeValid;
    // Other flag bits are ignored: flags of 3 or 7 pass, flags of 1 fail.
    return (s.flags & both) == both;
}

struct KZIOCycleInfo {
    uint64_t cycleCounter;
    uint32_t nominalIOBufferFrameSize;
    // Spells out the gap before the 8-byte aligned time stamps: 8 + 4 + 4 puts currentTime at
    // offset 16, and 16 + 3 * 64 + 2 * 8 gives 224.
    uint32_t padding;
    KZAudioTimeStamp currentTime;
    KZAudioTimeStamp inputTime;
    KZAudioTimeStamp outputTime;
    double mainHostTicksPerFrame;
    double deviceHostTicksPerFrame;
};
static_assert(sizeof(KZIOCycleInfo) == 224);
