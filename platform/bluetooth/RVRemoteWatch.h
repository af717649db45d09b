#pragma once

// The watch side of the radio in another process: when the watch simulator
// listens on "<root>/run/radio.sock", the process's radio takes its peers
// from there and carries their attribute operations and pairing answers to
// it; without the socket the radio stays in process.

namespace kq::detail {

inline constexpr const char* kRVRadioSocketName = "radio.sock";

// Called as each manager is made (never under the radio lock).
void rvAttachRemoteWatch();

}  // namespace kq::detail
