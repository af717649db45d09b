/*
 * Fills a subtitle-style row with a recipient's name over its address. Creating a cell initializes
 * the table-cell base first and then goes through the same setter that later changes use.
 */
#include "platform/kits/compose/MXRecipientTableViewCell.h"

#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(MXRecipientTableViewCell)

std::shared_ptr<MXRecipientTableViewCell> MXRecipientTableViewCell::cellWithRecipient(const MXComposeRecipientRef& recipient) {
    auto cell = std::shared_ptr<MXRecipientTableViewCell>(new MXRecipientTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, kMXRecipientTableViewCellReuseIdentifier);
    cell->setRecipient(recipient);
    return cell;
}

// Neither the recipient nor the width is read: at a given text size all rows are equally high.
// Line heights of 20 and 18, say, give 58.
double MXRecipientTableViewCell::heightWithRecipientWidth(const MXComposeRecipientRef&, double) {
    // Two lines of body and subheadline text with their margins.
    return UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->lineHeight() +
           UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline)->lineHeight() + 20;
}

void MXRecipientTableViewCell::setRecipient(MXComposeRecipientRef recipient) {
    recipient_ = std::move(recipient);
    // The address stands in as the name until a non-empty full name replaces it. A null recipient
    // blanks both lines, so no earlier text remains.
    std::string name = recipient_ ? recipient_->address() : std::string();
    if (recipient_ && recipient_->contact())
        if (auto full = PCContactFormatter::init()->stringFromContact(*recipient_->contact()); full && !full->empty()) name = *full;
    textLabel()->setText(name);
    if (detailTextLabel()) detailTextLabel()->setText(recipient_ ? recipient_->address() : std::string());
}
