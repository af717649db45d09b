// Loading a store must not grow with its face count (faces are read on first
// use), and a reattaching observer's replay should beat a full load.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "faces/store/QELDCollectionStore.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/faces/QELDefines.h"

namespace {

// Acknowledges at once wherever a callback carries an acknowledge and ignores the other changes,
// so the timings hold the store's work and next to none of the observer's.
class NullObserver : public QELDCollectionStoreObserver {
public:
    void collectionStoreLoadOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdAcknowledge(const QELDCollectionStoreRef&,
                                                                               const std::vector<KQUUID>&,
                                                                               const std::optional<KQUUID>&,
                                                                               const QELDFacesByUUID&, uint64_t,
                                                                               QELDAcknowledge a) override { a(); }
    void collectionStoreDidUpdateSelectedUUIDSeqId(const QELDCollectionStoreRef&, const std::optional<KQUUID>&, uint64_t) override {}
    void collectionStoreDidUpdateOrderedUUIDsSeqId(const QELDCollectionStoreRef&, const std::vector<KQUUID>&, uint64_t) override {}
    void collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(const QELDCollectionStoreRef&, const KQUUID&,
                                                                   const std::shared_ptr<QELFaceConfiguration>&, uint64_t) override {}
    void collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(const QELDCollectionStoreRef&, const KQUUID&,
                                                                                  const std::optional<std::string>&, uint64_t,
                                                                                  QELDAcknowledge a) override { a(); }
    void collectionStoreDidAddFaceForUUIDSeqId(const QELDCollectionStoreRef&, const std::shared_ptr<QELFace>&, const KQUUID&,
                                               uint64_t) override {}
    void collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(const QELDCollectionStoreRef&, int64_t, const KQUUID&,
                                                                    uint64_t, QELDAcknowledge a) override { a(); }
    void collectionStoreDidUpgradeFaceForUUIDSeqId(const QELDCollectionStoreRef&, const std::shared_ptr<QELFace>&,
                                                   const KQUUID&, uint64_t) override {}
};

// Fills a store on disk under a temporary root, which the benchmarks then open again. The root
// must be set before the store is made, or the faces would land in the default location.
struct Fixture {
    std::string root;
    uint64_t seqBeforeLastChange = 0;
    explicit Fixture(int faces) {
        char pattern[] = "/tmp/faces-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        KQRoot::setPathForTesting(root);
        KQLogSetStderrEnabled(false);
        auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(QELCollectionIdentifierLibraryFaces, std::nullopt);
        store->markInitialSetupComplete();
        // Styles cycle through 0 to 9, so 200 faces hold 20 of each style.
        for (int i = 0; i < faces; ++i) store->addFaceForUUID(QELFace::faceWithStyle(i % 10), KQUUID::random());
        // Read before the selection changes, so an observer that attaches with this number has
        // that last change still to catch up on.
        seqBeforeLastChange = store->seqId();
        // front() needs at least one face; the benchmarks here ask for 10 or 200.
        store->setSelectedUUID(store->orderedUUIDs().front());
        // Waits for the store queue, so that queued work does not run into the timed loop.
        store->synchronize();
    }
    ~Fixture() {
        // The override goes before the folder does, so later lookups do not resolve to a deleted
        // root.
        KQRoot::setPathForTesting({});
        std::filesystem::remove_all(root);
    }
};

void BM_LoadStore(benchmark::State& state) {
    // Built outside the loop, so filling the store is not timed.
    Fixture fixture(int(state.range(0)));
    for (auto _ : state) {
        auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(QELCollectionIdentifierLibraryFaces, std::nullopt);
        benchmark::DoNotOptimize(store);
    }
}
// Similar times for 10 and 200 faces show that loading does not depend on the face count.
BENCHMARK(BM_LoadStore)->Arg(10)->Arg(200);

// Argument 0 attaches without a sequence number and measures the full load; argument 1 passes the
// number from before the last change and measures the replay. Opening the store is timed in both,
// so the difference between them is what counts.
void BM_CatchUp(benchmark::State& state) {
    Fixture fixture(200);
    bool replay = state.range(0) != 0;
    for (auto _ : state) {
        auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(QELCollectionIdentifierLibraryFaces, std::nullopt);
        auto observer = std::make_shared<NullObserver>();
        store->addObserverWithSeqId(observer, replay ? std::optional<uint64_t>(fixture.seqBeforeLastChange) : std::nullopt);
        store->synchronize();
        auto done = KQSemaphore::create(0);
        // The lambda holds its own reference to the semaphore. Waiting for its signal makes each
        // iteration include the flush through to the observer callback, not just the queueing of
        // it.
        store->flushWithObserverCallback([done] { done->signal(); });
        done->wait();
    }
}
BENCHMARK(BM_CatchUp)->Arg(0)->Arg(1);

}  // namespace
