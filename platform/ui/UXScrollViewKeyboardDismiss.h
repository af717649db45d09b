#pragma once

// How a scroll view's drag treats the keyboard: kept beside the scroll view
// (not in it) and read when its pan begins. OnDrag resigns the window's first
// responder as a drag begins; Interactive is kept as data.

#include <cstdint>

class UXScrollView;

enum class UXScrollViewKeyboardDismissMode : int64_t { None = 0, OnDrag = 1, Interactive = 2 };

// None for a view never given a mode.
UXScrollViewKeyboardDismissMode keyboardDismissMode(const UXScrollView& view);
// Also makes the view's pan, so a drag reaches the mode.
void setKeyboardDismissMode(UXScrollView& view, UXScrollViewKeyboardDismissMode mode);
