#pragma once

// Versions of the phone's and the watch's systems on one scale.

#include <cstdint>
#include <string_view>

inline constexpr const char VXBriselProductName[] = "Brisel";
inline constexpr const char VXPhoneSystemProductName[] = "Orvane Phone OS";

// A version text of either system packed as the watch system's versions are
// (VXBriselVersionFromString), so that both compare alike: a phone version
// stands for the watch version that came with its major release (the watch's
// first came with the phone's eighth); earlier phone versions give 0. Any
// other product name is read as the watch system's.
uint32_t VXBriselVersion(std::string_view productName, std::string_view version);
