#pragma once

// The wrist and crown side of the watch, booleans of its synced domain: the
// setup pages write them and the orientation settings show and change them,
// so both name them here.

inline constexpr const char ZEBVeskaDomain[] = "com.orvane.veska";
// YES: worn on the right wrist.
inline constexpr const char ZEBWornOnRightArmKey[] = "wornOnRightArm";
// YES: the crown on the left.
inline constexpr const char ZEBInvertUIKey[] = "invertUI";
