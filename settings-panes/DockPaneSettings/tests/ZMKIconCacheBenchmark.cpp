// An icon from the cache's file layer against one from memory.
#include <benchmark/benchmark.h>

#include "../ZMKIconCache.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQFileManager.h"
#include "platform/testing/KQBenchRoot.h"

namespace {

UXImageRef icon() {
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = bitmap->height = 87;  // a 29-point icon at 3x
    bitmap->scale = 3;
    // Four bytes per pixel, so 87 * 87 * 4 = 30276 bytes.
    bitmap->pixels.assign(size_t(87) * 87 * 4, 0x80);
    return UXImage::imageWithBitmap(bitmap);
}

void BM_IconFromFile(benchmark::State& state) {
    KQBenchRoot root("dockicons");
    KQFileManager::defaultManager()->createDirectoryAtPath(ZMKIconCache::_path(), true, {});
    // Written straight to the file, past the cache, so memory starts empty. A file hit isn't kept
    // in memory, so each pass reads the file again.
    KQBitmapWriteToFile(*icon()->bitmap(), ZMKIconCache::_pathForIconName("com.example.app"));
    auto cache = ZMKIconCache::init();
    for (auto _ : state)
        benchmark::DoNotOptimize(cache->iconForNameFallBackToPersistentStoreIfNecessary("com.example.app", true));
}
BENCHMARK(BM_IconFromFile);

void BM_IconFromMemory(benchmark::State& state) {
    KQBenchRoot root("dockicons");
    auto cache = ZMKIconCache::init();
    // Puts the icon in memory. The loop passes false, so a miss would give nothing instead of a
    // file read that distorts the timing.
    cache->setIconForName(icon(), "com.example.app");
    for (auto _ : state)
        benchmark::DoNotOptimize(cache->iconForNameFallBackToPersistentStoreIfNecessary("com.example.app", false));
}
BENCHMARK(BM_IconFromMemory);

}  // namespace
