/*
 * Keeps the field's recipients in a list, with tints beside it keyed by object pointer, and passes
 * each user action to a weakly held delegate. Adding and removing change the list first, then
 * report the size, then the recipient, so a delegate reads the new list in both calls. With no
 * delegate the state still changes.
 */
#include "platform/kits/compose/MXComposeRecipientView.h"

#include <algorithm>

KQ_REGISTER_CLASS(MXComposeRecipientView)

std::shared_ptr<MXComposeRecipientView> MXComposeRecipientView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<MXComposeRecipientView>(new MXComposeRecipientView());
    view->setFrame(frame);
    view->textView_ = UXTextField::init();
    view->addSubview(view->textView_);
    return view;
}

// Replaces the whole list without telling the delegate of recipients or size. The tints go too:
// their keys are raw pointers, and a new recipient could be allocated where an old one was.
void MXComposeRecipientView::setAddresses(std::vector<std::string> addresses) {
    recipients_.clear();
    tints_.clear();
    for (auto& address : addresses) {
        // The kind must be settled before the address is moved from below. Without an '@' it is a
        // phone number, even when empty.
        const auto kind = address.find('@') != std::string::npos ? MXComposeRecipientKind::EmailAddress
                                                                 : MXComposeRecipientKind::PhoneNumber;
        recipients_.push_back(MXComposeRecipient::initWithContactAddressKind(nullptr, std::move(address), kind));
    }
}

std::vector<std::string> MXComposeRecipientView::uncommentedAddresses() const {
    std::vector<std::string> addresses;
    for (const auto& recipient : recipients_) addresses.push_back(recipient->address());
    return addresses;
}

void MXComposeRecipientView::addRecipient(const MXComposeRecipientRef& recipient) {
    if (!recipient) return;
    recipients_.push_back(recipient);
    sizeChanged();
    if (auto listener = delegate()) listener->composeRecipientViewDidAddRecipient(*this, recipient);
}

// Matches by object, not by address: an equal address in another object is not found, and then
// nobody is told.
void MXComposeRecipientView::removeRecipient(const MXComposeRecipientRef& recipient) {
    auto found = std::find(recipients_.begin(), recipients_.end(), recipient);
    if (found == recipients_.end()) return;
    recipients_.erase(found);
    tints_.erase(recipient.get());
    sizeChanged();
    if (auto listener = delegate()) listener->composeRecipientViewDidRemoveRecipient(*this, recipient);
}

void MXComposeRecipientView::setAtomTintColorForRecipient(UXColorRef color, const MXComposeRecipientRef& recipient) {
    if (recipient) tints_[recipient.get()] = std::move(color);
}

UXColorRef MXComposeRecipientView::atomTintColorForRecipient(const MXComposeRecipientRef& recipient) const {
    auto found = tints_.find(recipient.get());
    return found == tints_.end() ? nullptr : found->second;
}

void MXComposeRecipientView::reflowRecipients() { sizeChanged(); }

// Three atoms to a line below the first.
void MXComposeRecipientView::sizeChanged() {
    // Integer division: 3 recipients give (3 - 1) / 3 = 0 extra lines and height 44, 4 give 1 and
    // 74. The empty case stands apart because size() - 1 is unsigned and would wrap.
    const double lines = recipients_.empty() ? 0 : static_cast<double>((recipients_.size() - 1) / 3);
    const GRSize size{bounds().width(), kPreferredHeight + lines * kAtomLineHeight};
    if (auto listener = delegate()) listener->composeHeaderViewDidChangeSize(*this, size);
}

void MXComposeRecipientView::_typeText(const std::string& text) {
    text_ = text;
    if (auto listener = delegate()) listener->composeRecipientViewTextDidChange(*this, text_);
}

// The text stays in the field afterwards; clearing it is left to clearText().
void MXComposeRecipientView::_finishEnteringAddress() {
    if (auto listener = delegate()) listener->composeRecipientViewDidFinishEnteringAddress(*this, text_);
}

void MXComposeRecipientView::_tapAddButton() {
    if (auto listener = delegate()) listener->composeRecipientViewRequestAddRecipient(*this);
}

void MXComposeRecipientView::_finishPicking() {
    if (auto listener = delegate()) listener->composeRecipientViewDidFinishPickingRecipient(*this);
}
