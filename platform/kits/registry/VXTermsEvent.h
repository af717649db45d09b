#pragma once

// A terms-and-conditions event that a process records on, or checks with,
// the paired watch. The device fields name where the terms were shown.

#include <memory>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

class VXTermsEvent : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXTermsEvent, KQObject)

public:
    static std::shared_ptr<VXTermsEvent> init();
    // The terms of the watch with that pairing identifier.
    static std::shared_ptr<VXTermsEvent> initWithDeviceID(const KQUUID& deviceID);
    // The type an accepted document is recorded with.
    static constexpr int64_t kAcceptedEventType = 4;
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

    const KQUUID& deviceID() const { return deviceID_; }
    // The document as it was shown (markup or HTML).
    const std::string& termsText() const { return termsText_; }
    void setTermsText(std::string text) { termsText_ = std::move(text); }
    const std::string& documentationID() const { return documentationID_; }
    void setDocumentationID(std::string id) { documentationID_ = std::move(id); }
    int64_t eventType() const { return eventType_; }
    void setEventType(int64_t type) { eventType_ = type; }
    // Seconds since 1970; 0 until stamped.
    double eventDate() const { return eventDate_; }
    void updateEventDate();
    void setEventDate(double secondsSince1970) { eventDate_ = secondsSince1970; }
    // Why the terms were shown, for the log; not recorded.
    const std::string& presentationReason() const { return presentationReason_; }
    void setPresentationReason(std::string reason) { presentationReason_ = std::move(reason); }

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
    KQUUID deviceID_;
    std::string termsText_;
    std::string documentationID_;
    int64_t eventType_ = 0;
    double eventDate_ = 0;
    std::string presentationReason_;
};
