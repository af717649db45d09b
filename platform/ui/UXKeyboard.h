#pragma once

// The on-screen keyboard as views hear of it: a text field that begins
// editing brings it up (UXKeyboardDidShowNotification), one that ends
// editing takes it down (UXKeyboardWillHideNotification, before it goes).
// Both carry the keyboard's frames in screen points under the frame keys,
// each an array [x, y, width, height]; the begin frame of a showing
// keyboard is its frame on screen. The keyboard has no look of its own.

#include <optional>

#include "platform/core/KQValue.h"
#include "platform/graphics/GRGeometry.h"

inline constexpr const char* UXKeyboardDidShowNotification = "UXKeyboardDidShowNotification";
inline constexpr const char* UXKeyboardWillHideNotification = "UXKeyboardWillHideNotification";
inline constexpr const char UXKeyboardFrameBeginUserInfoKey[] = "UXKeyboardFrameBeginUserInfoKey";
inline constexpr const char UXKeyboardFrameEndUserInfoKey[] = "UXKeyboardFrameEndUserInfoKey";

// The keyboard's height in points.
inline constexpr double UXKeyboardHeight = 260;

// A frame of the user info; none when absent or malformed.
std::optional<GRRect> UXKeyboardFrameFromUserInfo(const KQDictionary& userInfo, const char* key);

// What a text field does when it begins and ends editing.
void UXKeyboardPostDidShow(const class KQObject* field);
void UXKeyboardPostWillHide(const class KQObject* field);
