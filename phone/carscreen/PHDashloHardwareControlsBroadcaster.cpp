/*
 * Listens for key events, maps each release of a known key to a small dictionary and posts that
 * dictionary through the default notification center. A key down posts nothing by itself; it can
 * only start the half-second timer of the white telephone button. When that timer fires it posts
 * the long press and marks the button's name to be ignored, so that the release which follows is
 * swallowed once. The pending timer lives in one slot shared by the process, while the name to
 * ignore belongs to the broadcaster and is guarded by its mutex.
 */
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"

#include "phone/shared/PHPreferences.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

KQ_REGISTER_CLASS(PHDashloHardwareControlsBroadcaster)

namespace {
constexpr int64_t kTelephonyPage = 0x0B;
constexpr int64_t kKeyboardPage = 0x07;
constexpr const char kWhiteLongPress[] = "kPHDashloHardwareControlButtonWhiteTelephoneLongPress";

// One long-press timer for the whole process, whichever broadcaster made it.
// The target is dropped when the timer fires or is cancelled, as a timer releases its target.
struct LongPressTarget {
    // A strong reference: while a long press is pending the broadcaster cannot be destroyed. It
    // ends when the timer fires and moves it out, or when handleEvent resets it on the next key
    // event.
    std::shared_ptr<PHDashloHardwareControlsBroadcaster> broadcaster;
};
struct LongPressSlot {
    KQTimerRef timer;
    std::shared_ptr<LongPressTarget> target;
};
LongPressSlot& longPressSlot() {
    return *KQShared<LongPressSlot>::get([] { return std::make_shared<LongPressSlot>(); });
}

std::string describe(const KQDictionary& userInfo) {
    return std::string("{name = ") + PHDashloHardwareControlEventNotification +
           "; userInfo = " + KQValue(userInfo).description() + "}";
}

// Posted with no sender object, so observers have to tell the buttons apart by the name in the
// dictionary.
void post(const KQDictionary& userInfo) {
    KQNotificationCenter::defaultCenter().postNotificationName(PHDashloHardwareControlEventNotification, nullptr, userInfo);
}
}  // namespace

std::shared_ptr<PHDashloHardwareControlsBroadcaster> PHDashloHardwareControlsBroadcaster::init() {
    auto self = std::shared_ptr<PHDashloHardwareControlsBroadcaster>(new PHDashloHardwareControlsBroadcaster());
    KQLogDefault(PHDefaultLog(), "PHDashloHardwareControlsBroadcaster starting to listen for hardware controls.");
    self->client_ = KQHIDEventSystemClient::create();
    // Without a client the broadcaster still exists but hears no keys, and the destructor has
    // nothing to unschedule.
    if (self->client_) {
        self->client_->scheduleWithDispatchQueue(KQQueue::main());
        // Held weakly, so a key arriving while the broadcaster goes finds nothing to call into.
        std::weak_ptr<void> target = self;
        self->client_->registerEventCallback(
            [](const std::shared_ptr<void>& context, const KQHIDEvent& event) {
                handleEvent(std::static_pointer_cast<PHDashloHardwareControlsBroadcaster>(context), event);
            },
            target);
        self->client_->setMatchingMultiple(
            KQArray{KQValue(KQDictionary{{KQValue(KQHIDDeviceUsageKey), KQValue(KQArray{KQValue(int64_t{11}), KQValue(int64_t{7})})}})});
    }
    return self;
}

PHDashloHardwareControlsBroadcaster::~PHDashloHardwareControlsBroadcaster() {
    KQLogDefault(PHDefaultLog(), "PHDashloHardwareControlsBroadcaster deallocating - stopping listening for hardware controls.");
    if (client_) client_->unscheduleFromDispatchQueue(KQQueue::main());
    client_.reset();
}

std::optional<std::string> PHDashloHardwareControlsBroadcaster::eventTypeToIgnore() const {
    std::lock_guard lock(mutex_);
    return eventTypeToIgnore_;
}

void PHDashloHardwareControlsBroadcaster::setEventTypeToIgnore(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    eventTypeToIgnore_ = std::move(name);
}

// Maps a page and usage pair to the dictionary to post. The same usage number means different keys
// on different pages, so the page is settled first: 0x2A counts as delete on the keyboard page,
// but gives nothing on the telephony page.
std::optional<KQDictionary> PHDashloHardwareControlsBroadcaster::userInfoForKey(int64_t usagePage, int64_t usage) {
    auto named = [](const char* name) { return KQDictionary{{KQValue(kPHDashloHardwareControlButtonNameKey), KQValue(name)}}; };
    auto keypad = [](std::string value) {
        return KQDictionary{{KQValue(kPHDashloHardwareControlButtonNameKey), KQValue(kPHDashloHardwareControlButtonKeypad)},
                            {KQValue(kPHDashloHardwareControlKeypadValueKey), KQValue(std::move(value))}};
    };
    if (usagePage == kKeyboardPage) {
        if (usage == 0x2A) return named(kPHDashloHardwareControlButtonDelete);
        return std::nullopt;
    }
    if (usagePage != kTelephonyPage) return std::nullopt;
    switch (usage) {
        case 0x20: return named(kPHDashloHardwareControlButtonGreenTelephone);
        case 0x21: return named(kPHDashloHardwareControlButtonWhiteTelephone);
        case 0x26: return named("kPHDashloHardwareControlButtonRedTelephone");
        case 0x2F: return named("kPHDashloHardwareControlButtonMute");
        case 0xBA: return keypad("*");
        case 0xBB: return keypad("#");
        default: break;
    }
    // The ten digits are consecutive usages, so the offset from 0xB0 is the digit itself: 0xB5 -
    // 0xB0 = 5 gives "5".
    if (usage >= 0xB0 && usage <= 0xB9) return keypad(std::string(1, static_cast<char>('0' + (usage - 0xB0))));
    return std::nullopt;
}

void PHDashloHardwareControlsBroadcaster::handleEvent(const std::shared_ptr<PHDashloHardwareControlsBroadcaster>& self,
                                                      const KQHIDEvent& event) {
    const int64_t page = event.integerValue(KQHIDEventField::KeyboardUsagePage);
    if (page != kTelephonyPage && page != kKeyboardPage) return;
    const int64_t usage = event.integerValue(KQHIDEventField::KeyboardUsage);
    const bool down = event.integerValue(KQHIDEventField::KeyboardDown) != 0;
    auto& slot = longPressSlot();
    // Any key event on the two pages, down or up, ends a pending long press. White down followed
    // by a digit down 0.2 seconds later therefore gives no long press, and the later release of
    // white posts the ordinary press. The target is emptied as well as the timer, so the
    // broadcaster is let go even if something still holds the timer's block.
    if (slot.timer) slot.timer->invalidate();
    if (slot.target) slot.target->broadcaster.reset();
    slot.timer.reset();
    slot.target.reset();
    if (down) {
        if (page == kTelephonyPage && usage == 0x21 && self) {
            KQLogDefault(PHDefaultLog(), "PHDashloHardwareControlsBroadcaster scheduling a long press timer");
            const KQDictionary userInfo{{KQValue(kPHDashloHardwareControlButtonNameKey), KQValue(kWhiteLongPress)}};
            // The timer keeps its target alive until it fires, as a pending long press should.
            auto target = std::make_shared<LongPressTarget>(LongPressTarget{self});
            slot.target = target;
            slot.timer = KQTimer::scheduledTimer(0.5, false, [target, userInfo](const KQTimerRef& timer) {
                auto broadcaster = std::move(target->broadcaster);
                if (broadcaster) broadcaster->longPressTimerFired(timer, userInfo);
            });
        }
        // A key down ends here whichever key it was; the button's own notification waits for the
        // release.
        return;
    }
    auto userInfo = userInfoForKey(page, usage);
    if (!userInfo) return;
    const std::string name = userInfo->get(kPHDashloHardwareControlButtonNameKey).stringValue();
    // An empty optional equals no name, so without a finished long press nothing is skipped. The
    // mark is cleared as soon as it matches, which means one long press swallows one release and
    // the next short press is posted again.
    if (self && self->eventTypeToIgnore() == name) {
        self->setEventTypeToIgnore(std::nullopt);
        KQLogDefault(PHDefaultLog(), "PHDashloHardwareControlsBroadcaster ignoring notification: %@", describe(*userInfo));
        return;
    }
    KQLogDefault(PHDefaultLog(), "PHDashloHardwareControlsBroadcaster sending hardware control notification: %@",
                 describe(*userInfo));
    WXGuaranteeExecutionOnMainThreadAsync([info = *userInfo] { post(info); });
}

void PHDashloHardwareControlsBroadcaster::longPressTimerFired(const KQTimerRef& timer, const KQDictionary& userInfo) {
    auto self = std::static_pointer_cast<PHDashloHardwareControlsBroadcaster>(shared_from_this());
    // The block keeps the broadcaster alive until it has run, since it still has to store the name
    // to ignore. That name is the ordinary white button's and not the long press's, because the
    // coming release maps to the ordinary name in handleEvent.
    WXGuaranteeExecutionOnMainThreadAsync([self, timer, userInfo] {
        post(userInfo);
        KQLogDefault(PHDefaultLog(), "PHDashloHardwareControlsBroadcaster long press timer fired, posting: %@",
                     describe(userInfo));
        if (userInfo.get(kPHDashloHardwareControlButtonNameKey).stringValue() == kWhiteLongPress)
            self->setEventTypeToIgnore(std::string(kPHDashloHardwareControlButtonWhiteTelephone));
        timer->invalidate();
    });
}
