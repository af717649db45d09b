#include "platform/kits/fitnessinterface/KVUIStaticWorkoutIcons.h"

#include <map>
#include <mutex>

#include "platform/ui/UXScreen.h"

UXImageRef KVUIStaticWorkoutIconImage(int64_t activityType, int64_t style) {
    static std::mutex mutex;
    static std::map<std::pair<int64_t, int64_t>, UXImageRef> made;
    std::lock_guard lock(mutex);
    auto& image = made[{activityType, style}];
    if (!image) {
        const double side = style == 2 ? 24 : 40;
        image = UXImage::imageWithOperations({side, side}, UXScreen::mainScreen()->scale(), false, {});
    }
    return image;
}
