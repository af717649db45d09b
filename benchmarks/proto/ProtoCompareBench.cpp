// Our protobuf runtime against libprotobuf on the same messages: the
// calendar ICS wrapper (4 and 32 metadata entries) and the registry terms
// event. Every benchmark first checks that both sides give the same bytes
// (and read back the same values), so the comparison is of equal work.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "compare.pb.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "proto comparison: %s\n", what);
    std::abort();
}

// Our messages take and return bytes as KQData while libprotobuf uses std::string, so this copy
// brings both to one type for filling fields and for the comparisons in check().
KQData bytesOf(const std::string& s) { return KQData(s.begin(), s.end()); }

// The size is a floor, not the exact length: whole lines are added until it is reached, and the
// footer comes on top. For 600, the 62-byte head needs 14 lines of 41 bytes to reach 636, and the
// 27-byte footer makes 663.
std::string ics(size_t size) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Planning\r\n";
    while (text.size() < size) text += "DESCRIPTION:a line of the event's notes\r\n";
    return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One message held twice, once per runtime, with equal content. The empty pointer makes a blank
// message of the same type as ours to decode into; theirs needs no such pointer because
// Message::New() does that job.
struct Pair {
    std::shared_ptr<WPCodable> ours;
    std::unique_ptr<google::protobuf::Message> theirs;
    std::shared_ptr<WPCodable> (*empty)();
};

// Wraps the concrete type's init() in a plain function that returns the base pointer, so Pair can
// hold one function pointer type for both kinds of message.
template <class T>
std::shared_ptr<WPCodable> emptyOf() {
    return T::init();
}

// Fills both messages side by side. A field set on one side only, or to another value, makes
// check() abort the run, so setters have to be added in pairs here and in termsEvent().
Pair icsWrapper(int entries) {
    auto ours = ZAVPBICSWrapper::init();
    auto theirs = std::make_unique<kqbench::ICSWrapper>();
    const std::string data = ics(600);
    ours->setICSData(bytesOf(data));
    theirs->set_icsdata(data);
    auto id = ZAVPBCalendarIdentifier::init();
    id->setIdentifier(std::string("6A1F0C22-9B7E-4C1D-8F0A-3D2E1B4C5A69"));
    id->setIsDefaultLocalCalendar(true);
    ours->setCalendarIdentifier(id);
    theirs->mutable_calendaridentifier()->set_identifier("6A1F0C22-9B7E-4C1D-8F0A-3D2E1B4C5A69");
    theirs->mutable_calendaridentifier()->set_isdefaultlocalcalendar(true);
    ours->setCalendarItemCount(entries);
    theirs->set_calendaritemcount(entries);
    for (int i = 0; i < entries; ++i) {
        const std::string key = "item-" + std::to_string(i) + "-0F3C9A7E-2B41-4D8E-A6C5-91E07B3D2F18";
        ours->addMetadataKeys(key);
        theirs->add_metadatakeys(key);
        auto m = ZAVPBICSWrapperMetadata::init();
        // This appends the entry at once and returns a pointer into theirs, which owns it. Our
        // entry m is filled first and joins ours at the end of the loop body.
        auto* t = theirs->add_metadatavalues();
        m->setSelfAttendeeEmail(std::string("someone@example.org"));
        t->set_selfattendeeemail("someone@example.org");
        // Cycles through 0, 1, 2, so entries 0, 3, 6 and so on set an explicit zero, just as odd
        // entries set a false flag below. Both runtimes must treat such a set field alike for the
        // bytes to match.
        m->setInvitationStatus(uint64_t(i % 3));
        t->set_invitationstatus(uint64_t(i % 3));
        m->setEntityType(2);
        t->set_entitytype(2);
        m->setInvitationChangedPropertyFlagTime(i % 2 == 0);
        t->set_flagtime(i % 2 == 0);
        m->setSelfAttendeeUUID(std::string("C0FFEE00-1234-4ABC-8DEF-001122334455"));
        t->set_selfattendeeuuid("C0FFEE00-1234-4ABC-8DEF-001122334455");
        // The multiplier varies the text length: entry 0 gives ext-0 and entry 31 gives
        // ext-245489.
        m->setExternalID("ext-" + std::to_string(i * 7919));
        t->set_externalid("ext-" + std::to_string(i * 7919));
        m->setAttendeeStatus(uint64_t(i));
        t->set_attendeestatus(uint64_t(i));
        m->setStartDate(820000000.0 + i * 3600.0);
        t->set_startdate(820000000.0 + i * 3600.0);
        ours->addMetadataValues(m);
    }
    ours->setSyncID(std::string("sync-00000042"));
    theirs->set_syncid("sync-00000042");
    ours->setDisplayOrder(7);
    theirs->set_displayorder(7);
    // The emptyOf argument must name the type of ours, or check() and the decode benchmark would
    // read the bytes into a different message type.
    return {ours, std::move(theirs), &emptyOf<ZAVPBICSWrapper>};
}

// Sets only scalar, string and bytes fields, with nothing nested or repeated, and the 900-byte
// text makes up most of the payload.
Pair termsEvent() {
    auto ours = VXPBTermsEvent::init();
    auto theirs = std::make_unique<kqbench::TermsEvent>();
    const std::string device(16, '\x5A');
    const std::string terms(900, 'T');
    ours->setDeviceID(bytesOf(device));
    theirs->set_deviceid(device);
    ours->setDocumentationID(std::string("watch-terms-2026"));
    theirs->set_documentationid("watch-terms-2026");
    ours->setTermsText(bytesOf(terms));
    theirs->set_termstext(terms);
    ours->setEventType(1);
    theirs->set_eventtype(1);
    ours->setEventDate(820058717.5);
    theirs->set_eventdate(820058717.5);
    ours->setPresentationReason(std::string("pairing"));
    theirs->set_presentationreason("pairing");
    ours->setDisplayDeviceName(std::string("Someone's Watch"));
    theirs->set_displaydevicename("Someone's Watch");
    ours->setDisplayDeviceSerialNumber(std::string("FH7Q2KD9X1"));
    theirs->set_displaydeviceserialnumber("FH7Q2KD9X1");
    ours->setLoggingProcessName(std::string("veskaregistryd"));
    theirs->set_loggingprocessname("veskaregistryd");
    return {ours, std::move(theirs), &emptyOf<VXPBTermsEvent>};
}

// 0 and 1 pick the wrapper with 4 or 32 entries, and any other number gives the terms event.
// label() repeats this mapping and the DenseRange calls supply the numbers, so a new case touches
// all three.
Pair make(int which) {
    if (which == 0) return icsWrapper(4);
    if (which == 1) return icsWrapper(32);
    return termsEvent();
}

const char* label(int which) { return which == 0 ? "ICSWrapper/4" : which == 1 ? "ICSWrapper/32" : "TermsEvent"; }

// Same bytes both ways, and each side reads the other's bytes back to an equal message.
void check(const Pair& p) {
    const KQData ours = p.ours->data();
    const std::string theirs = p.theirs->SerializeAsString();
    if (ours != bytesOf(theirs)) fail("the encodings differ");
    // New() gives an empty message of the same concrete type. Comparing its re-encoding with the
    // first one stands in for a field-by-field comparison.
    std::unique_ptr<google::protobuf::Message> back(p.theirs->New());
    if (!back->ParseFromArray(ours.data(), int(ours.size())) || back->SerializeAsString() != theirs)
        fail("libprotobuf does not read our bytes back");
    auto fresh = p.empty();
    // The bytes are known to be equal by now, so this tests our decoder: isEqual compares the
    // values it read with the message they came from.
    if (!fresh->readFromData(bytesOf(theirs)) || !fresh->isEqual(*p.ours)) fail("we do not read its bytes back");
}

// Building and checking happen before the loop, so neither is timed. An iteration covers the
// encoding plus allocating and freeing its buffer.
void BM_EncodeOurs(benchmark::State& state) {
    Pair p = make(int(state.range(0)));
    check(p);
    for (auto _ : state) {
        KQData bytes = p.ours->data();
        // Keeps the compiler from dropping an encoding whose result is otherwise unused.
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(label(int(state.range(0))));
}

void BM_EncodeLibprotobuf(benchmark::State& state) {
    Pair p = make(int(state.range(0)));
    check(p);
    for (auto _ : state) {
        std::string bytes = p.theirs->SerializeAsString();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(label(int(state.range(0))));
}

// Decoding into a fresh message each time, as a receiver does.
void BM_DecodeOurs(benchmark::State& state) {
    Pair p = make(int(state.range(0)));
    check(p);
    // Encoded once, outside the timing. check() has shown that the input of BM_DecodeLibprotobuf
    // is the same bytes.
    const KQData bytes = p.ours->data();
    for (auto _ : state) {
        auto message = p.empty();
        if (!message->readFromData(bytes)) fail("decode failed");
        benchmark::DoNotOptimize(message.get());
    }
    state.SetLabel(label(int(state.range(0))));
}

void BM_DecodeLibprotobuf(benchmark::State& state) {
    Pair p = make(int(state.range(0)));
    check(p);
    const std::string bytes = p.theirs->SerializeAsString();
    for (auto _ : state) {
        // Allocated inside the loop to match empty() in BM_DecodeOurs, so both timings include
        // creating and destroying the message.
        std::unique_ptr<google::protobuf::Message> message(p.theirs->New());
        if (!message->ParseFromString(bytes)) fail("decode failed");
        benchmark::DoNotOptimize(message.get());
    }
    state.SetLabel(label(int(state.range(0))));
}

}  // namespace

// DenseRange includes both ends, so each benchmark runs with 0, 1 and 2, the numbers make()
// expects.
BENCHMARK(BM_EncodeOurs)->DenseRange(0, 2);
BENCHMARK(BM_EncodeLibprotobuf)->DenseRange(0, 2);
BENCHMARK(BM_DecodeOurs)->DenseRange(0, 2);
BENCHMARK(BM_DecodeLibprotobuf)->DenseRange(0, 2);
