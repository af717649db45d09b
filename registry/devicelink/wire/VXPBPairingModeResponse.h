#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// The watch's answer to a pairing-mode request; the phone never waits for it.
class VXPBPairingModeResponse : public WPCodable {
    KQ_CLASS(VXPBPairingModeResponse, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBPairingModeResponse)

    const WPFieldTable& fieldTable() const override;

    bool success() const { return _success; }
    void setSuccess(bool v) { _success = v; }

protected:
    VXPBPairingModeResponse() = default;

private:
    bool _success = false;
};
