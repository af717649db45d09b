/*
 * Scripts the replies to face snapshot requests by installing a source function through
 * QELFaceSnapshotTesting. The answer methods differ only in the lambda they give to install, which
 * wraps it so that a request is counted before it is answered. An image returned by the lambda is
 * the immediate answer; a null return means that the answer comes through the `later` callback, or
 * not at all.
 */
#include "platform/testing/QELTestFaceSnapshots.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/faces/QELFaceSnapshotInterfaces.h"

namespace {

std::atomic<int> gRequests{0};

void install(std::function<std::shared_ptr<const KQBitmap>(std::function<void(std::shared_ptr<const KQBitmap>)>)> answer) {
    static std::once_flag hook;
    // Registered once per process, so repeated installs do not pile up reset hooks. The hook
    // clears only the counter.
    std::call_once(hook, [] { kq::detail::addTestResetHook([] { gRequests = 0; }); });
    QELFaceSnapshotTesting::setSource(
        [answer](const KQUUID&, std::function<void(std::shared_ptr<const KQBitmap>)> later) {
            ++gRequests;
            return answer(std::move(later));
        });
}

}  // namespace

void QELTestFaceSnapshots::answerAtOnce(const KQBitmap& image) {
    auto shared = std::make_shared<const KQBitmap>(image);
    install([shared](auto) { return shared; });
}

void QELTestFaceSnapshots::answerAfter(const KQBitmap& image, double seconds) {
    auto shared = std::make_shared<const KQBitmap>(image);
    install([shared, seconds](std::function<void(std::shared_ptr<const KQBitmap>)> later) {
        // The task shares ownership of the image, which therefore outlives this call until the
        // delay has run out.
        KQQueue::global()->after(seconds, [shared, later] { later(shared); });
        return std::shared_ptr<const KQBitmap>();
    });
}

void QELTestFaceSnapshots::answerNoImage() {
    install([](std::function<void(std::shared_ptr<const KQBitmap>)> later) {
        KQQueue::global()->async([later] { later(nullptr); });
        return std::shared_ptr<const KQBitmap>();
    });
}

void QELTestFaceSnapshots::answerNever() {
    install([](auto) { return std::shared_ptr<const KQBitmap>(); });
}

void QELTestFaceSnapshots::makeClientAbsent() { QELFaceSnapshotTesting::setClientAbsent(true); }

int QELTestFaceSnapshots::requests() { return gRequests; }

KQBitmap QELTestFaceSnapshots::sampleImage(uint32_t width, uint32_t height) {
    KQBitmap image;
    image.width = width;
    image.height = height;
    image.opaque = true;
    // Widened to size_t before multiplying, so large sizes do not wrap at 32 bits. The default 4
    // by 3 gives 48 bytes: the first byte of each pixel becomes 0, 4, up to 44, and the rest stay
    // 0xff. From the 65th pixel on, the first bytes repeat from 0.
    image.pixels.assign(size_t(width) * height * 4, 0xff);
    for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = uint8_t(i);
    return image;
}
