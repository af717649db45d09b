#pragma once

// What a display type's description shows beside its summary, from its
// registry row: an image ("detailImage", the name of an image of the main
// bundle), an attribution line ("summaryAttribution") that is a link when
// the row gives its address ("summaryAttributionLink").

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXGraphics.h"

// None when the row names none or the image is missing.
UXImageRef xj_detailImage(const XJDisplayType& type);
// Empty text when the row has no attribution; the link runs over the whole line.
UXAttributedStringRef xj_attributedSummaryAttribution(const XJDisplayType& type);
bool xj_summaryAttributionHasLink(const XJDisplayType& type);
