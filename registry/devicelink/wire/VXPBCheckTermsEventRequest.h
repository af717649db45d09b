#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBTermsEvent.h"

// Asks the peer whether a terms event has been acknowledged.
class VXPBCheckTermsEventRequest : public WPRequest {
    KQ_CLASS(VXPBCheckTermsEventRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBCheckTermsEventRequest)

    bool hasEvent() const { return _event != nullptr; }

    const WPFieldTable& fieldTable() const override;

    const std::shared_ptr<VXPBTermsEvent>& event() const { return _event; }
    void setEvent(std::shared_ptr<VXPBTermsEvent> v) { _event = std::move(v); }

protected:
    VXPBCheckTermsEventRequest() = default;

private:
    std::shared_ptr<VXPBTermsEvent> _event;
};
