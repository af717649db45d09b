// audiohost: plays the audio server for an audio-server plug-in bundle over
// the simulated car link. It plays a WAV file into the car through the
// plug-in's output stream and records what the car sends (a WAV file, or
// silence) through its input stream.
//
//   audiohost --bundle <Vorlen.Dashlo.bundle> (--play <tone.wav> | --tone <seconds>) [--record <rec.wav>]
//             [--car-output <out.wav>] [--car-input <in.wav>] [--files] [--period <frames>]
//
// The car link uses the ALSA default devices where they open and the two WAV
// files otherwise (--files forces the files). Exit 0 on success, 1 on a
// failure, 64 on a bad command line.

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/KQCommandLine.h"
#include "platform/media/KZAudioServerHost.h"
#include "platform/media/KZCarLink.h"
#include "platform/media/KZCarLinkAudio.h"
#include "platform/media/KZSoundFile.h"

namespace {

const char* const kUsage =
    "usage: audiohost --bundle <path> (--play <wav> | --tone <seconds>) [--record <wav>] [--car-output <wav>]\n"
    "                 [--car-input <wav>] [--files] [--period <frames>]\n"
    "  The car audio host: plays the audio server for a car audio plug-in bundle over the simulated car\n"
    "  link, moving frames to and from WAV files or ALSA devices; prints the frames played and recorded.\n"
    "  --bundle <path>      the car audio plug-in bundle\n"
    "  --play <wav>         plays that 48 kHz stereo WAV file to the car\n"
    "  --tone <seconds>     plays a 440 Hz tone that long (at most 60 s) instead\n"
    "  --record <wav>       records what comes from the car into that WAV file\n"
    "  --car-output <wav>   the car's side of the link: what reaches the car goes into that WAV file\n"
    "  --car-input <wav>    and what the car sends comes from that one (default: silence)\n"
    "  --files              the car link uses the WAV files only (default: ALSA devices when they open)\n"
    "  --period <frames>    frames per input and output cycle (default 480, at most 48000)";

int usage() { return kq::usageStatus(kUsage, false); }

int fail(const std::string& message) {
    std::fprintf(stderr, "audiohost: %s\n", message.c_str());
    return 1;
}

// The array of five counts the terminating zero, so only literals of four characters, such as
// "stm#", compile.
constexpr uint32_t sel(const char (&s)[5]) { return KZFourCC(s); }

// Ten minutes of 48 kHz stereo: the file is read whole before it plays.
constexpr size_t kMaximumPlaySamples = size_t(48000) * 2 * 600;

}  // namespace

// Reads the whole source into `tone`, sets up the car link, then loads the plug-in and drives it
// one period at a time. The recording stays in memory until the IO has stopped.
int main(int argc, char** argv) {
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(kUsage, true);
    std::string bundle, play, record, carOutput, carInput;
    bool files = false;
    double toneSeconds = 0;
    uint32_t period = 480;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the option and moves `i` onto it, so the loop does not read it
        // again as an option. False when the command line ends there.
        const auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--bundle") {
            if (!value(bundle)) return usage();
        } else if (a == "--play") {
            if (!value(play)) return usage();
        } else if (a == "--record") {
            if (!value(record)) return usage();
        } else if (a == "--car-output") {
            if (!value(carOutput)) return usage();
        } else if (a == "--car-input") {
            if (!value(carInput)) return usage();
        } else if (a == "--tone") {
            std::string n;
            if (!value(n)) return usage();
            toneSeconds = std::strtod(n.c_str(), nullptr);
            // Written as a negated range so that "nan" is refused too: each comparison with it is
            // false. Text that is no number parses to 0 and fails here as well.
            if (!(toneSeconds > 0 && toneSeconds <= 60)) return usage();
        } else if (a == "--files") {
            files = true;
        } else if (a == "--period") {
            std::string n;
            if (!value(n)) return usage();
            period = uint32_t(std::strtoul(n.c_str(), nullptr, 10));
            // Text that does not start with a number parses to 0 and is refused here.
            if (period == 0 || period > 48000) return usage();
        } else {
            return usage();
        }
    }
    // Exactly one source must be given. With neither, both sides are true; with both, both are
    // false; either way they are equal and the usage is printed.
    if (bundle.empty() || play.empty() == (toneSeconds == 0)) return usage();

    std::vector<int16_t> tone;
    if (!play.empty()) {
        std::string error;
        auto playFile = KZSoundFile::openPath(play, &error);
        if (!playFile) return fail(error);
        // Nothing here resamples or remixes: the samples go to the plug-in as they are, two to a
        // frame.
        if (playFile->sampleRate() != 48000 || playFile->channels() != 2) return fail("play a 48 kHz stereo WAV file");
        auto samples = playFile->readAll(kMaximumPlaySamples, &error);
        if (!samples) return fail(play + ": " + error);
        tone = std::move(*samples);
    } else {
        // A 440 Hz tone on both channels.
        tone.resize(size_t(toneSeconds * 48000) * 2);
        // Each frame is a left and a right sample with the same value, so half a second is 24000
        // frames and 48000 samples. The peak of 10000 stays well below the 16-bit limit of 32767.
        for (size_t i = 0; i < tone.size() / 2; ++i)
            tone[2 * i] = tone[2 * i + 1] = int16_t(10000 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    }

    std::string error;
    if (files) {
        if (!KZCarLinkAudio::useFiles(carOutput, carInput, &error)) return fail(error);
    } else if (KZCarLinkAudio::useDevicesOrFiles(carOutput, carInput, &error) == KZCarLinkAudio::Mode::Memory) {
        return fail(error);
    }

    KZRef<> formats = KZRef<>::adopt(KZCarLink::formatsCreate(KZCarLinkStandardFormats()));
    KZProviderConfig providerConfig;
    providerConfig.followsHostClockAtRate = 48000;
    KZRef<> provider = KZRef<>::adopt(KZCarLink::providerCreate(providerConfig));
    // The endpoint and its stream are in place before the bundle is loaded, so they already exist
    // when the driver initialises.
    KZCarLink::addStream(KZCarLink::addEndpoint({}), {}, formats.get(), provider.get());

    auto host = KZAudioServerHost::loadBundle(bundle, &error);
    if (!host) return fail(error);
    // Property, configuration and IO calls each get a thread of their own kind, set before the
    // driver's first call.
    host->setThread(KZAudioServerHost::Calls::Property, KZAudioServerHost::Thread::Property);
    host->setThread(KZAudioServerHost::Calls::Configuration, KZAudioServerHost::Thread::Configuration);
    host->setThread(KZAudioServerHost::Calls::IO, KZAudioServerHost::Thread::IO);
    if (KZStatus s = host->initialize(); s != 0) return fail("the driver did not initialise: " + std::to_string(s));
    const std::vector<uint32_t> devices = host->deviceIDs();
    if (devices.empty()) return fail("the plug-in published no device");
    const uint32_t device = devices[0];
    uint32_t streams[2] = {};
    uint32_t size = 0;
    // Two 4-byte stream IDs make the 8 bytes asked for; a device with a single stream answers 4
    // and is refused. The IDs are told apart by position alone: input first, then output.
    if (host->getProperty(device, {sel("stm#"), kKZScopeGlobal, 0}, sizeof streams, &size, streams) != 0 || size != 8)
        return fail("the device has no input and output stream");
    const uint32_t input = streams[0], output = streams[1];
    const uint32_t on = 1;
    host->setProperty(output, {sel("sact"), kKZScopeGlobal, 0}, 4, &on);
    // The input stream is switched on only when there is a file to record into; both settings come
    // before IO starts.
    if (!record.empty()) host->setProperty(input, {sel("sact"), kKZScopeGlobal, 0}, 4, &on);

    if (KZStatus s = host->startIO(device); s != 0) return fail("IO did not start: " + std::to_string(s));
    std::vector<int16_t> recorded;
    // One period of stereo samples, shared by both directions: the input is copied into `recorded`
    // before the output overwrites it.
    std::vector<int16_t> buffer(size_t(period) * 2);
    uint64_t played = 0;
    KZIOCycleInfo cycle{};
    const uint64_t totalFrames = tone.size() / 2;
    while (played < totalFrames) {
        double sampleTime = 0;
        uint64_t hostTime = 0, seed = 0;
        host->zeroTimeStamp(device, &sampleTime, &hostTime, &seed);
        // The last cycle may be shorter: 1000 frames at a period of 480 go as 480, 480 and 40.
        const uint32_t frames = uint32_t(std::min<uint64_t>(period, totalFrames - played));
        cycle.cycleCounter++;
        cycle.nominalIOBufferFrameSize = period;
        // Both times count frames from the start of play, so at the default period they run 0,
        // 480, 960.
        cycle.outputTime.sampleTime = double(played);
        cycle.inputTime.sampleTime = double(played);
        bool willDo = false;
        // The plug-in is asked in each cycle whether it takes part in the operation, and begin, do
        // and end follow only if it does.
        if (!record.empty() && host->willDoIOOperation(device, kKZIOOperationReadInput, &willDo, nullptr) == 0 && willDo) {
            host->beginIOOperation(device, kKZIOOperationReadInput, frames, cycle);
            host->doIOOperation(device, input, kKZIOOperationReadInput, frames, cycle, buffer.data());
            host->endIOOperation(device, kKZIOOperationReadInput, frames, cycle);
            // Only the frames of this cycle are kept, two samples each; in a short last cycle the
            // rest of the buffer is left over from before.
            recorded.insert(recorded.end(), buffer.begin(), buffer.begin() + 2 * frames);
        }
        if (host->willDoIOOperation(device, kKZIOOperationWriteMix, &willDo, nullptr) == 0 && willDo) {
            // The offset counts samples and the length counts bytes: a frame is two samples of two
            // bytes. After 960 frames the copy starts at sample 1920, and 480 frames take 1920
            // bytes.
            std::memcpy(buffer.data(), tone.data() + 2 * played, size_t(frames) * 4);
            host->beginIOOperation(device, kKZIOOperationWriteMix, frames, cycle);
            if (KZStatus s = host->doIOOperation(device, output, kKZIOOperationWriteMix, frames, cycle, buffer.data()); s != 0)
                return fail("writing to the car failed: " + std::to_string(s));
            host->endIOOperation(device, kKZIOOperationWriteMix, frames, cycle);
        }
        // Advances even when the plug-in takes part in neither operation, so the loop always ends.
        played += frames;
    }
    // The plug-in is stopped and released before the link's audio closes under it.
    host->stopIO(device);
    host->release();
    KZCarLinkAudio::close();

    if (!record.empty()) {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(record.c_str(), SFM_WRITE, &info);
        if (!out) return fail("cannot write " + record);
        // sf_writef_short counts frames, not samples, hence the half.
        sf_writef_short(out, recorded.data(), sf_count_t(recorded.size() / 2));
        sf_close(out);
    }
    std::printf("played %llu frames, recorded %zu frames, car link %s\n", (unsigned long long)played,
                recorded.size() / 2, KZCarLinkAudio::mode() == KZCarLinkAudio::Mode::Devices ? "devices" : "files");
    KZCarLink::reset();
    return 0;
}
