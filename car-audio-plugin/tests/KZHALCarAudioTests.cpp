/*
 * Drives the car audio driver, its devices and its streams in process and checks what they
 * publish, log and move. A test first describes a car to the car link, then load() creates the
 * host, whose property, configuration and IO calls go by object ID. Results are read back from the
 * car link's records, the log and the error log. Writes of a type, format or rate queue a change
 * that takes effect in performPendingConfigChanges, and a stream must be active before startIO to
 * move audio. The host clock is set by hand. Some tests skip the host and call class tables
 * directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "car-audio-plugin/KZHALCarAudioPlugin.h"
#include "car-audio-plugin/KZHALCarAudioPrivate.h"
#include "platform/dispatch/KQClock.h"
#include "platform/media/KZAudioServerHost.h"
#include "platform/media/KZCarLink.h"
#include "platform/media/KZCarLinkAudio.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// A four-character literal is an array of five with its closing null, so a selector of the wrong
// length doesn't compile.
constexpr uint32_t sel(const char (&s)[5]) { return KZFourCC(s); }
// The element is 0 and the scope global unless the test names another, as it must for latency or
// for the streams of one direction.
KZPropertyAddress address(const char (&s)[5], uint32_t scope = kKZScopeGlobal) { return {KZFourCC(s), scope, 0}; }

// Where the host clock stands at the start of a test. The tests count ticks as nanoseconds, so
// 5'000'000 more is 5 ms. The value is large enough for a stamp to lie before it without wrapping.
constexpr uint64_t kStartTicks = 10'000'000'000;

// The car link, the host clock and the log configuration are static state shared by the tests, so
// SetUp puts them in a known condition and TearDown undoes that.
class CarAudioTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KZCarLink::reset();
        // Audio for the car is kept in memory, which lets tests supply input with setMemoryInput
        // and look at memoryOutput.
        KZCarLinkAudio::useMemory();
        KQHostClock::setTicksForTesting(kStartTicks);
        KQLogCategoryConfigure("KZHALCarAudioDevice", 0);
        KQLogCategoryConfigure("KZHALCarAudioStream", 0);
        formats_ = KZRef<>::adopt(KZCarLink::formatsCreate(KZCarLinkStandardFormats()));
        provider_ = KZRef<>::adopt(KZCarLink::providerCreate({}));
    }
    void TearDown() override {
        // The host goes first, while the car link its devices were built on is still in place. As
        // a member it would otherwise live until after TearDown.
        host_.reset();
        KZCarLink::reset();
        KQHostClock::clearTicksForTesting();
        KQLogCategoryResetConfiguration();
        KQTestEnvironment::TearDown();
    }

    KZTypeRef addEndpoint(const KZCarEndpointConfig& config = {}) { return KZCarLink::addEndpoint(config); }
    // Takes formats_ and provider_ as they are at the time of the call. A test that wants other
    // formats has to replace formats_ before it adds the stream.
    KZTypeRef addStream(KZTypeRef endpoint, const KZCarStreamConfig& config = {}) {
        return KZCarLink::addStream(endpoint, config, formats_.get(), provider_.get());
    }
    // A car with one main audio stream; answers the endpoint stream.
    KZTypeRef addCar(const KZCarStreamConfig& config = {}) { return stream_ = addStream(addEndpoint(), config); }

    // Must follow the adding of a car, because it insists on at least one device. It makes the
    // first device the target of the helpers that use device_. A failed assertion leaves this
    // helper, not the test.
    void load() {
        std::string error;
        host_ = KZAudioServerHost::withFactory(&DashloHALPlugin_Create, kKZAudioServerPluginTypeUUID, &error);
        ASSERT_TRUE(host_) << error;
        ASSERT_EQ(host_->initialize(), 0);
        devices_ = host_->deviceIDs();
        ASSERT_FALSE(devices_.empty());
        device_ = devices_[0];
    }

    uint32_t u32(uint32_t id, const KZPropertyAddress& a) {
        // An odd start value, so that a read that writes nothing is not taken for a plausible 0 or
        // 1.
        uint32_t value = 0xDEAD;
        EXPECT_EQ(host_->getValue(id, a, &value), 0) << KZFourCCString(a.selector);
        return value;
    }
    // Lists the stream IDs of device_ in one scope, with room for four. The size comes back in
    // bytes, so 8 means two streams.
    std::vector<uint32_t> streams(uint32_t scope) {
        uint32_t ids[4] = {};
        uint32_t size = 0;
        EXPECT_EQ(host_->getProperty(device_, {sel("stm#"), scope, 0}, sizeof ids, &size, ids), 0);
        return std::vector<uint32_t>(ids, ids + size / 4);
    }
    // Returns the status unchecked, so that tests can use it for refused writes as well.
    KZStatus setU32(uint32_t id, const KZPropertyAddress& a, uint32_t value) {
        return host_->setProperty(id, a, 4, &value);
    }
    // Needed before startIO for a stream that is to move audio, as the start attaches what is
    // active at that moment.
    void activate(uint32_t streamID) { ASSERT_EQ(setU32(streamID, address("sact"), 1), 0); }

    KZStreamBasicDescription currentFormat(uint32_t id) {
        KZStreamBasicDescription f{};
        EXPECT_EQ(host_->getValue(id, address("sfmt"), &f), 0);
        return f;
    }
    // The error logger's latest report since the previous call, or a zero
    // status when nothing new was reported.
    std::pair<KZStatus, std::string> lastError() {
        const auto entries = KZCarLink::errorLog();
        // Remembers how long the log was, so a report is handed out once. With 2 entries seen and
        // 4 present it answers the fourth, and the third is passed over for good. Tests also call
        // this just to discard earlier reports.
        const size_t seen = std::exchange(errorsSeen_, entries.size());
        return entries.size() > seen ? entries.back() : std::pair<KZStatus, std::string>{0, ""};
    }
    // Looks for a part of a line anywhere in the captured log, so a match may stem from an earlier
    // step of the same test.
    bool logged(const std::string& text) {
        for (const auto& line : log().lines()) {
            if (line.fullText.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Input and output get the same sample time, so one helper serves reads and writes.
    static KZIOCycleInfo cycle(double sampleTime) {
        KZIOCycleInfo c{};
        c.inputTime.sampleTime = sampleTime;
        c.outputTime.sampleTime = sampleTime;
        return c;
    }
    void setStamp(double sampleTime, uint64_t hostTime) {
        KZAudioTimeStamp s{};
        s.sampleTime = sampleTime;
        s.hostTime = hostTime;
        // Marks both times as valid. Tests that never set a stamp leave the provider without one,
        // and the device then has to make up its own.
        s.flags = kKZTimeStampSampleTimeValid | kKZTimeStampHostTimeValid;
        KZCarLink::setProviderStamp(provider_.get(), s);
    }

    KZRef<> formats_;
    KZRef<> provider_;
    // The stream added by addCar, held as a plain reference that the fixture doesn't release.
    KZTypeRef stream_ = nullptr;
    std::unique_ptr<KZAudioServerHost> host_;
    std::vector<uint32_t> devices_;
    // The device that streams() and most tests address. A test with two devices points it at the
    // second one by hand.
    uint32_t device_ = 0;
    // Length of the error log at the last call of lastError(), so the next call can tell a new
    // report from an old one.
    size_t errorsSeen_ = 0;
};

// Factory and endpoint manager.

TEST_F(CarAudioTest, TheFactoryAnswersOnlyTheAudioServerTypeAndAlwaysTheSameDriver) {
    // A well-formed UUID of some other type, so the refusal is due to the type and not to a bad
    // argument.
    KZRef<> other = KZRef<>::adopt(KZUUIDCreateFromString("00000000-1111-2222-3333-444444444444"));
    EXPECT_EQ(DashloHALPlugin_Create(nullptr, other.get()), nullptr);
    EXPECT_EQ(DashloHALPlugin_Create(nullptr, nullptr), nullptr);
    KZRef<> type = KZRef<>::adopt(KZUUIDCreateFromString(kKZAudioServerPluginTypeUUID));
    void* first = DashloHALPlugin_Create(nullptr, type.get());
    ASSERT_NE(first, nullptr);
    // The second request gives the same pointer, which means that callers share one driver and its
    // state.
    EXPECT_EQ(DashloHALPlugin_Create(nullptr, type.get()), first);
    EXPECT_EQ(KZHALDriverFromReference(first), ZanthHALPluginDriverGetInterface());
    KZHALDriverFromReference(first)->teardown(first);
}

TEST_F(CarAudioTest, TheEndpointManagerCallbackHandsOutOneOwnedReferencePerCall) {
    KZTypeRef manager = nullptr;
    ASSERT_EQ(carPlugin_InstantiateDashloEndpointManager(nullptr, &manager), 0);
    // Taken while the first reference is held, so the second call has to raise it by exactly one.
    // Both references are then released here, as the callback hands over ownership.
    const int count = manager->retainCount();
    KZTypeRef again = nullptr;
    ASSERT_EQ(carPlugin_InstantiateDashloEndpointManager(nullptr, &again), 0);
    EXPECT_EQ(again, manager);
    EXPECT_EQ(manager->retainCount(), count + 1);
    KZRelease(again);
    KZRelease(manager);

    KZCarLink::setManagerLookupStatus(-5);
    // A marker that is compared but not followed. It shows that a failed lookup leaves the
    // caller's variable alone.
    KZTypeRef untouched = reinterpret_cast<KZTypeRef>(0x1);
    EXPECT_EQ(carPlugin_InstantiateDashloEndpointManager(nullptr, &untouched), -5);
    EXPECT_EQ(untouched, reinterpret_cast<KZTypeRef>(0x1));
}

// Device creation.

TEST_F(CarAudioTest, DeviceCreationRefusesWhatItCannotPublish) {
    KZRef<> mapper;
    ASSERT_EQ(ZanthHALAudioObjectMapperCreate(nullptr, mapper.out()), 0);
    KZHALHost host{};
    // One refused combination of endpoint and stream, with the status that creation must answer.
    struct Case {
        const char* what;
        KZCarEndpointConfig endpoint;
        KZCarStreamConfig stream;
        KZStatus status;
    };
    KZCarStreamConfig screen;
    screen.type = kZanthEndpointStreamType_Screen;
    KZCarStreamConfig otherSubType;
    otherSubType.subType = "AudioAux";
    KZCarStreamConfig noFormats;
    noFormats.failingProperty = kKZEndpointStreamDashloAudioProperty_DashloAudioFormats;
    noFormats.failingPropertyStatus = -1234;
    // Empty braces stand for the default endpoint or stream, so a row differs from a good car in
    // one respect. Endpoint faults give the not-ready error and stream faults the unsupported
    // error, while a failed property copy passes its own status, -1234, through unchanged.
    const Case cases[] = {
        {"not activated", {"Car", kZanthEndpointTransportType_USB, false}, {}, kKZNotReadyErr},
        {"no name", {"", kZanthEndpointTransportType_USB, true}, {}, kKZNotReadyErr},
        {"bluetooth", {"Car", "Bluetooth", true}, {}, kKZNotReadyErr},
        {"not audio", {}, screen, kKZUnsupportedErr},
        {"other sub-type", {}, otherSubType, kKZUnsupportedErr},
        {"failed copy", {}, noFormats, -1234},
    };
    for (const Case& c : cases) {
        KZTypeRef endpoint = addEndpoint(c.endpoint);
        KZTypeRef stream = addStream(endpoint, c.stream);
        KZTypeRef device = nullptr;
        EXPECT_EQ(KZHALCarAudioDeviceCreateForEndpointStream(nullptr, mapper.get(), &host, endpoint, stream, &device),
                  c.status)
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
        // A refused device must leave no object behind, or the host could still find it by ID.
        EXPECT_EQ(ZanthHALAudioObjectMapperCount(mapper.get()), 0u) << c.what;
        // Asked for in every round, so a report left by one row can't satisfy the check of the
        // next.
        EXPECT_EQ(lastError(), std::make_pair(c.status, std::string("KZHALCarAudioDeviceCreateForEndpointStream")))
            << c.what;
    }
    KZTypeRef endpoint = addEndpoint();
    KZTypeRef stream = addStream(endpoint);
    KZTypeRef device = nullptr;
    // The mapper, the host and the result pointer are left out in turn. Each refusal must be
    // reported anew, since lastError() doesn't repeat an old entry.
    const auto nullArgument = std::make_pair(kKZParamErr, std::string("KZHALCarAudioDeviceCreateForEndpointStream"));
    EXPECT_EQ(KZHALCarAudioDeviceCreateForEndpointStream(nullptr, nullptr, &host, endpoint, stream, &device), kKZParamErr);
    EXPECT_EQ(lastError(), nullArgument);
    EXPECT_EQ(KZHALCarAudioDeviceCreateForEndpointStream(nullptr, mapper.get(), nullptr, endpoint, stream, &device), kKZParamErr);
    EXPECT_EQ(lastError(), nullArgument);
    EXPECT_EQ(KZHALCarAudioDeviceCreateForEndpointStream(nullptr, mapper.get(), &host, endpoint, stream, nullptr), kKZParamErr);
    EXPECT_EQ(lastError(), nullArgument);
    KZTypeRef made = nullptr;
    EXPECT_EQ(KZHALCarAudioStreamCreate(nullptr, mapper.get(), &host, 0, stream, false, stream, &made), kKZParamErr);
    EXPECT_EQ(lastError(), std::make_pair(kKZParamErr, std::string("KZHALCarAudioStreamCreate")));
}

TEST_F(CarAudioTest, MainAndAlternateDevicesHaveTheirStreamsAndFirstFormats) {
    KZTypeRef endpoint = addEndpoint();
    addStream(endpoint);
    KZCarStreamConfig alt;
    // A second stream on the same endpoint gives a second device, not a second pair of streams on
    // the first.
    alt.subType = kZanthEndpointStreamSubType_AudioAlt;
    alt.identifier = "car-audio-alt";
    addStream(endpoint, alt);
    load();
    ASSERT_EQ(devices_.size(), 2u);

    // The global scope lists both directions. The order is part of what is checked: input at index
    // 0, output at index 1.
    const std::vector<uint32_t> both = streams(kKZScopeGlobal);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(u32(both[0], address("sdir")), 1u);  // input first
    EXPECT_EQ(u32(both[1], address("sdir")), 0u);
    EXPECT_EQ(u32(device_, address("stat")), sel("atme"));
    EXPECT_EQ(currentFormat(both[1]).channelsPerFrame, 2u);

    // Turns streams() and the reads below to the alternate device, which has an output and no
    // input.
    device_ = devices_[1];
    EXPECT_EQ(streams(kKZScopeInput).size(), 0u);
    ASSERT_EQ(streams(kKZScopeOutput).size(), 1u);
    EXPECT_EQ(u32(device_, address("stat")), sel("atdf"));
    EXPECT_EQ(u32(device_, address("stst")), sel("stal"));
    EXPECT_EQ(currentFormat(streams(kKZScopeOutput)[0]).channelsPerFrame, 1u);
    // The question mark stands where the old type would be, as the device had none before its
    // first.
    EXPECT_TRUE(logged("HALCarAudioDevice-AudioAlt Changing Audio Type: ? -> default"));
}

TEST_F(CarAudioTest, TheDevicePropertyTable) {
    KZCarEndpointConfig wifi;
    // The transport decides the 'sttt' value in the table below, which is 'stwl' for this one.
    wifi.transport = kZanthEndpointTransportType_WiFi;
    stream_ = addStream(addEndpoint(wifi));
    load();
    struct Row {
        const char* selector;
        uint32_t scope;
        uint32_t size;
        uint32_t value;
    };
    // Selectors with one 32-bit value. Latency depends on the scope: 960 frames, or 20 ms at 48000
    // Hz, for input and output, and 0 for global. The buffer size and the zero stamp period are
    // both 480 frames, or 10 ms.
    const Row rows[] = {
        {"akin", kKZScopeGlobal, 4, device_},   {"bcls", kKZScopeGlobal, 4, sel("aobj")},
        {"clas", kKZScopeGlobal, 4, sel("adev")}, {"clkd", kKZScopeGlobal, 4, 0},
        {"clok", kKZScopeGlobal, 4, sel("mavg")}, {"cstb", kKZScopeGlobal, 4, 1},
        {"dflt", kKZScopeGlobal, 4, 0},          {"fsiz", kKZScopeGlobal, 4, 480},
        {"goin", kKZScopeGlobal, 4, 0},          {"hidn", kKZScopeGlobal, 4, 0},
        {"livn", kKZScopeGlobal, 4, 1},          {"ltnc", kKZScopeInput, 4, 960},
        {"ltnc", kKZScopeOutput, 4, 960},        {"ltnc", kKZScopeGlobal, 4, 0},
        {"oink", kKZScopeGlobal, 4, 0xFFFFFFFF}, {"ring", kKZScopeGlobal, 4, 480},
        {"saft", kKZScopeGlobal, 4, 0},          {"sflt", kKZScopeGlobal, 4, 0},
        {"stat", kKZScopeGlobal, 4, sel("atme")}, {"stdv", kKZScopeGlobal, 4, 1},
        {"stst", kKZScopeGlobal, 4, sel("stmn")}, {"sttt", kKZScopeGlobal, 4, sel("stwl")},
        {"tran", kKZScopeGlobal, 4, sel("strk")},
    };
    for (const Row& r : rows) {
        // KZFourCC takes an array of five characters, so the pointer is cast back to one. This
        // holds as long as a selector in the table has exactly four characters.
        const KZPropertyAddress a{KZFourCC(*reinterpret_cast<const char(*)[5]>(r.selector)), r.scope, 0};
        EXPECT_TRUE(host_->hasProperty(device_, a)) << r.selector;
        EXPECT_EQ(host_->propertyDataSize(device_, a), r.size) << r.selector;
        EXPECT_EQ(u32(device_, a), r.value) << r.selector;
        uint32_t size = 0;
        // Two bytes can't hold a 32-bit value, so the read must be refused rather than cut short.
        uint8_t small[2];
        EXPECT_EQ(host_->getProperty(device_, a, 2, &size, small), kKZHALBadPropertySizeError) << r.selector;
    }
    uint32_t size = 0;
    // Five entries of three 32-bit words make 60 bytes, and 59 is refused. The fifth entry starts
    // at index 12 with its selector, and index 14 is its last word.
    uint32_t custom[15] = {};
    EXPECT_EQ(host_->getProperty(device_, address("cust"), 59, &size, custom), kKZHALBadPropertySizeError);
    ASSERT_EQ(host_->getProperty(device_, address("cust"), 60, &size, custom), 0);
    EXPECT_EQ(custom[0], sel("stat"));
    EXPECT_EQ(custom[12], sel("flus"));
    EXPECT_EQ(custom[14], sel("raww"));
    uint32_t channels[2] = {};
    ASSERT_EQ(host_->getProperty(device_, address("dch2"), 8, &size, channels), 0);
    EXPECT_EQ(channels[1], 2u);
    // The device has no controls. An empty list is a success of size 0, even with no buffer to
    // write to.
    EXPECT_EQ(host_->getProperty(device_, address("ctrl"), 0, &size, nullptr), 0);
    EXPECT_EQ(size, 0u);
    double rate = 0;
    ASSERT_EQ(host_->getValue(device_, address("nsrt"), &rate), 0);
    EXPECT_EQ(rate, 48000);
    // There is room for two ranges, but the size of 16 bytes shows one, a pair of doubles for the
    // lowest and highest rate.
    double ranges[4] = {};
    ASSERT_EQ(host_->getProperty(device_, address("nsr#"), 32, &size, ranges), 0);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(ranges[0], 48000);
    for (const char* s : {"lnam", "uid ", "muid", "lmak"}) {
        KZTypeRef text = nullptr;
        const KZPropertyAddress a{KZFourCC(*reinterpret_cast<const char(*)[5]>(s)), kKZScopeGlobal, 0};
        ASSERT_EQ(host_->getValue(device_, a, &text), 0) << s;
        EXPECT_FALSE(KZCopyDescriptionText(text).empty());
        // A text property hands the reader a reference of its own, which has to be released.
        KZRelease(text);
    }
    // The stream was added without flush or vocoder support, so reading those two answers like the
    // made-up selector. 'flus' still stands in the custom property list read above, so that list
    // doesn't tell what a device supports.
    for (const char* s : {"svcd", "flus", "zzzz"}) {
        const KZPropertyAddress a{KZFourCC(*reinterpret_cast<const char(*)[5]>(s)), kKZScopeGlobal, 0};
        uint64_t value = 0;
        EXPECT_EQ(host_->getProperty(device_, a, 8, &size, &value), kKZHALUnknownPropertyError) << s;
    }
    EXPECT_FALSE(host_->hasProperty(device_, address("flus")));
    EXPECT_FALSE(host_->hasProperty(device_, address("svcd")));
    EXPECT_TRUE(host_->isPropertySettable(device_, address("stat")));
    EXPECT_FALSE(host_->isPropertySettable(device_, address("nsrt")));
    EXPECT_TRUE(logged("GetProperty mSelector = 'akin', mScope = 'glob'"));
}

TEST_F(CarAudioTest, TheChannelLayoutFollowsTheFormat) {
    addCar();
    load();
    // 32 bytes are needed for the layout, so 31 must be refused.
    uint32_t layout[8] = {};
    uint32_t size = 0;
    EXPECT_EQ(host_->getProperty(device_, address("srnd"), 31, &size, layout), kKZHALBadPropertySizeError);
    ASSERT_EQ(host_->getProperty(device_, address("srnd"), 32, &size, layout), 0);
    // The layout tag has the kind in its upper 16 bits and the channel count in the lower ones.
    // Here that is 101 with 2 channels for stereo, and after the change of type 100 with 1 channel
    // for mono.
    EXPECT_EQ(layout[0], (101u << 16) | 2);
    ASSERT_EQ(setU32(device_, address("stat"), sel("atdf")), 0);
    // The write above only asks for the new type. The format and the layout derived from it change
    // here.
    ASSERT_EQ(host_->performPendingConfigChanges(), 0);
    ASSERT_EQ(host_->getProperty(device_, address("srnd"), 32, &size, layout), 0);
    EXPECT_EQ(layout[0], (100u << 16) | 1);
}

TEST_F(CarAudioTest, FlushIsOfferedOnlyForMediaWithFlushSupport) {
    KZCarStreamConfig config;
    // Support by the car is one of two conditions. The other is the media type 'atme', so the
    // property vanishes once the type becomes 'atdf'.
    config.supportsFlush = true;
    addCar(config);
    load();
    EXPECT_TRUE(host_->hasProperty(device_, address("flus")));
    EXPECT_TRUE(host_->isPropertySettable(device_, address("flus")));
    ASSERT_EQ(setU32(device_, address("stat"), sel("atdf")), 0);
    ASSERT_EQ(host_->performPendingConfigChanges(), 0);
    EXPECT_FALSE(host_->hasProperty(device_, address("flus")));
    EXPECT_FALSE(host_->isPropertySettable(device_, address("flus")));
}

TEST_F(CarAudioTest, AudioTypeWritesGoThroughConfigurationChanges) {
    addCar();
    load();
    // Counted before the first change and compared at the end, so a record that is not disposed
    // of, even after a failed change, shows up.
    const int records = ZanthHALAudioConfigChangeLiveRecords();
    ASSERT_EQ(setU32(device_, address("stat"), sel("atme")), 0);
    // Writing the type that is already set succeeds without asking the host for a change.
    EXPECT_TRUE(host_->pendingConfigChanges().empty());
    uint16_t shortValue = 1;
    EXPECT_EQ(host_->setProperty(device_, address("stat"), 2, &shortValue), kKZHALBadPropertySizeError);

    ASSERT_EQ(setU32(device_, address("stat"), sel("atte")), 0);
    ASSERT_EQ(host_->pendingConfigChanges().size(), 1u);
    // The action code tells the device, when the change is performed, that the record carries an
    // audio type.
    EXPECT_EQ(host_->pendingConfigChanges()[0].action, uint64_t(sel("atyp")));
    EXPECT_EQ(u32(device_, address("stat")), sel("atme"));  // not before it is applied
    ASSERT_EQ(host_->performPendingConfigChanges(), 0);
    EXPECT_EQ(u32(device_, address("stat")), sel("atte"));
    // The new type brings its own format along, so the streams change rate without a format write.
    EXPECT_EQ(currentFormat(streams(kKZScopeOutput)[0]).sampleRate, 16000);
    ASSERT_EQ(host_->announcements().size(), 1u);
    EXPECT_EQ(host_->announcements()[0].address.selector, sel("stat"));

    // A type the car offers no format for fails when applied, and is still announced.
    host_->clearAnnouncements();
    // The write itself succeeds, since formats are looked up when the change is performed. After
    // the failure the device keeps its former type, 'atte'.
    ASSERT_EQ(setU32(device_, address("stat"), sel("atsr")), 0);
    EXPECT_EQ(host_->performPendingConfigChanges(), kKZNoFormatErr);
    EXPECT_EQ(host_->announcements().size(), 1u);
    EXPECT_EQ(u32(device_, address("stat")), sel("atte"));
    EXPECT_EQ(ZanthHALAudioConfigChangeLiveRecords(), records);
}

TEST_F(CarAudioTest, SampleRateWritesPreferTheCurrentChannelCount) {
    std::vector<KZCarFormatEntry> entries;
    // The lowest and highest rate are the same, so an entry offers one fixed rate.
    const auto add = [&](double rate, uint32_t channels) {
        const KZStreamBasicDescription f = KZStreamBasicDescriptionLinearPCM16(rate, channels);
        entries.push_back({sel("stmn"), sel("atme"), {f, rate, rate}, f, KZDashloAudioLatencyInfo{20, 0, 0}});
    };
    // The order matters. At 44100 Hz mono comes before stereo, so taking the first match would
    // give the wrong answer. At 32000 Hz no entry has the current two channels, and the last one,
    // with six, is expected.
    add(48000, 2);
    add(44100, 1);
    add(44100, 2);
    add(32000, 1);
    add(32000, 6);
    formats_ = KZRef<>::adopt(KZCarLink::formatsCreate(entries));
    addCar();
    load();
    const auto request = [&](double rate) -> KZStatus { return host_->setProperty(device_, address("nsrt"), 8, &rate); };
    // Reads the format out of the newest request that is still waiting. The payload is raw bytes,
    // so it is copied rather than cast.
    const auto requested = [&]() {
        KZStreamBasicDescription f;
        std::memcpy(&f, host_->pendingConfigChanges().back().record->payload, sizeof f);
        return f;
    };
    ASSERT_EQ(request(48000), 0);
    // The current rate asks for nothing, so the queue stays empty.
    EXPECT_TRUE(host_->pendingConfigChanges().empty());
    ASSERT_EQ(request(44100), 0);
    // Stereo is current, so the second entry of this rate wins over the mono one before it.
    EXPECT_EQ(requested().channelsPerFrame, 2u);
    EXPECT_EQ(host_->pendingConfigChanges().back().action, uint64_t(sel("form")));
    ASSERT_EQ(request(32000), 0);
    EXPECT_EQ(requested().channelsPerFrame, 6u);  // the last of that rate
    EXPECT_EQ(request(22050), kKZHALUnsupportedOperationError);
    // The refused rate has added nothing to the two earlier requests.
    EXPECT_EQ(host_->pendingConfigChanges().size(), 2u);
    // Both requests are performed, and the later one, 32000 Hz with six channels, is what remains.
    ASSERT_EQ(host_->performPendingConfigChanges(), 0);
    const KZStreamBasicDescription now = currentFormat(streams(kKZScopeOutput)[0]);
    EXPECT_EQ(now.sampleRate, 32000);
    EXPECT_EQ(now.channelsPerFrame, 6u);
}

TEST_F(CarAudioTest, VocoderInfoIsKeptAsItsSampleRateAndClearedWhileRunning) {
    KZCarStreamConfig config;
    config.supportsVocoderInfo = true;
    addCar(config);
    load();
    activate(streams(kKZScopeOutput)[0]);
    // The host side uses this key, while the car link stores the rate under its own, which is the
    // one read back below.
    KQDictionary withRate;
    withRate.set(KQValue("vocoder sample rate"), KQValue(int64_t(16000)));
    KZRef<> info = KZRef<>::adopt(KZDictionaryCreate(withRate));
    ASSERT_EQ(host_->setProperty(device_, address("svcd"), 8, info.get()), 0);
    ASSERT_EQ(host_->startIO(device_), 0);
    const KQValue* stored = KZValueGet(KZCarLink::streamProperty(stream_, kZanthEndpointStreamProperty_VocoderInfo));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->dictionaryValue().get(KQValue(kZanthEndpointStreamVocoderInfoKey_SampleRate)).integerValue(), 16000);

    // A rate of 0 means no vocoder. The property is taken off the stream, not stored as 0, and
    // this works while IO is running.
    KQDictionary zeroRate;
    zeroRate.set(KQValue("vocoder sample rate"), KQValue(int64_t(0)));
    KZRef<> zero = KZRef<>::adopt(KZDictionaryCreate(zeroRate));
    ASSERT_EQ(host_->setProperty(device_, address("svcd"), 8, zero.get()), 0);
    EXPECT_EQ(KZCarLink::streamProperty(stream_, kZanthEndpointStreamProperty_VocoderInfo), nullptr);
    EXPECT_EQ(host_->setProperty(device_, address("svcd"), 4, zero.get()), kKZHALBadPropertySizeError);
    // The size is right but the object is of another kind, which gives a different error from a
    // wrong size.
    KZRef<> notDictionary = KZRef<>::adopt(KZStringCreate("x"));
    EXPECT_EQ(host_->setProperty(device_, address("svcd"), 8, notDictionary.get()), kKZHALUnspecifiedError);
    EXPECT_EQ(host_->stopIO(device_), 0);
}

TEST_F(CarAudioTest, AnUnplugTakesTheDeviceAndItsStreamsOutOfTheMapper) {
    addCar();
    load();
    // Taken before the unplug, since afterwards the device can't be asked for its streams.
    const std::vector<uint32_t> ids = streams(kKZScopeGlobal);
    KZCarLink::dissociate(stream_);
    EXPECT_TRUE(logged("HALCarAudioDevice-AudioMain Unplugged"));
    for (uint32_t id : {device_, ids[0], ids[1]}) EXPECT_FALSE(host_->hasProperty(id, address("clas"))) << id;
    EXPECT_TRUE(host_->deviceIDs().empty());
}

TEST_F(CarAudioTest, AnUnpluggedDeviceReadsNotAliveAndRefusesToStart) {
    // The test holds the device itself, with its own mapper and a host without callbacks, because
    // an unplugged device can no longer be reached by ID.
    KZRef<> mapper;
    ASSERT_EQ(ZanthHALAudioObjectMapperCreate(nullptr, mapper.out()), 0);
    KZHALHost host{};
    KZTypeRef endpoint = addEndpoint();
    KZTypeRef stream = addStream(endpoint);
    KZRef<> device;
    ASSERT_EQ(KZHALCarAudioDeviceCreateForEndpointStream(nullptr, mapper.get(), &host, endpoint, stream, device.out()), 0);
    // One device and its two streams. After the unplug the count must drop to 0, not 1.
    EXPECT_EQ(ZanthHALAudioObjectMapperCount(mapper.get()), 3u);
    KZCarLink::dissociate(stream);
    EXPECT_EQ(ZanthHALAudioObjectMapperCount(mapper.get()), 0u);
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(device.get());
    const KZPropertyAddress livn = address("livn");
    // Starts at 1, so the expected 0 must really have been written.
    uint32_t alive = 1, size = 0;
    ASSERT_EQ(t->object->getPropertyData(device.get(), &livn, 0, nullptr, 4, &size, &alive), 0);
    EXPECT_EQ(alive, 0u);
    // ID 0 stands for no object: leaving the mapper also takes the ID from the device.
    EXPECT_EQ(t->object->getObjectID(device.get()), 0u);
    EXPECT_EQ(t->device->startIO(device.get()), kKZHALBadDeviceError);
}

// Streams.

TEST_F(CarAudioTest, StreamPropertiesAndFormatLists) {
    addCar();
    load();
    const uint32_t input = streams(kKZScopeInput)[0];
    EXPECT_EQ(u32(input, address("term")), sel("spkr"));
    EXPECT_EQ(u32(input, address("clas")), sel("astr"));
    EXPECT_EQ(u32(input, address("stdv")), device_);
    // Channels are numbered from 1, so the first channel of the stream is 1.
    EXPECT_EQ(u32(input, address("schn")), 1u);
    EXPECT_EQ(u32(input, address("sact")), 0u);
    uint32_t size = 0;
    EXPECT_EQ(host_->getProperty(input, address("ownd"), 16, &size, &size), 0);
    EXPECT_EQ(size, 0u);
    // One 'atme' format for the main stream type.
    ASSERT_EQ(host_->propertyDataSize(input, address("pfta")), 56u);
    // An entry is the 40-byte format and a rate range of two doubles, 56 bytes together. There is
    // room for two, but one is expected.
    KZRangedStreamDescription formats[2];
    EXPECT_EQ(host_->getProperty(input, address("pfta"), 55, &size, formats), kKZHALBadPropertySizeError);
    ASSERT_EQ(host_->getProperty(input, address("pfta"), 56, &size, formats), 0);
    EXPECT_EQ(formats[0].format.sampleRate, 48000);
    EXPECT_TRUE(host_->isPropertySettable(input, address("pft ")));
    EXPECT_FALSE(host_->isPropertySettable(input, address("term")));
}

TEST_F(CarAudioTest, FormatWritesOnAStreamAskTheDeviceAndChangeBothStreams) {
    std::vector<KZCarFormatEntry> entries = KZCarLinkStandardFormats();
    // A second format for the same stream and audio type as the current one, which gives the
    // streams something to change to.
    const KZStreamBasicDescription mono = KZStreamBasicDescriptionLinearPCM16(48000, 1);
    entries.push_back({sel("stmn"), sel("atme"), {mono, 48000, 48000}, mono, KZDashloAudioLatencyInfo{20, 0, 0}});
    formats_ = KZRef<>::adopt(KZCarLink::formatsCreate(entries));
    addCar();
    load();
    const uint32_t input = streams(kKZScopeInput)[0];
    const uint32_t output = streams(kKZScopeOutput)[0];
    const KZStreamBasicDescription current = currentFormat(input);
    ASSERT_EQ(host_->setProperty(input, address("sfmt"), 40, &current), 0);
    // Asking for the format already in use succeeds and queues nothing.
    EXPECT_TRUE(host_->pendingConfigChanges().empty());
    EXPECT_EQ(host_->setProperty(input, address("sfmt"), 39, &current), kKZHALBadPropertySizeError);
    // Either stream passes its request to the device, and the action tells which side it came
    // from: 'ifrm' for the input, 'ofrm' for the output. Both carry the device's ID, not the
    // stream's.
    ASSERT_EQ(host_->setProperty(input, address("sfmt"), 40, &mono), 0);
    ASSERT_EQ(host_->setProperty(output, address("pft "), 40, &mono), 0);
    ASSERT_EQ(host_->pendingConfigChanges().size(), 2u);
    EXPECT_EQ(host_->pendingConfigChanges()[0].action, uint64_t(sel("ifrm")));
    EXPECT_EQ(host_->pendingConfigChanges()[1].action, uint64_t(sel("ofrm")));
    EXPECT_EQ(host_->pendingConfigChanges()[0].deviceID, device_);
    ASSERT_EQ(host_->performPendingConfigChanges(), 0);
    // The first request came from the input, yet the output has changed with it.
    EXPECT_EQ(currentFormat(output).channelsPerFrame, 1u);
    ASSERT_EQ(host_->announcements().size(), 1u);  // the second change found the format already set
    EXPECT_EQ(host_->announcements()[0].objectID, input);
    EXPECT_TRUE(logged("ConfigChangeSendRequest('ifrm', 48000 Hz 'lpcm'"));
}

TEST_F(CarAudioTest, UnknownConfigurationActionsAreRefusedAndTheirRecordsDisposed) {
    addCar();
    load();
    // Performing a change consumes its record, even when the action is refused. The count at the
    // end must therefore match this one.
    const int records = ZanthHALAudioConfigChangeLiveRecords();
    const KZPropertyAddress a = address("sfmt");
    KZHALConfigChangeRecord* record = nullptr;
    ASSERT_EQ(ZanthHALAudioConfigChangeCreateRecord(device_, &a, nullptr, 0, &record), 0);
    // Calls the driver directly, as no property write would produce this action.
    EXPECT_EQ(host_->driver()->performConfigurationChange(host_->driverReference(), device_, KZFourCC("xxxx"), record),
              kKZHALUnsupportedOperationError);
    // A stream asked directly answers the illegal-operation error.
    KZRef<> mapper;
    // The stream is reached through its class table here, which needs the object itself and not
    // its ID, so the device is built by hand.
    ASSERT_EQ(ZanthHALAudioObjectMapperCreate(nullptr, mapper.out()), 0);
    KZHALHost host{};
    KZRef<> device;
    ASSERT_EQ(KZHALCarAudioDeviceCreateForEndpointStream(nullptr, mapper.get(), &host, addEndpoint(), addStream(addEndpoint()),
                                                         device.out()),
              0);
    KZTypeRef input = kzcar::deviceOf(device.get())->inputStream;
    // The variable can be used again without a release, because the driver has disposed of the
    // record it held.
    ASSERT_EQ(ZanthHALAudioConfigChangeCreateRecord(1, &a, nullptr, 0, &record), 0);
    // Changes are performed by the device. A stream refuses even an action that the device knows,
    // and still disposes of the record.
    EXPECT_EQ(kzcar::streamClassTable()->device->performConfigChange(input, KZFourCC("atyp"), record),
              kKZHALIllegalOperationError);
    EXPECT_EQ(ZanthHALAudioConfigChangeLiveRecords(), records);

    // Refusals without a record or a place for the format are reported to the error logger too.
    lastError();
    EXPECT_EQ(KZHALAudioGetClassTable(device.get())->device->performConfigChange(device.get(), KZFourCC("atyp"), nullptr),
              kKZParamErr);
    EXPECT_EQ(lastError(), std::make_pair(kKZParamErr, std::string("carDevice_PerformConfigChange")));
    EXPECT_EQ(kzcar::streamClassTable()->device->performConfigChange(input, KZFourCC("atyp"), nullptr), kKZParamErr);
    EXPECT_EQ(lastError(), std::make_pair(kKZParamErr, std::string("carStream_PerformConfigChange")));
    // A missing result pointer gives the unspecified error here, not the parameter error used for
    // a missing record.
    EXPECT_EQ(kzcar::streamClassTable()->stream->getCurrentFormat(input, nullptr), kKZHALUnspecifiedError);
    EXPECT_EQ(lastError(), std::make_pair(kKZHALUnspecifiedError, std::string("carStream_GetCurrentFormat")));
}

TEST_F(CarAudioTest, IsActiveIsAnnounced) {
    addCar();
    load();
    const uint32_t output = streams(kKZScopeOutput)[0];
    activate(output);
    // The second write changes nothing, so one announcement is expected below, not two.
    activate(output);
    ASSERT_EQ(host_->announcements().size(), 1u);
    EXPECT_EQ(host_->announcements()[0].objectID, output);
    EXPECT_EQ(host_->announcements()[0].address.selector, sel("sact"));
    EXPECT_TRUE(logged("HALCarAudioOutputStream-AudioMain Setting IsActive to YES"));
}

TEST_F(CarAudioTest, OutputIsWrittenLateByTheLatencyAndFlushesAnchorOnTheUnshiftedTime) {
    KZCarStreamConfig config;
    // Without this the device has no 'flus' property to write to.
    config.supportsFlush = true;
    addCar(config);
    load();
    const uint32_t output = streams(kKZScopeOutput)[0];
    activate(output);
    // A flush before any buffer moved does nothing.
    uint64_t none = 0;
    ASSERT_EQ(host_->setProperty(device_, address("flus"), 8, &none), 0);
    ASSERT_EQ(host_->startIO(device_), 0);
    // Running alone is not enough: until a buffer has moved there is no time to anchor a flush to,
    // so the count stays 0.
    ASSERT_EQ(host_->setProperty(device_, address("flus"), 8, &none), 0);
    EXPECT_EQ(KZCarLink::record(stream_).flushCount, 0);

    std::vector<int16_t> frames(2 * 480, 7);
    ASSERT_EQ(host_->doIOOperation(device_, output, kKZIOOperationWriteMix, 480, cycle(1000), frames.data()), 0);
    // Counts bytes against samples: 960 samples of two bytes are 1920 bytes.
    EXPECT_EQ(KZCarLinkAudio::memoryOutput().size(), frames.size() * 2);
    ASSERT_EQ(host_->setProperty(device_, address("flus"), 8, &none), 0);
    const KZCarStreamRecord record = KZCarLink::record(stream_);
    ASSERT_EQ(record.flushCount, 1);
    const KQDictionary anchor = record.lastFlushOptions.dictionaryValue()
                                    .get(KQValue(kZanthEndpointStreamFlushOption_AnchorTime))
                                    .dictionaryValue();
    // The buffer began at 1000 and had 480 frames, so the flush is anchored at its end, 1480. With
    // the latency added it would be 2440.
    EXPECT_EQ(anchor.get(KQValue("value")).integerValue(), 1480);  // not shifted by the 960-frame latency
    EXPECT_EQ(anchor.get(KQValue("timescale")).integerValue(), 48000);
    // An output stream refuses the input operation even while it is running.
    EXPECT_EQ(host_->doIOOperation(device_, output, kKZIOOperationReadInput, 480, cycle(0), frames.data()),
              kKZHALUnsupportedOperationError);
    EXPECT_EQ(lastError(), std::make_pair(kKZHALUnsupportedOperationError, std::string("carStream_DoIOOperation")));

    // The car side stops its source: the source's failure comes back as it is, reported.
    KZTypeRef source = KZCarLink::streamProperty(stream_, kZanthEndpointStreamProperty_AudioSource);
    ASSERT_NE(source, nullptr);
    // Stops the source behind the device's back, so the device still counts as running and the
    // error has to come from the source.
    KZDerivedObjectGetTable<KZAudioSourceClassTable>(source)->source->stop(source);
    EXPECT_EQ(host_->doIOOperation(device_, output, kKZIOOperationWriteMix, 480, cycle(1480), frames.data()),
              kKZHALNotRunningError);
    EXPECT_EQ(lastError(), std::make_pair(kKZHALNotRunningError, std::string("carStream_DoIOOperation")));
    // The stop succeeds even though the source has been stopped already.
    ASSERT_EQ(host_->stopIO(device_), 0);
}

TEST_F(CarAudioTest, InputSilenceIsMeasuredAcrossRunsAndSummarisedAtStop) {
    addCar();
    load();
    const uint32_t input = streams(kKZScopeInput)[0];
    activate(input);
    // 512 silent frames, then one frame with sound, then 256 silent frames left open at stop.
    std::vector<uint8_t> car(4 * 512, 0);
    car.resize(car.size() + 4, 0);
    // One byte that isn't zero makes frame 512 count as sound and ends the first silent run.
    car[4 * 512] = 1;
    // With 255 more frames the car has sent 768. The last read asks for frames 513 to 768, one
    // more than there is.
    car.resize(car.size() + 4 * 255, 0);
    KZCarLinkAudio::setMemoryInput(car);
    ASSERT_EQ(host_->startIO(device_), 0);
    std::vector<uint8_t> buffer(4 * 512, 0xFF);
    ASSERT_EQ(host_->doIOOperation(device_, input, kKZIOOperationReadInput, 512, cycle(0), buffer.data()), 0);
    // Reads the single frame with sound, which closes the run of 512 frames.
    ASSERT_EQ(host_->doIOOperation(device_, input, kKZIOOperationReadInput, 1, cycle(512), buffer.data()), 0);
    EXPECT_EQ(buffer[0], 1);
    // Past the car's input the read is short: the rest is silence.
    ASSERT_EQ(host_->doIOOperation(device_, input, kKZIOOperationReadInput, 256, cycle(513), buffer.data()), 0);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 4 * 256, [](uint8_t b) { return b == 0; }));
    ASSERT_EQ(host_->stopIO(device_), 0);
    // 512 and 256 silent frames are 768, or 0.016 seconds at 48000 Hz, and the longer run is 512 /
    // 48000 = 0.010667. The second run was still open, so the stop has to close it to reach a
    // count of 2.
    EXPECT_TRUE(logged("HALCarAudioInputStream-AudioMain Digital Silence Detected During I/O (0.016000 seconds total, "
                       "0.010667 seconds max individual occurence, 2 total occurences)"));
}

TEST_F(CarAudioTest, AStreamMadeActiveAfterStartHasNothingToMove) {
    addCar();
    load();
    const uint32_t input = streams(kKZScopeInput)[0];
    const uint32_t output = streams(kKZScopeOutput)[0];
    ASSERT_EQ(host_->startIO(device_), 0);
    EXPECT_TRUE(logged("Starting HAL Audio for None"));
    // Both start as true, so the false expected below must have been written by the device.
    bool willDo = true, inPlace = true;
    ASSERT_EQ(host_->willDoIOOperation(device_, kKZIOOperationReadInput, &willDo, &inPlace), 0);
    EXPECT_FALSE(willDo);
    ASSERT_EQ(host_->willDoIOOperation(device_, kKZIOOperationWriteMix, &willDo, &inPlace), 0);
    EXPECT_FALSE(willDo);
    // The endpoint stream is resumed even when neither audio stream is active.
    EXPECT_EQ(KZCarLink::record(stream_).resumeCount, 1);
    activate(input);
    activate(output);
    // Filled with a pattern to tell the two cases apart. The input succeeds and overwrites it with
    // silence, while the output fails and leaves it as it was.
    std::vector<uint8_t> buffer(4 * 16, 0xAB);
    ASSERT_EQ(host_->doIOOperation(device_, input, kKZIOOperationReadInput, 16, cycle(0), buffer.data()), 0);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }));
    std::fill(buffer.begin(), buffer.end(), 0xAB);
    EXPECT_EQ(host_->doIOOperation(device_, output, kKZIOOperationWriteMix, 16, cycle(0), buffer.data()),
              kKZHALNotRunningError);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xAB; }));
    // Stopping detaches nothing that was never attached.
    ASSERT_EQ(host_->stopIO(device_), 0);
    // Both writes are format information. No source or sink appears among them, neither set at the
    // start nor cleared at the stop.
    EXPECT_EQ(KZCarLink::record(stream_).propertyWrites,
              (std::vector<std::string>{kKZEndpointStreamDashloAudioProperty_AudioFormatInfo,
                                        kKZEndpointStreamDashloAudioProperty_AudioFormatInfo}));
}

// Device IO.

TEST_F(CarAudioTest, StartAndStopAreIdempotentAndGateTheIOOperations) {
    addCar();
    load();
    const uint32_t output = streams(kKZScopeOutput)[0];
    activate(output);
    const auto notRunning = [](const char* function) { return std::make_pair(kKZHALNotRunningError, std::string(function)); };
    // Set to true beforehand, as a device that isn't running must return the error without
    // touching it.
    bool willDo = true;
    EXPECT_EQ(host_->willDoIOOperation(device_, kKZIOOperationWriteMix, &willDo, nullptr), kKZHALNotRunningError);
    EXPECT_TRUE(willDo);  // not written
    EXPECT_EQ(lastError(), notRunning("carDevice_WillDoIOOperation"));
    const KZIOCycleInfo c = cycle(0);
    EXPECT_EQ(host_->beginIOOperation(device_, kKZIOOperationWriteMix, 16, c), kKZHALNotRunningError);
    EXPECT_EQ(lastError(), notRunning("carDevice_BeginIOOperation"));
    EXPECT_EQ(host_->endIOOperation(device_, kKZIOOperationWriteMix, 16, c), kKZHALNotRunningError);
    EXPECT_EQ(lastError(), notRunning("carDevice_EndIOOperation"));
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(host_->doIOOperation(device_, output, kKZIOOperationWriteMix, 16, c, buffer.data()), kKZHALNotRunningError);
    EXPECT_EQ(lastError(), notRunning("carStream_DoIOOperation"));
    // Stopping a device that was not started succeeds, and the endpoint stream is not suspended
    // for it.
    ASSERT_EQ(host_->stopIO(device_), 0);
    EXPECT_EQ(KZCarLink::record(stream_).suspendSyncCount, 0);

    ASSERT_EQ(host_->startIO(device_), 0);
    ASSERT_EQ(host_->startIO(device_), 0);
    // The second start succeeds but does not resume the endpoint stream again.
    EXPECT_EQ(KZCarLink::record(stream_).resumeCount, 1);
    EXPECT_EQ(u32(device_, address("goin")), 1u);
    EXPECT_TRUE(logged("Starting HAL Audio for Output with FormatInfo"));
    ASSERT_EQ(host_->willDoIOOperation(device_, kKZIOOperationWriteMix, &willDo, nullptr), 0);
    EXPECT_TRUE(willDo);
    EXPECT_EQ(host_->beginIOOperation(device_, kKZIOOperationWriteMix, 16, c), 0);
    EXPECT_EQ(host_->endIOOperation(device_, kKZIOOperationWriteMix, 16, c), 0);
    ASSERT_EQ(host_->stopIO(device_), 0);
    // One stop has ended the two starts above, so starts are not counted. This second stop does
    // nothing, and the suspend count stays at 1.
    ASSERT_EQ(host_->stopIO(device_), 0);
    EXPECT_EQ(KZCarLink::record(stream_).suspendSyncCount, 1);
    EXPECT_EQ(u32(device_, address("goin")), 0u);
    // The source is taken off the stream at the stop, so the next start attaches a new one.
    EXPECT_EQ(KZCarLink::streamProperty(stream_, kZanthEndpointStreamProperty_AudioSource), nullptr);
}

TEST_F(CarAudioTest, ResumeAndSuspendTimeOuts) {
    addCar();
    load();
    activate(streams(kKZScopeOutput)[0]);
    KZCarLink::setResumeStatus(stream_, kKZTimedOutErr);
    // A resume that timed out fails the start. The stream is then suspended asynchronously, which
    // avoids a second wait, and the source attached for the start is removed again.
    EXPECT_EQ(host_->startIO(device_), kKZTimedOutErr);
    EXPECT_TRUE(logged("HALCarAudioDevice-AudioMain Error: Endpoint Stream Resume Timed Out"));
    EXPECT_EQ(KZCarLink::record(stream_).asyncSuspendCount, 1);
    EXPECT_EQ(u32(device_, address("goin")), 0u);
    EXPECT_EQ(KZCarLink::streamProperty(stream_, kZanthEndpointStreamProperty_AudioSource), nullptr);
    bool willDo = true;
    EXPECT_EQ(host_->willDoIOOperation(device_, kKZIOOperationWriteMix, &willDo, nullptr), kKZHALNotRunningError);

    KZCarLink::setResumeStatus(stream_, 0);
    KZCarLink::setSuspendStatus(stream_, kKZTimedOutErr);
    ASSERT_EQ(host_->startIO(device_), 0);
    // Discards the reports of the failed start, so that the check after the stop sees new ones
    // alone.
    lastError();
    // A suspend that timed out is logged, but it is neither returned nor sent to the error logger,
    // and the device still counts as stopped.
    EXPECT_EQ(host_->stopIO(device_), 0);
    EXPECT_TRUE(logged("Error: Endpoint Stream Suspend Timed Out"));
    EXPECT_EQ(u32(device_, address("goin")), 0u);
    EXPECT_EQ(lastError().first, 0);

    // Any other suspend failure is the stop's result, and the stop still completes.
    KZCarLink::setSuspendStatus(stream_, -5);
    ASSERT_EQ(host_->startIO(device_), 0);
    // The status is returned as it is and reported. The device must still end up stopped, with its
    // source detached.
    EXPECT_EQ(host_->stopIO(device_), -5);
    EXPECT_EQ(lastError(), std::make_pair(KZStatus(-5), std::string("carDevice_StopIO")));
    EXPECT_EQ(u32(device_, address("goin")), 0u);
    EXPECT_EQ(KZCarLink::streamProperty(stream_, kZanthEndpointStreamProperty_AudioSource), nullptr);
}

TEST_F(CarAudioTest, StartWithoutLatencyInformationFailsAndLeavesNothingAttached) {
    std::vector<KZCarFormatEntry> entries = KZCarLinkStandardFormats();
    // Takes the latency out of every entry, so whichever format the device picks has none.
    for (auto& e : entries) e.latency.reset();
    formats_ = KZRef<>::adopt(KZCarLink::formatsCreate(entries));
    addCar();
    load();
    activate(streams(kKZScopeInput)[0]);
    EXPECT_EQ(host_->startIO(device_), kKZNoLatencyErr);
    // The latency is looked up before the endpoint stream is resumed, so there is no resume to
    // undo.
    EXPECT_EQ(KZCarLink::record(stream_).resumeCount, 0);
    EXPECT_EQ(KZCarLink::streamProperty(stream_, kZanthEndpointStreamProperty_AudioSink), nullptr);
    EXPECT_EQ(u32(device_, address("goin")), 0u);
}

TEST_F(CarAudioTest, ZeroStampsAreSynthesisedUntilTheProviderIsValidAndAdvanceOnePeriodAtATime) {
    addCar();
    load();
    activate(streams(kKZScopeOutput)[0]);
    ASSERT_EQ(host_->startIO(device_), 0);
    // Start values that differ from the expected results, so each of the three must be written.
    double sampleTime = -1;
    uint64_t hostTime = 0, seed = 7;
    ASSERT_EQ(host_->zeroTimeStamp(device_, &sampleTime, &hostTime, &seed), 0);
    // With no valid provider stamp, the first call makes one up: sample time 0 at the current host
    // time.
    EXPECT_EQ(sampleTime, 0);
    EXPECT_EQ(hostTime, kStartTicks);
    EXPECT_EQ(seed, 0u);
    EXPECT_TRUE(logged("Synthesized: Y"));

    // 5 ms later: less than a period (480 frames = 10 ms), the same stamp.
    KQHostClock::setTicksForTesting(kStartTicks + 5'000'000);
    ASSERT_EQ(host_->zeroTimeStamp(device_, &sampleTime, &hostTime, &seed), 0);
    EXPECT_EQ(sampleTime, 0);
    EXPECT_EQ(hostTime, kStartTicks);
    // 35 ms later: one period further, not three.
    KQHostClock::setTicksForTesting(kStartTicks + 35'000'000);
    ASSERT_EQ(host_->zeroTimeStamp(device_, &sampleTime, &hostTime, &seed), 0);
    EXPECT_EQ(sampleTime, 480);
    // The host time belongs to the stamp and not to the call: 480 frames are 10 ms, although 35 ms
    // have passed.
    EXPECT_EQ(hostTime, kStartTicks + 10'000'000);

    // The provider becomes valid: its sample times count from the first stamp's host time.
    setStamp(100000 + 48000 * 0.040, kStartTicks + 40'000'000);
    KQHostClock::setTicksForTesting(kStartTicks + 40'000'000);
    ASSERT_EQ(host_->zeroTimeStamp(device_, &sampleTime, &hostTime, &seed), 0);
    // The provider stands at 101920, which puts it at 100000 at the first stamp's host time, so
    // 1920 frames have passed. One call still moves a single period, from 480 to 960.
    EXPECT_EQ(sampleTime, 960);
    EXPECT_TRUE(logged("Synthesized: N"));
    ASSERT_EQ(host_->stopIO(device_), 0);
    // 1920 frames in 40 ms is 48000 per second, so the average fits the nominal rate exactly.
    EXPECT_TRUE(logged("HALCarAudioDevice-AudioMain Average Sample Rate: 48000.00"));
}

TEST_F(CarAudioTest, AValidProviderWithoutHighAccuracyStartsAtSampleTimeZero) {
    addCar();
    load();
    // The provider is valid before the start, with a sample time far from 0 and a host time just
    // before the clock's.
    setStamp(123456, kStartTicks - 1000);
    ASSERT_EQ(host_->startIO(device_), 0);
    double sampleTime = -1;
    uint64_t hostTime = 0, seed = 1;
    ASSERT_EQ(host_->zeroTimeStamp(device_, &sampleTime, &hostTime, &seed), 0);
    EXPECT_EQ(sampleTime, 0);
    // The host time is the provider's and not the clock's, while the sample time of 123456 is
    // counted as 0.
    EXPECT_EQ(hostTime, kStartTicks - 1000);
    ASSERT_EQ(host_->stopIO(device_), 0);
}

TEST_F(CarAudioTest, ZeroStampsBeforeAnyStartNeverDivideByZero) {
    addCar();
    load();
    double sampleTime = -1;
    uint64_t hostTime = 1, seed = 1;
    // Without a start there is no rate to count with. The clock moves 20 ms per round, two
    // periods, yet the stamp stays where the first call put it.
    for (int i = 0; i < 3; ++i) {
        KQHostClock::setTicksForTesting(kStartTicks + uint64_t(i) * 20'000'000);
        ASSERT_EQ(host_->zeroTimeStamp(device_, &sampleTime, &hostTime, &seed), 0);
        EXPECT_EQ(sampleTime, 0);
        EXPECT_EQ(hostTime, kStartTicks);
    }
    // Stamps that stand still after a start use the nominal rate.
    setStamp(5000, kStartTicks);
    ASSERT_EQ(host_->startIO(device_), 0);
    for (int i = 0; i < 3; ++i) {
        // The clock moves to 20, 40 and 60 ms while the provider stamp stands still, so no rate
        // can be measured from two stamps.
        KQHostClock::setTicksForTesting(kStartTicks + uint64_t(i + 1) * 20'000'000);
        ASSERT_EQ(host_->zeroTimeStamp(device_, &sampleTime, &hostTime, &seed), 0);
    }
    // The three calls give 0, 480 and 960. At the nominal 48000 Hz, 960 frames are 20 ms, which
    // gives the host time below.
    EXPECT_EQ(sampleTime, 960);
    EXPECT_EQ(hostTime, kStartTicks + 20'000'000);
    ASSERT_EQ(host_->stopIO(device_), 0);
}

TEST_F(CarAudioTest, TheBundleLoadsThroughTheRuntime) {
    addCar();
    std::string error;
    // Loads the built bundle in place of the factory function linked into the test. load() is not
    // used, so devices_ and device_ stay unset and the ID is taken from the host.
    host_ = KZAudioServerHost::loadBundle(KQ_CAR_AUDIO_BUNDLE, &error);
    ASSERT_TRUE(host_) << error;
    // Property, IO and configuration calls each get a thread of their own, set before initialize()
    // so that it runs with them in place.
    host_->setThread(KZAudioServerHost::Calls::Property, KZAudioServerHost::Thread::Property);
    host_->setThread(KZAudioServerHost::Calls::IO, KZAudioServerHost::Thread::IO);
    host_->setThread(KZAudioServerHost::Calls::Configuration, KZAudioServerHost::Thread::Configuration);
    ASSERT_EQ(host_->initialize(), 0);
    // The one device comes from the car added above, so the loaded bundle works on the same car
    // link as the test.
    ASSERT_EQ(host_->deviceIDs().size(), 1u);
    uint32_t classID = 0;
    EXPECT_EQ(host_->getValue(host_->deviceIDs()[0], address("clas"), &classID), 0);
    EXPECT_EQ(classID, sel("adev"));
    // A path without a bundle gives an empty pointer and not a host that fails later.
    EXPECT_FALSE(KZAudioServerHost::loadBundle(root() + "/missing.bundle", &error));
}

}  // namespace
