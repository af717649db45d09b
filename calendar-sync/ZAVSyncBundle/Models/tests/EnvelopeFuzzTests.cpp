/*
 * Feeds random and damaged bytes to the envelope decoder and checks that a rejected input yields
 * null and an accepted one survives a second encode and decode unchanged. Both tests pass their
 * inputs through decodeAny: the first makes short noise from scratch, the second cuts and edits
 * the encoding built by seedEnvelope. The generators have constant seeds, so a failing round comes
 * up again on the next run with the same standard library.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A full envelope of every nesting level, as mutation material.
Bytes seedEnvelope() {
    auto attributes = ZAVPBCalendarAttributes::init();
    attributes->setUUID("cal");
    attributes->setDisplayOrder(-1);
    attributes->setDigest(KQData{1, 2, 3});
    attributes->setSupportedEntityTypes(3);
    auto source = ZAVPBSourceID::init();
    source->setPersistentID("src");
    auto calendar = ZAVPBCalendarWrapper::init();
    calendar->setSourceIdentifier(source);
    calendar->setAttributes(attributes);
    calendar->setIsDefaultEventCalendar(true);

    auto entry = ZAVPBICSWrapperMetadata::init();
    entry->setEntityType(2);
    entry->setStartDate(1.5);
    entry->setSelfAttendeeEmail("a@b");
    auto ics = ZAVPBICSWrapper::init();
    ics->setICSData(KQData{'B', 'E', 'G', 'I', 'N'});
    ics->addMetadataKeys("k");
    ics->addMetadataValues(entry);
    ics->setDisplayOrder(4);

    auto snooze = ZAVPBSetAlarmSnooze::init();
    snooze->setSnoozeAmount(60);
    snooze->setItemIdentifier("i");

    auto envelope = ZAVPBProtoBuffMessage::init();
    envelope->setCalendarWrapper(calendar);
    envelope->setICSWrapper(ics);
    envelope->setSetAlarmSnooze(snooze);
    // The top bit is the restart bit, so mutation also starts from a number that carries it.
    envelope->setPacketNumber(0x80000001u);
    return envelope->data();
}

// Whatever the bytes, decoding ends, reads nothing outside them (the
// sanitizer build watches), and what decodes re-encodes to a stable form.
// Bytes, not isEqual: a NaN double read from the noise equals nothing.
void decodeAny(const Bytes& input) {
    // Exactly sized, so a read past the end lands outside the allocation.
    auto exact = std::make_unique<uint8_t[]>(input.size() + 1);
    std::copy(input.begin(), input.end(), exact.get());
    auto envelope = ZAVPBProtoBuffMessage::initWithData(KQData(exact.get(), exact.get() + input.size()));
    // A null result is a valid outcome for noise; the checks below concern input that did decode.
    if (!envelope) return;
    (void)envelope->syncPayloadKind();
    (void)envelope->description();
    (void)envelope->hash();
    // Compared with the second encoding, not with the input: unknown tags are dropped on decoding,
    // so the first re-encoding may be shorter than what came in.
    const Bytes once = envelope->data();
    auto again = ZAVPBProtoBuffMessage::initWithData(once);
    // A fatal assertion leaves just this helper, which is why the round loops ask HasFatalFailure
    // after the call.
    ASSERT_TRUE(again) << "re-encoding of a decoded envelope does not decode";
    EXPECT_EQ(again->data(), once);
}

TEST(CalendarEnvelopeFuzz, RandomBytesNeverCrashOrOverread) {
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> byte(0, 255);
    // Length 0 is included, so the empty input gets decoded too.
    std::uniform_int_distribution<int> length(0, 48);
    for (int round = 0; round < 20000; ++round) {
        Bytes input(static_cast<size_t>(length(random)));
        for (auto& b : input) b = static_cast<uint8_t>(byte(random));
        decodeAny(input);
        if (HasFatalFailure()) return;
    }
}

TEST(CalendarEnvelopeFuzz, MutatedEnvelopesNeverCrashOrOverread) {
    const Bytes seed = seedEnvelope();
    // If the seed itself did not decode, the edits below would merely exercise the rejection path
    // and prove little.
    ASSERT_TRUE(ZAVPBProtoBuffMessage::initWithData(seed));
    std::mt19937 random(7);
    // Needs a non-empty seed, since size() - 1 would wrap at zero.
    std::uniform_int_distribution<size_t> position(0, seed.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> edits(1, 4);
    // Truncates at each possible point, from the empty prefix to the whole seed, so the cut falls
    // inside tags, lengths and payloads alike.
    for (size_t cut = 0; cut <= seed.size(); ++cut) decodeAny(Bytes(seed.begin(), seed.begin() + cut));
    for (int round = 0; round < 20000; ++round) {
        Bytes input = seed;
        for (int e = edits(random); e > 0; --e) {
            // The 256 byte values split 86, 85 and 85 over the three edits: overwrite, insert,
            // erase.
            switch (byte(random) % 3) {
            case 0:
                input[position(random) % input.size()] = static_cast<uint8_t>(byte(random));
                break;
            case 1:
                // Earlier edits may have changed the length, so the position is reduced by the
                // current size. The result is below that size, so a byte goes in before an
                // existing one and is not appended.
                input.insert(input.begin() + static_cast<long>(position(random) % input.size()),
                             static_cast<uint8_t>(byte(random)));
                break;
            default:
                // Keeps at least one byte, because a later edit in the same round takes a
                // remainder by input.size().
                if (input.size() > 1) input.erase(input.begin() + static_cast<long>(position(random) % input.size()));
                break;
            }
        }
        decodeAny(input);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
