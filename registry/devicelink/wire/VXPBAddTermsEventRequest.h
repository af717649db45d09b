#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBTermsEvent.h"

// Asks the peer to record a terms event.
class VXPBAddTermsEventRequest : public WPRequest {
    KQ_CLASS(VXPBAddTermsEventRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBAddTermsEventRequest)

    bool hasEvent() const { return _event != nullptr; }

    const WPFieldTable& fieldTable() const override;

    const std::shared_ptr<VXPBTermsEvent>& event() const { return _event; }
    void setEvent(std::shared_ptr<VXPBTermsEvent> v) { _event = std::move(v); }

protected:
    VXPBAddTermsEventRequest() = default;

private:
    std::shared_ptr<VXPBTermsEvent> _event;
};
