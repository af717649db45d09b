/*
 * Tests log level categories, the pinned host clock, weak notification listeners, audio
 * configuration records, the car link's audio streams and the sound file reader. Much of what they
 * touch is global to the process, so a test restores or unregisters what it changed, compares
 * against a count taken beforehand, or leaves it to the fixture's TearDown. The car link tests
 * write a WAV file through a source and read it back through a sink, reaching both through their
 * class tables.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dispatch/KQClock.h"
#include "platform/log/KQLogCategory.h"
#include "platform/media/KZCarLink.h"
#include "platform/media/KZCarLinkAudio.h"
#include "platform/media/KZDashlo.h"
#include "platform/media/KZHALToolbox.h"
#include "platform/media/KZSoundFile.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class MediaTest : public KQTestEnvironment {
protected:
    // Puts the process-wide link, audio and log settings back before the base fixture goes, so
    // that one test's files and thresholds do not reach the next.
    void TearDown() override {
        KZCarLink::reset();
        KZCarLinkAudio::useMemory();
        KQLogCategoryResetConfiguration();
        KQTestEnvironment::TearDown();
    }
};

TEST_F(MediaTest, LevelCategoriesReadTheirThresholdOnFirstUseAndAgainAfterAChange) {
    // Categories live as long as the program (the configuration keeps their addresses), as in real use.
    static KQLogCategory category{"KZTestCategory"};
    // -1 marks a threshold that has not been read yet; the first KQLogCategoryWants call fetches
    // it, here giving 50.
    EXPECT_EQ(category.threshold.load(), -1);
    EXPECT_TRUE(KQLogCategoryWants(category, 50));
    EXPECT_FALSE(KQLogCategoryWants(category, 49));
    // Configuring after the first use still takes effect: the cached 50 gives way to 10, and a
    // level equal to the threshold passes.
    KQLogCategoryConfigure("KZTestCategory", 10);
    EXPECT_TRUE(KQLogCategoryWants(category, 10));
    EXPECT_FALSE(KQLogCategoryWants(category, 9));
    // Both lines are logged because the threshold is now 10. Level 90 arrives as Error and level
    // 10 as Debug.
    KQLogCategoryEmit(category, 90, "a failure");
    KQLogCategoryEmit(category, 10, "detail");
    ASSERT_EQ(log().lines().size(), 2u);
    EXPECT_EQ(log().lines()[0].level, KQLogLevel::Error);
    EXPECT_EQ(log().lines()[0].category, "KZTestCategory");
    EXPECT_EQ(log().lines()[1].level, KQLogLevel::Debug);
}

TEST_F(MediaTest, TheHostClockCanBePinned) {
    KQHostClock::setTicksForTesting(42);
    EXPECT_EQ(KQHostClock::ticks(), 42u);
    // The pinned value is static and would otherwise stay at 42 for later tests.
    KQHostClock::clearTicksForTesting();
    EXPECT_EQ(KQHostClock::ticksPerSecond(), 1e9);
}

struct Heard {
    int count = 0;
};

TEST_F(MediaTest, WeakListenersHearTheirObjectOnlyAndCanLeaveDuringAPost) {
    KZTypeRef center = KZNotificationCenterGetLocalCenter();
    KZRef<> a = KZRef<>::adopt(KZStringCreate("a"));
    KZRef<> b = KZRef<>::adopt(KZStringCreate("b"));
    Heard first, second;
    auto count = [](KZTypeRef, void* listener, const char*, KZTypeRef, KZTypeRef) { static_cast<Heard*>(listener)->count++; };
    // Removes itself from inside its own callback, so the post in progress has to cope with its
    // listener list changing. The null name and object take away the registration made for "N" and
    // a.
    auto leave = [](KZTypeRef c, void* listener, const char*, KZTypeRef, KZTypeRef) {
        static_cast<Heard*>(listener)->count++;
        KZNotificationCenterRemoveWeakListener(c, listener, nullptr, nullptr);
    };
    // The first listener is bound to a, the second to no object. The post for b reaches only the
    // second; the first post for a reaches both, and the first then leaves; the last reaches only
    // the second. That makes 1 and 3.
    KZNotificationCenterAddWeakListener(center, &first, leave, "N", a.get());
    KZNotificationCenterAddWeakListener(center, &second, count, "N", nullptr);
    KZNotificationCenterPostNotification(center, "N", b.get(), nullptr);
    KZNotificationCenterPostNotification(center, "N", a.get(), nullptr);
    KZNotificationCenterPostNotification(center, "N", a.get(), nullptr);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 3);
    // The center is given a bare pointer to a local, so the listener has to be removed before the
    // test returns.
    KZNotificationCenterRemoveWeakListener(center, &second, nullptr, nullptr);
}

TEST_F(MediaTest, ConfigurationRecordsCarryTheirPayloadAndAreCounted) {
    // The live count covers the whole process, so the checks compare with this starting value and
    // not with zero.
    const int before = ZanthHALAudioConfigChangeLiveRecords();
    const KZPropertyAddress address{KZFourCC("stat"), kKZScopeGlobal, 0};
    const uint32_t payload = KZFourCC("atme");
    KZHALConfigChangeRecord* record = nullptr;
    ASSERT_EQ(ZanthHALAudioConfigChangeCreateRecord(7, &address, &payload, 4, &record), 0);
    EXPECT_EQ(record->objectID, 7u);
    EXPECT_EQ(record->address, address);
    EXPECT_EQ(std::memcmp(record->payload, &payload, 4), 0);
    EXPECT_EQ(ZanthHALAudioConfigChangeLiveRecords(), before + 1);
    // Whoever creates a record must dispose of it; the live count falls back only then.
    ZanthHALAudioConfigChangeDisposeRecord(record);
    EXPECT_EQ(ZanthHALAudioConfigChangeLiveRecords(), before);
    // A payload of 41 bytes is refused with a parameter error, not cut short.
    uint8_t tooBig[41] = {};
    EXPECT_EQ(ZanthHALAudioConfigChangeCreateRecord(7, &address, tooBig, 41, &record), kKZParamErr);
}

TEST_F(MediaTest, CarLinkFramesRoundTripThroughAWavFile) {
    const std::string wav = root() + "/tone.wav";
    std::string error;
    // The first path receives what the source writes; the second, used further down, is what the
    // sink reads.
    ASSERT_TRUE(KZCarLinkAudio::useFiles(wav, "", &error)) << error;
    const KZStreamBasicDescription format = KZStreamBasicDescriptionLinearPCM16(48000, 2);
    KZTypeRef source = nullptr;
    ASSERT_EQ(KZAudioSourceDashloCreate(nullptr, &format, &source), 0);
    // 480 stereo frames are 960 samples, or 10 ms at 48 kHz. From i = 886 the product passes 32767
    // and wraps to negative values, so both signs are covered.
    std::vector<int16_t> frames(2 * 480);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t(i * 37);
    const auto* table = KZDerivedObjectGetTable<KZAudioSourceClassTable>(source);
    ASSERT_EQ(table->source->write(source, frames.data(), frames.size() * 2, 0, 480, nullptr), 0);
    // Writing has to be finished and the link closed before the same file is opened as input
    // below.
    table->source->stop(source);
    KZRelease(source);
    KZCarLinkAudio::close();

    ASSERT_TRUE(KZCarLinkAudio::useFiles(root() + "/unused.wav", wav, &error)) << error;
    KZTypeRef sink = nullptr;
    ASSERT_EQ(KZAudioSinkJitterBufferCreate(nullptr, &format, &sink), 0);
    // Asks for 500 frames where the file holds 480. The buffer starts at -1, so the zeros expected
    // in the last 40 samples must have been written by the read.
    std::vector<int16_t> back(2 * 500, -1);
    size_t bytes = back.size() * 2;
    uint32_t count = 500;
    const auto* sinkTable = KZDerivedObjectGetTable<KZAudioSinkClassTable>(sink);
    ASSERT_EQ(sinkTable->sink->read(sink, nullptr, back.data(), &bytes, 0, &count), 0);
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), back.begin()));
    // Past the end of the input the link gives silence.
    EXPECT_TRUE(std::all_of(back.begin() + 960, back.end(), [](int16_t s) { return s == 0; }));
    KZRelease(sink);
    KZCarLinkAudio::close();
    EXPECT_FALSE(KZCarLinkAudio::useFiles(root() + "/x.wav", root() + "/missing.wav", &error));
    EXPECT_NE(error.find("missing.wav"), std::string::npos);
}

// The car link's sound files are WAV files of plain samples, read within a bound whatever their
// header claims; another container libsndfile reads (here AIFF) is refused with its reason.
TEST_F(MediaTest, OnlyWAVFilesOfPlainSamplesOpenAndAWholeReadStopsAtItsBound) {
    std::vector<int16_t> samples(2 * 1000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(int(i % 200) * 150 - 15000);
    auto wav = KZWAVDataWithSamples(samples, 48000, 2);
    ASSERT_TRUE(wav);
    auto file = KZSoundFile::openData(*wav, nullptr);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->sampleRate(), 48000);
    EXPECT_EQ(file->channels(), 2);
    // The bound counts samples, not frames, and a sound of exactly that length is still read
    // whole.
    EXPECT_EQ(file->readAll(samples.size(), nullptr), samples);
    std::string error;
    // A bound of 1999 samples holds 999 whole stereo frames, which is the number the message
    // gives.
    EXPECT_FALSE(KZSoundFile::openData(*wav, nullptr)->readAll(samples.size() - 1, &error));
    EXPECT_EQ(error, "the sound is longer than 999 frames");

    const std::string aiff = root() + "/tone.aiff";
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(aiff.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(out);
    // sf_writef_short counts frames, so 1000 stands for all 2000 samples.
    sf_writef_short(out, samples.data(), 1000);
    sf_close(out);
    EXPECT_FALSE(KZSoundFile::openPath(aiff, &error));
    EXPECT_EQ(error, "cannot read " + aiff + ": not a WAV file of plain samples");
    // Four bytes are a WAV tag with nothing after it. The check below is a prefix test: rfind from
    // position 0 gives 0 only if the message starts that way.
    EXPECT_FALSE(KZSoundFile::openData(KQData{'R', 'I', 'F', 'F'}, &error));
    EXPECT_EQ(error.rfind("cannot read the sound: ", 0), 0u) << error;
}

}  // namespace
