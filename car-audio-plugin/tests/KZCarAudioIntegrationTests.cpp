// The built plug-in driven by the audio host tool as a real process, moving
// real frames through WAV files on the car link.

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/testing/KQIntegrationTest.h"

extern char** environ;

namespace {

// Gives the interleaved samples, frames times channels of them, and fills the caller's info from
// the file header. A file that can't be opened gives an empty vector, which then fails the
// comparison in the test.
std::vector<int16_t> readWav(const std::string& path, SF_INFO* info) {
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
    if (!f) return {};
    std::vector<int16_t> samples(size_t(info->frames) * size_t(info->channels));
    sf_readf_short(f, samples.data(), info->frames);
    sf_close(f);
    return samples;
}

void writeWav(const std::string& path, const std::vector<int16_t>& stereo) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // In a helper this leaves the helper and not the test, which goes on to its next step with the
    // failure recorded.
    ASSERT_NE(f, nullptr);
    // The writef calls count frames, not samples, so the interleaved stereo size is halved: 96000
    // samples are 48000 frames.
    sf_writef_short(f, stereo.data(), sf_count_t(stereo.size() / 2));
    sf_close(f);
}

// Runs the host tool as a child process with its output sent to files under root(), where text()
// reads it back.
class CarAudioIntegrationTest : public KQIntegrationTest {
protected:
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), KQ_AUDIOHOST_PATH);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must stay unchanged until the spawn.
        // The null after them ends the list, as posix_spawn requires.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errPath = root() + "/stderr.txt";
        const std::string outPath = root() + "/stdout.txt";
        // Truncating means that both files hold the output of the latest run alone.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Exit codes lie between 0 and 255, so -2 for a failed spawn and -1 for a child that was
        // killed or ended by a signal can't be taken for one.
        if (spawned != 0) return -2;
        const bool exited = waitForExit(pid);
        // The wait below blocks, so a child that has not ended must be killed first or the test
        // would hang with it.
        if (!exited) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string text(const std::string& name) {
        std::ifstream in(root() + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(CarAudioIntegrationTest, AToneReachesTheCarUnchangedAndTheCarsSilenceIsReported) {
    // One second of a 440 Hz tone, left and right apart.
    std::vector<int16_t> tone(2 * 48000);
    for (size_t i = 0; i < 48000; ++i) {
        const double v = std::sin(2 * M_PI * 440 * double(i) / 48000);
        // The channels differ in sign and size, so swapped or mixed channels would show up in the
        // comparison.
        tone[2 * i] = int16_t(12000 * v);
        tone[2 * i + 1] = int16_t(-8000 * v);
    }
    writeWav(root() + "/tone.wav", tone);
    // What the car sends: sound, then a tenth of a second of digital silence, then sound.
    std::vector<int16_t> car(2 * 48000, 300);
    // Two samples per frame: frames 9600 to 14400 are 4800 frames, which at 48000 Hz is the
    // 0.100000 seconds expected in the log.
    std::fill(car.begin() + 2 * 9600, car.begin() + 2 * 14400, 0);
    writeWav(root() + "/car.wav", car);

    ASSERT_EQ(run({"--bundle", KQ_CAR_AUDIO_BUNDLE, "--play", root() + "/tone.wav", "--record", root() + "/rec.wav",
                   "--car-output", root() + "/out.wav", "--car-input", root() + "/car.wav", "--files"}),
              0)
        << text("stderr.txt");
    EXPECT_NE(text("stdout.txt").find("played 48000 frames, recorded 48000 frames, car link files"), std::string::npos);

    SF_INFO info{};
    const std::vector<int16_t> out = readWav(root() + "/out.wav", &info);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    // Compares sample by sample, so a gain change, a resampling or a shift by one frame would fail
    // it.
    EXPECT_EQ(out, tone);
    const std::vector<int16_t> recorded = readWav(root() + "/rec.wav", &info);
    EXPECT_EQ(recorded, car);
    EXPECT_NE(text("stderr.txt").find("HALCarAudioInputStream-AudioMain Digital Silence Detected During I/O "
                                      "(0.100000 seconds total, 0.100000 seconds max individual occurence, "
                                      "1 total occurences)"),
              std::string::npos)
        << text("stderr.txt");
}

TEST_F(CarAudioIntegrationTest, BadCommandLinesAndMissingFilesAreRefused) {
    // An option without its value is a command line error with exit code 2. A well-formed command
    // that fails on a file gives 1.
    EXPECT_EQ(run({"--play"}), 2);
    EXPECT_EQ(run({"--bundle", KQ_CAR_AUDIO_BUNDLE, "--play", root() + "/missing.wav", "--files"}), 1);
    EXPECT_NE(text("stderr.txt").find("cannot read"), std::string::npos);
}

}  // namespace
