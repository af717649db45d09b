#include "platform/kits/registry/VXTermsEvent.h"

#include <functional>

#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(VXTermsEvent)

namespace {
constexpr const char* kName = "displayDeviceName";
constexpr const char* kSerial = "displayDeviceSerialNumber";
constexpr const char* kWritable = "writable";
constexpr const char* kProcess = "loggingProcessName";
}  // namespace

std::shared_ptr<VXTermsEvent> VXTermsEvent::init() { return std::shared_ptr<VXTermsEvent>(new VXTermsEvent()); }

std::shared_ptr<VXTermsEvent> VXTermsEvent::initWithCoder(KQCoder& coder) {
    auto event = init();
    event->displayDeviceName_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kName).stringValue();
    event->displayDeviceSerialNumber_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kSerial).stringValue();
    event->writable_ = coder.decodeBoolForKey(kWritable);
    event->loggingProcessName_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kProcess).stringValue();
    return event;
}

void VXTermsEvent::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(displayDeviceName_), kName);
    coder.encodeObjectForKey(KQValue(displayDeviceSerialNumber_), kSerial);
    coder.encodeBoolForKey(writable_, kWritable);
    coder.encodeObjectForKey(KQValue(loggingProcessName_), kProcess);
}

std::string VXTermsEvent::description() const {
    return KQFormat("<VXTermsEvent displayDeviceName=%@ displayDeviceSerialNumber=%@ writable=%@ process=%@>",
                    displayDeviceName_, displayDeviceSerialNumber_, std::string(writable_ ? "YES" : "NO"),
                    loggingProcessName_);
}

bool VXTermsEvent::isEqual(const KQObject& other) const {
    auto* event = dynamic_cast<const VXTermsEvent*>(&other);
    return event && event->displayDeviceName_ == displayDeviceName_ &&
           event->displayDeviceSerialNumber_ == displayDeviceSerialNumber_ && event->writable_ == writable_ &&
           event->loggingProcessName_ == loggingProcessName_;
}

uint64_t VXTermsEvent::hash() const {
    return std::hash<std::string>()(displayDeviceName_) ^ (std::hash<std::string>()(displayDeviceSerialNumber_) << 1);
}
