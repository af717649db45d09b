/*
 * Holds one terms event and moves it through an archive under fixed string keys. The device ID
 * travels as text and is parsed on arrival, and the date travels as a number of seconds. Decoding
 * does not reject an event: it fills in what it can and returns the result. Equality and the
 * description cover just the display name, serial number, writable flag and process name, so the
 * fields added later do not affect either.
 */
#include "platform/kits/registry/VXTermsEvent.h"

#include <chrono>
#include <functional>

#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(VXTermsEvent)

namespace {
// These strings are the archive format, shared by encoding and decoding. Renaming one would stop
// this code from finding that field in events archived under the old key.
constexpr const char* kName = "displayDeviceName";
constexpr const char* kSerial = "displayDeviceSerialNumber";
constexpr const char* kWritable = "writable";
constexpr const char* kProcess = "loggingProcessName";
constexpr const char* kDevice = "deviceID";
constexpr const char* kText = "termsText";
constexpr const char* kDocumentation = "documentationID";
constexpr const char* kType = "eventType";
constexpr const char* kDate = "eventDate";
}  // namespace

std::shared_ptr<VXTermsEvent> VXTermsEvent::init() { return std::shared_ptr<VXTermsEvent>(new VXTermsEvent()); }

std::shared_ptr<VXTermsEvent> VXTermsEvent::initWithDeviceID(const KQUUID& deviceID) {
    // The event date is not set here; a caller that wants one calls updateEventDate.
    auto event = init();
    event->deviceID_ = deviceID;
    return event;
}

void VXTermsEvent::updateEventDate() {
    // Seconds since the system clock's epoch, with the fraction kept: 1500 milliseconds after it
    // gives 1.5.
    eventDate_ = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<VXTermsEvent> VXTermsEvent::initWithCoder(KQCoder& coder) {
    auto event = init();
    event->displayDeviceName_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kName).stringValue();
    event->displayDeviceSerialNumber_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kSerial).stringValue();
    event->writable_ = coder.decodeBoolForKey(kWritable);
    event->loggingProcessName_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kProcess).stringValue();
    // Events of older senders carry none of these.
    const KQValue device = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kDevice);
    // Text that does not parse as a UUID, such as an empty one, leaves the device ID as init made
    // it, and decoding goes on with the other fields.
    if (auto uuid = KQUUID::initWithUUIDString(device.stringValue())) event->deviceID_ = *uuid;
    event->termsText_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kText).stringValue();
    event->documentationID_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kDocumentation).stringValue();
    event->eventType_ = coder.decodeInt64ForKey(kType);
    event->eventDate_ = coder.decodeDoubleForKey(kDate);
    return event;
}

void VXTermsEvent::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(displayDeviceName_), kName);
    coder.encodeObjectForKey(KQValue(displayDeviceSerialNumber_), kSerial);
    coder.encodeBoolForKey(writable_, kWritable);
    coder.encodeObjectForKey(KQValue(loggingProcessName_), kProcess);
    // Written as a string because the decoder asks for the string class under this key; encoding
    // the UUID itself would not match.
    coder.encodeObjectForKey(KQValue(deviceID_.UUIDString()), kDevice);
    coder.encodeObjectForKey(KQValue(termsText_), kText);
    coder.encodeObjectForKey(KQValue(documentationID_), kDocumentation);
    coder.encodeInt64ForKey(eventType_, kType);
    coder.encodeDoubleForKey(eventDate_, kDate);
}

std::string VXTermsEvent::description() const {
    return KQFormat("<VXTermsEvent displayDeviceName=%@ displayDeviceSerialNumber=%@ writable=%@ process=%@>",
                    displayDeviceName_, displayDeviceSerialNumber_, std::string(writable_ ? "YES" : "NO"),
                    loggingProcessName_);
}

bool VXTermsEvent::isEqual(const KQObject& other) const {
    auto* event = dynamic_cast<const VXTermsEvent*>(&other);
    // Two events that differ only in device ID, terms text, documentation ID, type or date compare
    // equal.
    return event && event->displayDeviceName_ == displayDeviceName_ &&
           event->displayDeviceSerialNumber_ == displayDeviceSerialNumber_ && event->writable_ == writable_ &&
           event->loggingProcessName_ == loggingProcessName_;
}

uint64_t VXTermsEvent::hash() const {
    // Uses two of the fields that equality compares, so equal events hash alike. The shift keeps
    // the order significant: without it, an event whose name and serial number are the same text
    // would hash to 0, and swapping the two would give the same hash.
    return std::hash<std::string>()(displayDeviceName_) ^ (std::hash<std::string>()(displayDeviceSerialNumber_) << 1);
}
