#pragma once

// The back button setup pages build when the bar's own must not go back: the
// toolkit's back chevron (a template, mirrored right to left) with a label in
// the setup tint beside it, 4 points apart on the reading side, 24 points
// tall; the whole span is one button that runs `action`.

#include <functional>
#include <memory>
#include <string>

class UXBarButtonItem;

std::shared_ptr<UXBarButtonItem> ZEBSetupFakeBackButtonItem(const std::string& title, std::function<void()> action);
