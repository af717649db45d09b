/*
 * Chooses the picture for one contact and draws it: a photo first, then a monogram, else nothing.
 * Drawing and reading the initials both go through avatarImageOfSide, which makes the image anew
 * on each call. The setters store their value and ask for a redraw, so a change shows at the next
 * drawing.
 */
#include "platform/contactsinterface/PCAvatarView.h"

#include <algorithm>

#include "platform/core/KQString.h"
#include "platform/stores/contacts/PCMonogrammer.h"

KQ_REGISTER_CLASS(PCAvatarView)

namespace {

// The first and last word of a name, as a monogram reads a given and a family name.
std::pair<std::string, std::string> nameParts(const std::string& name) {
    // Empty pieces are dropped, so repeated spaces add no words: "Ada  King Lovelace" gives "Ada"
    // and "Lovelace". A single word leaves the second part empty instead of appearing twice.
    std::vector<std::string> words;
    for (const auto& word : KQString::split(name, " "))
        if (!word.empty()) words.push_back(word);
    if (words.empty()) return {};
    if (words.size() == 1) return {words.front(), ""};
    return {words.front(), words.back()};
}

std::optional<KQData> photoOf(const PCContact& contact) {
    // Each key's availability is tested before its data is read. Empty thumbnail data counts as
    // none, so the full image gets its turn.
    if (contact.isKeyAvailable(PCContactThumbnailImageDataKey) && contact.thumbnailImageData() &&
        !contact.thumbnailImageData()->empty())
        return contact.thumbnailImageData();
    if (contact.isKeyAvailable(PCContactImageDataKey) && contact.imageData() && !contact.imageData()->empty())
        return contact.imageData();
    return std::nullopt;
}

}  // namespace

std::shared_ptr<PCAvatarView> PCAvatarView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PCAvatarView>(new PCAvatarView());
    view->_initWithFrame(frame);
    return view;
}

void PCAvatarView::setContact(PCContactRef contact) {
    contact_ = std::move(contact);
    setNeedsDisplay();
}

void PCAvatarView::setFallbackName(std::string name) {
    fallbackName_ = std::move(name);
    setNeedsDisplay();
}

void PCAvatarView::setAllowsMonograms(bool allows) {
    allowsMonograms_ = allows;
    setNeedsDisplay();
}

std::vector<std::string> PCAvatarView::descriptorForRequiredKeys() {
    return {PCContactIdentifierKey, PCContactGivenNameKey, PCContactFamilyNameKey, PCContactThumbnailImageDataKey,
            PCContactImageDataKey};
}

UXImageRef PCAvatarView::avatarImageOfSide(double side) const {
    if (side <= 0) return nullptr;
    if (contact_) {
        // Data that yields no image falls through to the monogram.
        if (auto data = photoOf(*contact_))
            if (auto photo = UXImage::imageWithDataScale(*data, 1)) return photo;
    }
    if (!allowsMonograms_) return nullptr;
    std::pair<std::string, std::string> names;
    // Both name keys must have been fetched for the contact's own name to be used; one non-empty
    // part is then enough to keep the fallback name out.
    if (contact_ && contact_->isKeyAvailable(PCContactGivenNameKey) && contact_->isKeyAvailable(PCContactFamilyNameKey))
        names = {contact_->givenName().value_or(""), contact_->familyName().value_or("")};
    if (names.first.empty() && names.second.empty()) names = nameParts(fallbackName_);
    // A nameless contact still reaches the monogrammer, with two empty strings; without a contact
    // there is nothing to draw.
    if (!contact_ && names.first.empty() && names.second.empty()) return nullptr;
    return PCMonogrammer::initWithStyleDiameter(0, side)->monogramForPersonWithFirstNameLastName(names.first, names.second);
}

std::string PCAvatarView::initials() const {
    // The side is raised to at least 1 because avatarImageOfSide returns null at 0, so a view not
    // yet laid out can still report its initials.
    return PCMonogrammer::initialsOfMonogram(avatarImageOfSide(std::max(1.0, std::min(bounds().width(), bounds().height()))));
}

void PCAvatarView::_drawAppearanceInContext(UXGraphicsContext& context) {
    // In a 60 by 40 view the side is 40 and the image is drawn at x 10, y 0.
    const double side = std::min(bounds().width(), bounds().height());
    auto image = avatarImageOfSide(side);
    if (!image) return;
    // A square of the shorter side, centred.
    context.drawImage(image, GRRect((bounds().width() - side) / 2, (bounds().height() - side) / 2, side, side));
}
