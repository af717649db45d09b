/*
 * Keeps a media picker's settings and a weak link to the delegate that hears its outcome. The
 * media types have no public setter, while the other settings can change after creation. A pick or
 * a cancel reaches the delegate with the picker itself as argument.
 */
#pragma once

// The media library's picker: a page the host presents to pick one
// collection of the phone's music. Nothing is shown here; tests pick or
// cancel through the delegate.

#include <cstdint>
#include <memory>

#include "platform/stores/media/ZEKMusicSync.h"
#include "platform/ui/UXViewController.h"

class XNMediaPickerController;

class XNMediaPickerControllerDelegate {
public:
    virtual ~XNMediaPickerControllerDelegate() = default;
    // The shared pointer lets a delegate keep the collection after the call; the picker reference
    // extends no lifetime.
    virtual void mediaPickerDidPickMediaItems(XNMediaPickerController& picker,
                                              const std::shared_ptr<XNMediaItemCollection>& collection) = 0;
    virtual void mediaPickerDidCancel(XNMediaPickerController& picker) = 0;
};

class XNMediaPickerController : public UXViewController {
    KQ_CLASS(XNMediaPickerController, UXViewController)

public:
    static std::shared_ptr<XNMediaPickerController> initWithMediaTypes(uint64_t mediaTypes);
    uint64_t mediaTypes() const { return mediaTypes_; }
    // Null when no delegate was set or its last owner has released it, so check before calling.
    std::shared_ptr<XNMediaPickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XNMediaPickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    bool picksSingleCollectionEntity() const { return single_; }
    void setPicksSingleCollectionEntity(bool single) { single_ = single; }
    uint32_t watchCompatibilityVersion() const { return watchVersion_; }
    void setWatchCompatibilityVersion(uint32_t version) { watchVersion_ = version; }

protected:
    XNMediaPickerController() = default;

private:
    uint64_t mediaTypes_ = 0;
    // Weak, so a host that owns the picker and is its delegate forms no ownership cycle.
    std::weak_ptr<XNMediaPickerControllerDelegate> delegate_;
    bool single_ = false;
    uint32_t watchVersion_ = 0;
};
