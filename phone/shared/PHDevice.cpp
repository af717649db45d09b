/*
 * Keeps the radio and ring switch state on a serial queue and tells observers on the main queue
 * when a value changes. Changes come in through the ringer token's callback and through
 * airplaneModeChanged(); both fetch the current value afresh and pass it to a setter, which drops
 * repeats, stores the value and posts. init() registers for the ringer, then queues a first fetch
 * that fills the fields directly. The dual-SIM check stands apart and uses no device object.
 */
#include "phone/shared/PHDevice.h"

#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(PHDevice)

const std::vector<std::string>& PHDeviceDyadixModels() {
    // Production and development-board identifiers of five dual-SIM models,
    // and a sixth model's production identifier in two capitalisations.
    static const std::vector<std::string> models{
        "dyadix-1-prod", "dyadix-1-board", "dyadix-2-prod", "dyadix-2-board", "dyadix-3-prod", "dyadix-3-board",
        "dyadix-4-prod", "dyadix-4-board", "dyadix-5-prod", "dyadix-5-board", "dyadix-6-prod", "Dyadix-6-prod",
    };
    return models;
}

namespace {

// The flag sits beside the result it guards, so whoever holds the answer can run the check once
// and then read it.
struct DyadixAnswer {
    std::once_flag once;
    bool capable = false;
};

std::shared_ptr<DyadixAnswer> dyadixAnswer() {
    return KQShared<DyadixAnswer>::get([] { return std::make_shared<DyadixAnswer>(); });
}

}  // namespace

// Threads that arrive during the first check wait in call_once, so the read after it needs no
// lock. If no model string is available, the answer stays false for the process, with no later
// retry. "Dyadix-6-prod" matches, but "Dyadix-5-prod" does not, since only the sixth model is
// listed in both spellings.
bool PHDevice::isDyadixCapable() {
    auto answer = dyadixAnswer();
    std::call_once(answer->once, [&] {
        auto model = KQDeviceHardwareModelString();
        if (!model) return;
        for (const auto& m : PHDeviceDyadixModels())
            if (m == *model) answer->capable = true;
    });
    return answer->capable;
}

std::shared_ptr<PHDevice> PHDevice::currentDevice() {
    return KQShared<PHDevice>::get([] { return init(); });
}

// The queue must exist before registration, which hands it over for the callbacks, and a
// shared_ptr must already own the device so that registration can take a weak pointer to it.
std::shared_ptr<PHDevice> PHDevice::init() {
    auto device = std::shared_ptr<PHDevice>(new PHDevice());
    device->queue_ = KQQueue::serial(
        KQFormat("%@.%@", KQBundle::bundleForClass(device->objectClass())->bundleIdentifier(), device->className()));
    // Registration returns early for any token other than -1, so this has to be set first.
    device->ringerToken_ = -1;
    device->ringerSwitchEnabled_ = false;
    device->registerForRingerStateNotifications();
    std::weak_ptr<PHDevice> weak = device;
    // Holds the device weakly: if it is released before the block runs, nothing is set up.
    device->queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Stored before the fetch below, which would otherwise create a second settings object.
        self->radios_ = RadioSettings::initWithQueue(self->queue_);
        self->radios_->setDelegate(std::static_pointer_cast<RadioSettingsDelegate>(self));
        // The first values come without notifications.
        self->cellularRadioEnabled_ = self->fetchCellularRadioEnabled();
        self->ringerSwitchEnabled_ = self->fetchRingerSwitchEnabled();
    });
    return device;
}

// A callback that arrives late finds its weak pointer expired and does nothing.
PHDevice::~PHDevice() {
    unregisterForRingerStateNotifications();
}

// Runs inline when already on the queue, because a sync call there would deadlock. The first fetch
// in init() depends on this, as it reads radios_ from inside a queue block.
void PHDevice::onQueue(const std::function<void()>& block) const {
    if (queue_->isCurrent()) block();
    else queue_->sync(block);
}

bool PHDevice::isCellularRadioEnabled() const {
    bool value = false;
    onQueue([&] { value = cellularRadioEnabled_; });
    return value;
}

bool PHDevice::isRingerSwitchEnabled() const {
    bool value = false;
    onQueue([&] { value = ringerSwitchEnabled_; });
    return value;
}

namespace {

// Keeps only the name's pointer, so the text must outlive the call; the callers pass constants. If
// the device is gone by the time the main queue gets here, no notification is posted.
void postLater(const std::weak_ptr<PHDevice>& weak, const char* name) {
    KQQueue::main()->async([weak, name] {
        if (auto device = weak.lock())
            KQNotificationCenter::defaultCenter().postNotification(KQNotification{name, device.get(), device, {}});
    });
}

}  // namespace

// Returns before the value is stored, but a getter called afterwards queues behind the write and
// sees it. The comparison happens on the queue, against the latest value: starting from false, the
// calls true, true, false post twice, not three times.
void PHDevice::setCellularRadioEnabled(bool enabled) {
    std::weak_ptr<PHDevice> weak = std::static_pointer_cast<PHDevice>(shared_from_this());
    queue_->async([weak, enabled] {
        auto self = weak.lock();
        if (!self || self->cellularRadioEnabled_ == enabled) return;
        self->cellularRadioEnabled_ = enabled;
        postLater(weak, PHDeviceCellularRadioEnabledDidChangeNotification);
    });
}

void PHDevice::setRingerSwitchEnabled(bool enabled) {
    std::weak_ptr<PHDevice> weak = std::static_pointer_cast<PHDevice>(shared_from_this());
    queue_->async([weak, enabled] {
        auto self = weak.lock();
        if (!self || self->ringerSwitchEnabled_ == enabled) return;
        self->ringerSwitchEnabled_ = enabled;
        postLater(weak, PHDeviceRingerSwitchDidChangeNotification);
    });
}

bool PHDevice::fetchCellularRadioEnabled() const {
    RadioSettingsRef radios;
    onQueue([&] { radios = radios_; });
    // Before the radio settings exist a fresh object answers the same switch.
    if (!radios) radios = RadioSettings::initWithQueue(queue_);
    // Airplane mode on means the radio counts as off.
    return !radios->airplaneMode();
}

// Any non-zero state means the switch is on; without a registration the state is 0, so the answer
// is false.
bool PHDevice::fetchRingerSwitchEnabled() const {
    return stateForNotifyToken(ringerToken_) != 0;
}

uint64_t PHDevice::stateForNotifyToken(int32_t token) const {
    if (token == -1) return 0;
    // Starts at 0 so that a call that writes no state reads as 0.
    uint64_t state = 0;
    KQKelpra::getState(token, &state);
    return state;
}

// A second call does nothing while a token is held. The callback ignores its argument and fetches
// the state again through the stored token.
void PHDevice::registerForRingerStateNotifications() {
    if (ringerToken_ != -1) return;
    std::weak_ptr<PHDevice> weak;
    if (auto self = weak_from_this().lock()) weak = std::static_pointer_cast<PHDevice>(self);
    ringerToken_ = KQKelpra::registerDispatch(PHDeviceRingerStateNotification, queue_, [weak](int) {
        if (auto self = weak.lock()) self->setRingerSwitchEnabled(self->fetchRingerSwitchEnabled());
    });
}

void PHDevice::unregisterForRingerStateNotifications() {
    if (ringerToken_ == -1) return;
    KQKelpra::cancel(ringerToken_);
    // Back to -1, so a repeated call, such as the destructor's, does nothing and registering again
    // becomes possible.
    ringerToken_ = -1;
}

void PHDevice::airplaneModeChanged() {
    setCellularRadioEnabled(fetchCellularRadioEnabled());
}

RadioSettingsRef PHDevice::radiosPreferences() const {
    RadioSettingsRef radios;
    onQueue([&] { radios = radios_; });
    return radios;
}

// Swaps the pointer only; the stored radio state stays as it is until a setter call changes it.
void PHDevice::setRadioSettings(RadioSettingsRef settings) {
    onQueue([&] { radios_ = std::move(settings); });
}

// Names are compared exactly, and any other model gets the phone glyph.
std::string PHDevice::audioRouteGlyphImage() const {
    std::string model = KQDeviceModelName();
    if (model == "Slabrin") return PHAudioRouteGlyphTablet;
    if (model == "Muvelo") return PHAudioRouteGlyphMediaPlayer;
    return PHAudioRouteGlyphPhone;
}
