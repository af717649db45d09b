/*
 * Builds, copies and archives the values shown by a recents row, and derives its glyph and count
 * text from a call. Plain and mutable items share the fields and assign() of PHRecentsItem, so
 * copying in either direction is a fresh object filled field by field. Archiving goes through the
 * small string helpers here, which turn absent text into a missing key and back again. The two
 * free functions at the end keep no state and return an empty result when the row should show
 * nothing.
 */
#include "phone/Ringset/Recents/PHRecentsItem.h"

#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQNumberFormatter.h"

KQ_REGISTER_CLASS(PHMutableRecentsItem)
KQ_REGISTER_SECURE_CODING(PHRecentsItem)

namespace {

// The toolkit's images do not archive themselves: a glyph is written as its name.
struct Glyph {
    // Text stored in archives. Changing it makes glyphs in existing archives decode as no image.
    const char* name;
    // A function rather than an image, so the glyph is asked for on use and not during static
    // initialisation.
    UXImageRef (*image)();
};
const Glyph kGlyphs[] = {
    {"recentsOutgoingAudioCallGlyph", &UXImageRingset::recentsOutgoingAudioCallGlyphImage},
    {"recentsOutgoingVideoCallGlyph", &UXImageRingset::recentsOutgoingVideoCallGlyphImage},
    {"recentsTTYDirectGlyph", &UXImageRingset::recentsTTYDirectGlyphImage},
    {"recentsTTYRelayGlyph", &UXImageRingset::recentsTTYRelayGlyphImage},
};

std::optional<std::string> glyphName(const UXImageRef& image) {
    if (!image) return std::nullopt;
    // Only an image that compares equal to a table entry gets a name. Any other image is left out
    // of the archive, and the decoded item then has none.
    for (const auto& glyph : kGlyphs)
        if (glyph.image() == image) return std::string(glyph.name);
    return std::nullopt;
}

UXImageRef glyphNamed(const std::string& name) {
    for (const auto& glyph : kGlyphs)
        if (name == glyph.name) return glyph.image();
    // An unknown name leaves the row without a glyph and does not fail the decoding.
    return nullptr;
}

std::optional<std::string> decodeString(KQCoder& coder, std::string_view key) {
    KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::string(), key);
    // A value of another type reads the same as a missing one.
    return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}

void encodeString(KQCoder& coder, const std::optional<std::string>& text, std::string_view key) {
    if (text) coder.encodeObjectForKey(*text, key);
}

}  // namespace

// The constructor is protected, which rules out std::make_shared here.
std::shared_ptr<PHRecentsItem> PHRecentsItem::init() { return std::shared_ptr<PHRecentsItem>(new PHRecentsItem()); }

std::shared_ptr<PHRecentsItem> PHRecentsItem::initWithItem(const PHRecentsItem& item) {
    auto made = init();
    made->assign(item);
    return made;
}

// Both initWithItem() forms rely on this list, so a new field has to be added here as well as to
// the two coder methods.
void PHRecentsItem::assign(const PHRecentsItem& item) {
    image_ = item.image_;
    localizedCount_ = item.localizedCount_;
    localizedSubtitle_ = item.localizedSubtitle_;
    localizedTitle_ = item.localizedTitle_;
    date_ = item.date_;
    localizedSenderIdentityTitle_ = item.localizedSenderIdentityTitle_;
}

// Called on a mutable item this still yields a plain PHRecentsItem, detached from later setter
// calls.
std::shared_ptr<KQObject> PHRecentsItem::copy() const { return initWithItem(*this); }

std::shared_ptr<PHMutableRecentsItem> PHRecentsItem::mutableCopy() const { return PHMutableRecentsItem::initWithItem(*this); }

std::shared_ptr<PHRecentsItem> PHRecentsItem::initWithCoder(KQCoder& coder) {
    auto item = init();
    if (auto name = decodeString(coder, "image")) item->image_ = glyphNamed(*name);
    item->localizedCount_ = decodeString(coder, "localizedCount");
    item->localizedSubtitle_ = decodeString(coder, "localizedSubtitle");
    // The title is not optional, so a missing one becomes an empty string, while the other texts
    // stay absent.
    item->localizedTitle_ = decodeString(coder, "localizedTitle").value_or("");
    KQValue date = coder.decodeObjectOfClassForKey(KQValueClasses::date(), "date");
    // Without a stored date the item keeps the default-constructed one.
    if (date.isDate()) item->date_ = date.dateValue();
    item->localizedSenderIdentityTitle_ = decodeString(coder, "localizedSenderIdentityTitle");
    return item;
}

void PHRecentsItem::encodeWithCoder(KQCoder& coder) const {
    encodeString(coder, glyphName(image_), "image");
    encodeString(coder, localizedCount_, "localizedCount");
    encodeString(coder, localizedSubtitle_, "localizedSubtitle");
    coder.encodeObjectForKey(localizedTitle_, "localizedTitle");
    coder.encodeObjectForKey(date_, "date");
    encodeString(coder, localizedSenderIdentityTitle_, "localizedSenderIdentityTitle");
}

std::shared_ptr<PHMutableRecentsItem> PHMutableRecentsItem::init() {
    return std::shared_ptr<PHMutableRecentsItem>(new PHMutableRecentsItem());
}

std::shared_ptr<PHMutableRecentsItem> PHMutableRecentsItem::initWithItem(const PHRecentsItem& item) {
    auto made = init();
    made->assign(item);
    return made;
}

UXImageRef PHRecentsItemImageForRecentCall(const QYRecentCall& call) {
    UXImageRef tty;
    if (call.ttyType() == 2) tty = UXImageRingset::recentsTTYRelayGlyphImage();
    if (call.ttyType() == 1) tty = UXImageRingset::recentsTTYDirectGlyphImage();
    // TTY is decided before status and media, so even a missed TTY call gets its glyph.
    if (tty) return tty;
    if (call.callStatus() == kQYCallStatusConnectedOutgoing || call.callStatus() == kQYCallStatusCancelled) {
        if (call.mediaType() == QYMediaType::Video) return UXImageRingset::recentsOutgoingVideoCallGlyphImage();
        if (call.mediaType() == QYMediaType::Audio) return UXImageRingset::recentsOutgoingAudioCallGlyphImage();
    }
    return nullptr;
}

std::optional<std::string> PHRecentsItemLocalizedCount(int64_t numberOfOccurrences) {
    // One occurrence, zero or a negative number shows no count; 2 gives "(2)".
    if (numberOfOccurrences < 2) return std::nullopt;
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    // If the formatter returns nothing, the plain decimal digits are used, so the count is still
    // shown.
    std::string digits =
        formatter->stringFromNumber(KQDecimalNumber::fromInteger(numberOfOccurrences)).value_or(std::to_string(numberOfOccurrences));
    return KQFormat("(%@)", digits);
}
