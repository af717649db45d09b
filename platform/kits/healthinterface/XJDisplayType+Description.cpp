/*
 * Reads optional keys of a display type's registry row and turns them into an image or a line of
 * text, which may carry a link.
 */
#include "platform/kits/healthinterface/XJDisplayType+Description.h"

#include "platform/ui/UXScreen.h"

UXImageRef xj_detailImage(const XJDisplayType& type) {
    const KQValue name = type.dictionaryRepresentation().get("detailImage");
    if (name.isNil() || name.stringValue().empty()) return nullptr;
    return UXImage::imageNamedInBundleScale(name.stringValue(), nullptr, UXScreen::mainScreen()->scale());
}

bool xj_summaryAttributionHasLink(const XJDisplayType& type) {
    return !type.dictionaryRepresentation().get("summaryAttributionLink").stringValue().empty();
}

UXAttributedStringRef xj_attributedSummaryAttribution(const XJDisplayType& type) {
    const KQDictionary row = type.dictionaryRepresentation();
    UXTextAttributes attributes;
    // Set only for a non-empty address, so a line without one is given no link attribute.
    if (xj_summaryAttributionHasLink(type)) attributes.link = row.get("summaryAttributionLink").stringValue();
    return UXAttributedString::initWithString(row.get("summaryAttribution").stringValue(), attributes);
}
