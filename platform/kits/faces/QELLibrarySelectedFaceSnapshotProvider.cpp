/*
 * Keeps the latest snapshot image of the selected library face for one device. The first
 * snapshotImage() call and each pushed change lead to request(), which asks a test source if one
 * is set and the service otherwise. Later answers arrive through received(), which stores the
 * image and tells the delegate. mutex_ guards the image, the delegate, the connection and the
 * first-use flag, and is not held while the source or the delegate is called.
 */
#include <atomic>
#include <utility>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELFaceSnapshotInterfaces.h"

KQ_REGISTER_CLASS(QELLibrarySelectedFaceSnapshotProvider)

namespace {

// The mutex guards both fields; code below copies or reads them under it and then lets go.
struct TestingState {
    std::mutex mutex;
    QELFaceSnapshotTesting::Source source;
    bool clientAbsent = false;
};

// Built on first use and never deleted, so the pointer held by the reset hook stays valid for the
// life of the process.
TestingState& testing() {
    static TestingState* t = [] {
        auto* made = new TestingState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->source = nullptr;
            made->clientAbsent = false;
        });
        return made;
    }();
    return *t;
}

// The service's pushes, to a provider that may be gone.
class ForwardingClient : public QELFaceSnapshotClient {
public:
    // Held weakly so that a client cannot prolong the provider's life; the provider's destructor,
    // which invalidates the connection, can then still run.
    explicit ForwardingClient(std::weak_ptr<QELLibrarySelectedFaceSnapshotProvider> provider)
        : provider_(std::move(provider)) {}
    void faceSnapshotChangedForKey(std::string key) override {
        if (auto p = provider_.lock()) p->faceSnapshotChangedForKey(std::move(key));
    }

private:
    std::weak_ptr<QELLibrarySelectedFaceSnapshotProvider> provider_;
};

class SharedClient : public QELFaceSnapshotClient {
public:
    void faceSnapshotChangedForKey(std::string) override {}
};

// Absent and empty data both become null, which received() passes on without replacing the stored
// image.
std::shared_ptr<const KQBitmap> bitmapFromData(const std::optional<KQData>& data) {
    return data && !data->empty() ? KQBitmapFromFileData(data->data(), data->size()) : nullptr;
}

}  // namespace

void QELFaceSnapshotTesting::setSource(Source source) {
    std::lock_guard lock(testing().mutex);
    testing().source = std::move(source);
}

void QELFaceSnapshotTesting::setClientAbsent(bool absent) {
    std::lock_guard lock(testing().mutex);
    testing().clientAbsent = absent;
}

// Null while a test has marked the client absent; otherwise the same object each time, which
// ignores the pushes it gets.
std::shared_ptr<QELFaceSnapshotClient> QELFaceSnapshotClient::sharedInstance() {
    {
        std::lock_guard lock(testing().mutex);
        if (testing().clientAbsent) return nullptr;
    }
    static const auto shared = std::make_shared<SharedClient>();
    return shared;
}

std::shared_ptr<QELLibrarySelectedFaceSnapshotProvider> QELLibrarySelectedFaceSnapshotProvider::initWithDeviceUUID(
    const KQUUID& deviceUUID) {
    // The provider has to be owned by a shared_ptr from the start, because request() calls
    // shared_from_this().
    auto provider = std::shared_ptr<QELLibrarySelectedFaceSnapshotProvider>(new QELLibrarySelectedFaceSnapshotProvider());
    provider->deviceUUID_ = deviceUUID;
    return provider;
}

QELLibrarySelectedFaceSnapshotProvider::~QELLibrarySelectedFaceSnapshotProvider() {
    if (connection_.connection) connection_.connection->invalidate();
}

void QELLibrarySelectedFaceSnapshotProvider::setDelegate(std::weak_ptr<QELLibrarySelectedFaceSnapshotProviderDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<const KQBitmap> QELLibrarySelectedFaceSnapshotProvider::snapshotImage() {
    // Asked on first use, so an answer never comes before the caller is listening.
    bool first;
    {
        // Exchanging the flag under the lock lets one of several concurrent callers start the
        // first request. The lock ends before request(), which takes the same non-recursive mutex
        // itself.
        std::lock_guard lock(mutex_);
        first = !std::exchange(requested_, true);
    }
    if (first) request();
    std::lock_guard lock(mutex_);
    return image_;
}

void QELLibrarySelectedFaceSnapshotProvider::faceSnapshotChangedForKey(std::string) { request(); }

void QELLibrarySelectedFaceSnapshotProvider::request() {
    std::weak_ptr<QELLibrarySelectedFaceSnapshotProvider> weak =
        std::static_pointer_cast<QELLibrarySelectedFaceSnapshotProvider>(shared_from_this());
    QELFaceSnapshotTesting::Source source;
    {
        std::lock_guard lock(testing().mutex);
        // Copied out so the source runs without the testing lock and may itself call setSource().
        source = testing().source;
    }
    if (source) {
        auto now = source(deviceUUID_, [weak](std::shared_ptr<const KQBitmap> image) {
            if (auto self = weak.lock()) self->received(std::move(image));
        });
        // An image returned at once is stored without a delegate call; on first use,
        // snapshotImage() reads it right after request() returns.
        if (now) {
            std::lock_guard lock(mutex_);
            image_ = std::move(now);
        }
        return;
    }
    std::shared_ptr<KQQIPCConnection> connection;
    {
        std::lock_guard lock(mutex_);
        // One connection serves successive requests and is replaced only once it has been
        // invalidated.
        if (!connection_.connection || connection_.connection->isInvalidated())
            connection_ = QELFaceSnapshotConnection::connect(std::make_shared<ForwardingClient>(weak));
        connection = connection_.connection;
    }
    // One answer per request: the service's, or nil when it cannot be reached.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto answer = [weak, answered](std::shared_ptr<const KQBitmap> image) {
        // The error handler and the completion share this flag, so the first to run wins. If an
        // image arrives and an error follows, the error's null is dropped.
        if (answered->exchange(true)) return;
        if (auto self = weak.lock()) self->received(std::move(image));
    };
    auto server = connection->remoteObjectProxyWithErrorHandler<QELFaceSnapshotServer>([answer](KQErrorRef) { answer(nullptr); });
    if (!server) return answer(nullptr);
    server->snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(
        deviceUUID_, {}, [answer](std::optional<KQData> image) { answer(bitmapFromData(image)); });
}

void QELLibrarySelectedFaceSnapshotProvider::received(std::shared_ptr<const KQBitmap> image) {
    std::shared_ptr<QELLibrarySelectedFaceSnapshotProviderDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // A null answer leaves the previous image in place, although the delegate is still called
        // with null.
        if (image) image_ = image;
        delegate = delegate_.lock();
    }
    // Called after the lock is dropped, so the delegate can call snapshotImage() or setDelegate()
    // from here without deadlocking.
    if (delegate) delegate->snapshotImageUpdated(std::move(image));
}
