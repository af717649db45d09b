#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Wire form of a terms-acknowledgement event. The registry only carries it between the terms
// service and the watch; dates are seconds since 2001-01-01 00:00:00 UTC.
class VXPBTermsEvent : public WPCodable {
    KQ_CLASS(VXPBTermsEvent, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBTermsEvent)

    bool hasDeviceID() const { return _deviceID.has_value(); }
    bool hasDocumentationID() const { return _documentationID.has_value(); }
    bool hasTermsText() const { return _termsText.has_value(); }
    void setEventType(int32_t v) { _eventType.set(v); }
    void setHasEventType(bool v) { _eventType.has = v; }
    bool hasEventType() const { return _eventType.has; }
    void setEventDate(double v) { _eventDate.set(v); }
    void setHasEventDate(bool v) { _eventDate.has = v; }
    bool hasEventDate() const { return _eventDate.has; }
    bool hasPresentationReason() const { return _presentationReason.has_value(); }
    bool hasDisplayDeviceName() const { return _displayDeviceName.has_value(); }
    bool hasDisplayDeviceSerialNumber() const { return _displayDeviceSerialNumber.has_value(); }
    bool hasLoggingProcessName() const { return _loggingProcessName.has_value(); }

    const WPFieldTable& fieldTable() const override;

    const std::optional<KQData>& deviceID() const { return _deviceID; }
    void setDeviceID(std::optional<KQData> v) { _deviceID = std::move(v); }
    const std::optional<std::string>& documentationID() const { return _documentationID; }
    void setDocumentationID(std::optional<std::string> v) { _documentationID = std::move(v); }
    const std::optional<KQData>& termsText() const { return _termsText; }
    void setTermsText(std::optional<KQData> v) { _termsText = std::move(v); }
    int32_t eventType() const { return _eventType.value; }
    double eventDate() const { return _eventDate.value; }
    const std::optional<std::string>& presentationReason() const { return _presentationReason; }
    void setPresentationReason(std::optional<std::string> v) { _presentationReason = std::move(v); }
    const std::optional<std::string>& displayDeviceName() const { return _displayDeviceName; }
    void setDisplayDeviceName(std::optional<std::string> v) { _displayDeviceName = std::move(v); }
    const std::optional<std::string>& displayDeviceSerialNumber() const { return _displayDeviceSerialNumber; }
    void setDisplayDeviceSerialNumber(std::optional<std::string> v) { _displayDeviceSerialNumber = std::move(v); }
    const std::optional<std::string>& loggingProcessName() const { return _loggingProcessName; }
    void setLoggingProcessName(std::optional<std::string> v) { _loggingProcessName = std::move(v); }

protected:
    VXPBTermsEvent() = default;

private:
    std::optional<KQData> _deviceID;
    std::optional<std::string> _documentationID;
    std::optional<KQData> _termsText;
    WPOptional<int32_t> _eventType;
    WPOptional<double> _eventDate;
    std::optional<std::string> _presentationReason;
    std::optional<std::string> _displayDeviceName;
    std::optional<std::string> _displayDeviceSerialNumber;
    std::optional<std::string> _loggingProcessName;
};

// Decodes one terms event in place; false when the bytes are damaged.
bool VXPBTermsEventReadFrom(VXPBTermsEvent& record, WPDataReader& reader);
