#pragma once

// A terms-and-conditions event that a process records on, or checks with,
// the paired watch. The device fields name where the terms were shown.

#include <memory>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"

class VXTermsEvent : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXTermsEvent, KQObject)

public:
    static std::shared_ptr<VXTermsEvent> init();
    static std::shared_ptr<VXTermsEvent> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::string& displayDeviceName() const { return displayDeviceName_; }
    void setDisplayDeviceName(std::string name) { displayDeviceName_ = std::move(name); }
    const std::string& displayDeviceSerialNumber() const { return displayDeviceSerialNumber_; }
    void setDisplayDeviceSerialNumber(std::string serial) { displayDeviceSerialNumber_ = std::move(serial); }
    bool isWritable() const { return writable_; }
    void setWritable(bool writable) { writable_ = writable; }
    // The process that recorded the event, for the watch's log.
    const std::string& loggingProcessName() const { return loggingProcessName_; }
    void _setLoggingProcessName(std::string name) { loggingProcessName_ = std::move(name); }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    VXTermsEvent() = default;

private:
    std::string displayDeviceName_;
    std::string displayDeviceSerialNumber_;
    bool writable_ = false;
    std::string loggingProcessName_;
};
