// The media link's two heavy paths: artwork to the watch (decode, scale to
// 312 px, encode at 0.75) and a playback-queue delta over 1,000 items.

#include <benchmark/benchmark.h>

#include "daemons/veskamedialinkagent/QOBLinkAgentOriginController.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/watchmedia/QOBPlaybackQueue.h"

namespace {

// Makes a square JPEG from an arithmetic pattern, so each run gets the same input and the codec
// does not get a flat colour. For i = 128 the value is 3968 ^ 1 = 3969, which is stored as its low
// byte, 129.
KQData artwork(size_t side) {
    KQData rgb(side * side * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 31) ^ (i >> 7));
    auto destination = GRImageDestination::createWithData("type.jpeg", 1);
    destination->addImage(GRImage::createWithRGBPixels(side, side, rgb), {});
    destination->finalize();
    return destination->data();
}

// The source JPEG is made before the loop, so only the conversion is timed. Side 1200 has four
// times the pixels of side 600.
void BM_ArtworkForTheWatch(benchmark::State& state) {
    const KQData original = artwork(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(QOBLinkAgentOriginController::watchArtworkFromData(original));
}
BENCHMARK(BM_ArtworkForTheWatch)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

void BM_PlaybackQueueDelta(benchmark::State& state) {
    std::vector<KQNowPlayingContentItemRef> items;
    for (int i = 0; i < 1000; ++i)
        items.push_back(KQNowPlayingContentItem::create("item-" + std::to_string(i),
                                                {{KQNowPlayingInfoTitle, "Title " + std::to_string(i)},
                                                 {KQNowPlayingInfoArtist, "Artist"},
                                                 {KQNowPlayingInfoDuration, 200.0}}));
    // The snapshot must be taken before the swap, so that the delta finds two moved items besides
    // the two invalidated ones among 1,000.
    const KQData previous = QOBPlaybackQueue::fullDataOfItems(items);
    std::swap(items[10], items[500]);
    const std::set<std::string> invalidated{"item-3", "item-700"};
    for (auto _ : state) benchmark::DoNotOptimize(QOBPlaybackQueue::deltaOfItems(items, previous, invalidated));
}
BENCHMARK(BM_PlaybackQueueDelta)->Unit(benchmark::kMicrosecond);

}  // namespace

