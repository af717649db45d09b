#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Tells the watch which compatibility state the phone puts it in (1 check, 2 update, 3 configure,
// 4 all), with the version range of the phone's pairing protocol.
class VXPBPairingModeRequest : public WPRequest {
    KQ_CLASS(VXPBPairingModeRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBPairingModeRequest)

    void setPhonePairingProtocolVersionMax(int32_t v) { _phonePairingProtocolVersionMax.set(v); }
    void setHasPhonePairingProtocolVersionMax(bool v) { _phonePairingProtocolVersionMax.has = v; }
    bool hasPhonePairingProtocolVersionMax() const { return _phonePairingProtocolVersionMax.has; }
    void setWatchPairingProtocolVersion(int32_t v) { _watchPairingProtocolVersion.set(v); }
    void setHasWatchPairingProtocolVersion(bool v) { _watchPairingProtocolVersion.has = v; }
    bool hasWatchPairingProtocolVersion() const { return _watchPairingProtocolVersion.has; }
    void setPhonePairingProtocolVersionMin(int32_t v) { _phonePairingProtocolVersionMin.set(v); }
    void setHasPhonePairingProtocolVersionMin(bool v) { _phonePairingProtocolVersionMin.has = v; }
    bool hasPhonePairingProtocolVersionMin() const { return _phonePairingProtocolVersionMin.has; }

    const WPFieldTable& fieldTable() const override;

    int32_t pairingMode() const { return _pairingMode; }
    void setPairingMode(int32_t v) { _pairingMode = v; }
    int32_t phonePairingProtocolVersionMax() const { return _phonePairingProtocolVersionMax.value; }
    int32_t watchPairingProtocolVersion() const { return _watchPairingProtocolVersion.value; }
    int32_t phonePairingProtocolVersionMin() const { return _phonePairingProtocolVersionMin.value; }

protected:
    VXPBPairingModeRequest() = default;

private:
    int32_t _pairingMode = 0;
    WPOptional<int32_t> _phonePairingProtocolVersionMax;
    WPOptional<int32_t> _watchPairingProtocolVersion;
    WPOptional<int32_t> _phonePairingProtocolVersionMin;
};
