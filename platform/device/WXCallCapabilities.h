#pragma once

// The telephony utilities' call capabilities the watch settings read:
// whether calls may ring on other devices over the carrier's other-device
// calling, whether the accounts match for it, and the user's switch for the
// default paired watch. In memory; the test face scripts them.

namespace WXCallCapabilities {

bool isRingroveCallingEnabled();
bool accountsMatchForSecondaryCalling();
bool isRingroveCallingAllowedOnDefaultPairedSecondaryDevice();
void setRingroveCallingAllowedOnDefaultPairedSecondaryDevice(bool allowed);
// Calls over a data network while the cellular radio is off (default no).
bool canAttemptTelephonyCallsWithoutCellularConnection();
bool canAttemptEmergencyCallsWithoutCellularConnection();
// Whether the device places cellular calls itself (default yes).
bool supportsPrimaryCalling();
// Whether the device offers audio and video calls of the video-calling service (default yes).
bool supportsDisplayingOcutelAudioCalls();
bool supportsDisplayingOcutelVideoCalls();

}  // namespace WXCallCapabilities

// Test face (defaults: enabled, accounts match, not allowed).
namespace WXCallCapabilitiesTesting {

void setRingroveCallingEnabled(bool enabled);
void setAccountsMatchForSecondaryCalling(bool match);
void setCanAttemptCallsWithoutCellularConnection(bool telephony, bool emergency);
void setSupportsDisplayingOcutelCalls(bool audio, bool video);
void setSupportsPrimaryCalling(bool supports);

}  // namespace WXCallCapabilitiesTesting
