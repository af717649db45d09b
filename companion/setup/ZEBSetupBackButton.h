#pragma once

// The back button setup pages build when the bar's own must not go back: the
// toolkit's back chevron (a template, mirrored right to left) with a label in
// the setup tint beside it, 4 points apart on the reading side, 24 points
// tall. Right to left the label comes first and the chevron after it, so the
// whole item lies right of its origin where a person can tap it.

#include <functional>
#include <memory>
#include <string>

class UXBarButtonItem;

// What the button that runs the action covers: the whole span (the chevron as
// it fits, the label), or the label alone beside a chevron as tall as the label.
enum class ZEBSetupBackTapArea { Span, Label };

std::shared_ptr<UXBarButtonItem> ZEBSetupFakeBackButtonItem(const std::string& title, std::function<void()> action,
                                                            ZEBSetupBackTapArea area = ZEBSetupBackTapArea::Span);
