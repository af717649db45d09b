#pragma once

// The photo library: one per process, in memory, filled through the test
// face (PXPhotoLibraryTesting.h). Observers are held weakly and told of every
// change on the library's own queue ("com.kq.photos.changes"), never on the
// caller's thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/photos/PXFetch.h"
#include "platform/stores/photos/PXObject.h"

// The phone's photos app (its notification settings are the photos pane's).
inline constexpr const char PXPhotosApplicationBundleIdentifier[] = "com.orvane.mobilephotos";

// One change of the library, as its observers receive it.
class PXChange : public KQObject {
    KQ_CLASS(PXChange, KQObject)

public:
    static std::shared_ptr<PXChange> initWithSerial(uint64_t serial);
    // Counts the library's changes from 1.
    uint64_t serial() const { return serial_; }

protected:
    PXChange() = default;

private:
    uint64_t serial_ = 0;
};
using PXChangeRef = std::shared_ptr<const PXChange>;

class PXPhotoLibraryChangeObserver {
public:
    virtual ~PXPhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const PXChangeRef& change) = 0;
};

class PXPhotoLibrary : public KQObject {
    KQ_CLASS(PXPhotoLibrary, KQObject)

public:
    static std::shared_ptr<PXPhotoLibrary> sharedPhotoLibrary();
    void registerChangeObserver(const std::weak_ptr<PXPhotoLibraryChangeObserver>& observer);
    void unregisterChangeObserver(const PXPhotoLibraryChangeObserver* observer);

    struct State;
    // The library's contents (test face and fetches).
    State& state() { return *state_; }
    std::mutex& mutex() { return mutex_; }
    // Tells every live observer, on the library's queue.
    void _postChange();

protected:
    PXPhotoLibrary() = default;

private:
    std::mutex mutex_;
    std::shared_ptr<State> state_;
    std::vector<std::weak_ptr<PXPhotoLibraryChangeObserver>> observers_;
    KQQueueRef queue_;
    uint64_t serial_ = 0;
};
