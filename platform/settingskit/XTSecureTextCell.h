#pragma once

// The edit-text cell of a secret (a password row): its field hides what is
// typed, and the typed text stays in the field, never in the row's value or
// its setter, so a reload or a dump of the rows shows nothing of it.

#include <memory>

#include "platform/settingskit/XTSpecifier.h"
#include "platform/settingskit/XTTableCell.h"

inline constexpr XTCellType XTCellTypeSecureEditText = XTCellType::SecureEditText;

// A secure edit-text cell for the row (its field starts empty), its keys
// from the row's "keyboard", "autoCaps" and "autoCorrection" properties.
std::shared_ptr<XTEditableTextCell> XTSecureEditableTextCellWithSpecifier(const XTSpecifierRef& specifier);
