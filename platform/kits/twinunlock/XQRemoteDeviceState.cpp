/*
 * Archives, compares, hashes and describes the state a paired watch reported. Wrist detection is
 * the one optional field, and every method here keeps "unknown" apart from "off". A new field has
 * to be added to the decoder, the encoder and isEqual together, or it is lost in transit or
 * ignored in comparisons.
 */
#include "platform/kits/twinunlock/XQRemoteDeviceState.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(XQRemoteDeviceState)

std::shared_ptr<XQRemoteDeviceState> XQRemoteDeviceState::init() {
    return std::shared_ptr<XQRemoteDeviceState>(new XQRemoteDeviceState());
}

std::shared_ptr<XQRemoteDeviceState> XQRemoteDeviceState::initWithCoder(KQCoder& coder) {
    auto state = init();
    state->version_ = static_cast<uint32_t>(coder.decodeInt64ForKey("version"));
    state->passcodeSet_ = coder.decodeBoolForKey("passcodeSet");
    state->passcodeLocked_ = coder.decodeBoolForKey("passcodeLocked");
    state->unlockOnly_ = coder.decodeBoolForKey("unlockOnly");
    // Without the key the field stays empty; decoding it regardless would turn "unknown" into a
    // definite answer.
    if (coder.containsValueForKey("wristDetectEnabled"))
        state->wristDetectEnabled_ = coder.decodeBoolForKey("wristDetectEnabled");
    return state;
}

void XQRemoteDeviceState::encodeWithCoder(KQCoder& coder) const {
    coder.encodeInt64ForKey(version_, "version");
    coder.encodeBoolForKey(passcodeSet_, "passcodeSet");
    coder.encodeBoolForKey(passcodeLocked_, "passcodeLocked");
    coder.encodeBoolForKey(unlockOnly_, "unlockOnly");
    if (wristDetectEnabled_) coder.encodeBoolForKey(*wristDetectEnabled_, "wristDetectEnabled");
}

bool XQRemoteDeviceState::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const XQRemoteDeviceState*>(&other);
    // Comparing the optionals directly means that unknown does not equal off.
    return o && o->version_ == version_ && o->passcodeSet_ == passcodeSet_ && o->passcodeLocked_ == passcodeLocked_ &&
           o->unlockOnly_ == unlockOnly_ && o->wristDetectEnabled_ == wristDetectEnabled_;
}

uint64_t XQRemoteDeviceState::hash() const {
    // The version sits above the flag bits. Version 2 with a passcode set and locked gives 512 ^ 2
    // ^ 4 = 518. Bit 32 marks wrist detection as known, so off adds 32, on adds 48 and unknown
    // adds 0.
    return (uint64_t(version_) << 8) ^ (uint64_t(passcodeSet_) << 1) ^ (uint64_t(passcodeLocked_) << 2) ^
           (uint64_t(unlockOnly_) << 3) ^ (wristDetectEnabled_ ? (uint64_t(*wristDetectEnabled_) << 4) | 32 : 0);
}

std::string XQRemoteDeviceState::description() const {
    return KQFormat("<XQRemoteDeviceState version=0x%x passcodeSet=%d passcodeLocked=%d unlockOnly=%d wristDetect=%s>",
                    version_, passcodeSet_ ? 1 : 0, passcodeLocked_ ? 1 : 0, unlockOnly_ ? 1 : 0,
                    wristDetectEnabled_ ? (*wristDetectEnabled_ ? "on" : "off") : "unknown");
}
