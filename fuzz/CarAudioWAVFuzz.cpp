// The sound files the car audio host plays and the car link reads as the
// car's input (libsndfile through KZSoundFile): whatever opens reads the same
// whole as in the car link's IO-cycle pieces, within the bound, and its 16-bit
// samples written as a WAV file read back the same.

#include <string>

#include "fuzz/KQFuzzTarget.h"
#include "platform/media/KZSoundFile.h"

namespace {
constexpr size_t kMaximumSamples = 1 << 20;
constexpr size_t kCycleFrames = 480;  // the host's IO period
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KQData bytes(data, data + size);
    auto whole = KZSoundFile::openData(bytes, nullptr);
    if (!whole) return 0;
    KQ_FUZZ_CHECK(whole->channels() > 0 && whole->sampleRate() > 0);
    auto samples = whole->readAll(kMaximumSamples, nullptr);
    if (!samples) return 0;
    KQ_FUZZ_CHECK(samples->size() <= kMaximumSamples && samples->size() % size_t(whole->channels()) == 0);

    auto pieces = KZSoundFile::openData(bytes, nullptr);
    KQ_FUZZ_CHECK(pieces && pieces->channels() == whole->channels());
    const size_t channels = size_t(pieces->channels());
    std::vector<int16_t> cycle(kCycleFrames * channels), read;
    for (size_t got; (got = pieces->readFrames(cycle.data(), kCycleFrames)) > 0 && read.size() <= samples->size();)
        read.insert(read.end(), cycle.begin(), cycle.begin() + long(got * channels));
    KQ_FUZZ_CHECK(read == *samples);

    auto wav = KZWAVDataWithSamples(*samples, whole->sampleRate(), whole->channels());
    if (!wav) return 0;  // a rate or channel count a WAV file cannot hold
    auto back = KZSoundFile::openData(*wav, nullptr);
    KQ_FUZZ_CHECK(back && back->sampleRate() == whole->sampleRate() && back->channels() == whole->channels());
    auto again = back->readAll(kMaximumSamples, nullptr);
    KQ_FUZZ_CHECK(again && *again == *samples);
    return 0;
}

namespace {

KQData fromHex(const char* hex) {
    KQData out;
    for (const char* p = hex; p[0] && p[1]; p += 2) out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

// An MPEG stream that once opened as a sound: libsndfile's decoder gave its samples
// differently for every read size.
const char kMPEGStream[] =
        "ffff57ffff0001ffffff0000c8322c339033a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a02323232323232323"
        "23232323232328238c23f02354000000000000000000000000a02804296829cc29302a942af82a5c2bc02b242c882cec2c50"
        "2db42d182e7c2ee02e442fa82f0c307030d43038319c3100326432c8322c339052494646240f000057415645666d74201000"
        "00000100020080bb000000ee02000400100064617461000f00000080ef9edebdcddcbcfbab1a9a3989587877679656b545d4"
        "34f3231212310150f06edf8dceacbdcbacea9b098a2879476866578546a435c324e213010220f13ee05dcf7cbe9badba9cd9"
        "8bf87a17693658554774369325b214d103f0f20ee12dd04cbf6bae8a9da98cc87be76a06592548443763268215a104c0f3de"
        "e2fdd11cc03baf5a9e798d987cb76bd65af549143833275216710590f4aee3cdd2ecc10bb02a9f498e687d876ca65bc54ae4"
        "3903282217410660f57ee49dd3bcc2dbb1faa0198f387e576d765c954bb43ad329f218110730f64ee56dd48cc3abb2caa1e9"
        "90087f276e465d654c843ba32ac219e10800f71ee63dd55cc47bb39aa2b991d880f76f165e354d543c732b921ab109d0f8ee"
        "e70dd62cc54bb46aa38992a881c770e65f054e243d432c621b810aa0f9bee8ddd7fcc61bb53aa4599378829771b660d54ff4"
        "3e132d321c510b70fa8ee9add8ccc7ebb60aa52994488367728661a550c43fe32e021d210c40fb5eea7dd99cc8bbb7daa6f9"
        "9518843773566275519440b32fd21ef10d10fc2eeb4dda6cc98bb8aaa7c996e88507742663455264418330a21fc10ee0fdfe"
        "ec1ddb3cca5bb97aa89997b886d775f6641553344253317220910fb0feceededdc0ccb2bba4aa969988887a776c665e55404"
        "4323324221611080ff9eeebddddcccfbbb1aaa3999588877779666b555d444f3331222311150006fef8ddeaccdcbbceaab09"
        "9a2889477866678556a445c334e223011220013ff05ddf7cce9bbdbaacd99bf88a17793668555774469335b224d113f0020f"
        "f12de04ccf6bbe8aada99cc88be77a06692558444763368225a114c003dff2fde11cd03bbf5aae799d988cb77bd66af55914"
        "483337522671159004aff3cde2ecd10bc02aaf499e688d877ca66bc55ae44903382227411660057ff49de3bcd2dbc1fab019"
        "9f388e577d766c955bb44ad339f228111730064ff56de48cd3abc2cab1e9a0088f277e466d655c844ba33ac229e11800071f"
        "f63de55cd47bc39ab2b9a1d890f77f166e355d544c733b922ab119d008eff70de62cd54bc46ab389a2a891c780e66f055e24"
        "4d433c622b811aa009bff8dde7fcd61bc53ab459a378929781b670d55ff44e133d322c511b700a8ff9ade8ccd7ebc60ab529"
        "a4489367828671a560c44fe33e022d211c400b5ffa7de99cd8bbc7dab6f9a518943783567275619450";

}  // namespace

std::vector<KQData> kqFuzzSeeds() {
    // What the host plays (48 kHz stereo) and what a car's input may be (mono, 8 kHz), as the
    // writer makes them; then headers that claim more than the file holds.
    std::vector<KQData> seeds;
    std::vector<int16_t> stereo(2 * 960), mono(200);
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = int16_t(int((i * 7919) % 65536) - 32768);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = int16_t(int(i) * 100);
    for (auto wav : {KZWAVDataWithSamples(stereo, 48000, 2), KZWAVDataWithSamples(mono, 8000, 1), KZWAVDataWithSamples({}, 44100, 6)})
        if (wav) seeds.push_back(*wav);
    if (!seeds.empty()) {
        KQData claims = seeds[1];
        if (claims.size() > 44) {
            for (size_t at : {size_t(4), size_t(40)})  // the RIFF and data sizes
                for (size_t i = 0; i < 4; ++i) claims[at + i] = 0xff;
            seeds.push_back(claims);
            KQData channels = seeds[1];
            channels[22] = 0xff;  // 255 channels on a mono body
            channels[23] = 0x03;
            seeds.push_back(channels);
        }
    }
    seeds.push_back(fromHex(kMPEGStream));
    return seeds;
}
