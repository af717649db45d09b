/*
 * Keeps a phone number formatted while it is edited. Changes made through the overrides go to
 * UXTextField first and then to reformatText, which asks the number formatter for a suggestion and
 * writes it back when the text differs. The text-did-change notification ends in the same step,
 * after the delegate has been told. previousTextSuggestion_ hands the result of one pass to the
 * next.
 */
#include "phone/shared/Keypad/PHLCDViewTextField.h"

#include <algorithm>

#include "phone/UXUserActivity+Ringset.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/ui/UXFont.h"

namespace {

// In UTF-8 the bytes after a character's first have the top bits 10: U+202A is E2 80 AA, so 80 and
// AA match and E2 does not. An index past the end gives false.
bool isContinuationByte(const std::string& text, size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}

// An empty network code counts as unknown, so the home country is used then too.
std::string formattingCountry() {
    if (auto network = WXNetworkCountryCode(); network && !network->empty()) return *network;
    return WXHomeCountryCode();
}

}  // namespace

namespace {
UXFontRef fieldFont(const UXTextField& field) {
    return field.font() ? field.font() : UXFont::systemFontOfSize(UXFont::kDefaultLabelFontSize);
}
}  // namespace

std::optional<GRSize> PHLCDViewTextField::_layoutContentSize() const { return GRSize{-1, fieldFont(*this)->lineHeight()}; }

UXView::Baselines PHLCDViewTextField::_baselinesBelowTopAtHeight(double height) const {
    const auto font = fieldFont(*this);
    // Centres the line, then goes down by the ascender: height 40, line height 30 and ascender 24
    // give 5 + 24 = 29. A single line has one baseline, so both values are equal.
    const double baseline = (height - font->lineHeight()) / 2 + font->ascender();
    return {baseline, baseline};
}

std::shared_ptr<PHLCDViewTextField> PHLCDViewTextField::initWithFrame(GRRect frame) {
    auto field = std::shared_ptr<PHLCDViewTextField>(new PHLCDViewTextField());
    field->setFrame(frame);
    std::set<char32_t> special = KQCharacterSetUnicodeDirectionalFormatting::unicodeDirectionalCharactersSet()->codePoints();
    special.insert({U' ', U'-', U'.', U'/', U'(', U')'});
    field->specialDialerCharacters_ = KQCharacterSet::characterSetWithCodePoints(std::move(special));
    // A number too long for the display loses its first digits, so the ones just typed stay in sight.
    field->setNonEditingLineBreakMode(UXLineBreakMode::ByTruncatingHead);
    // The observer holds the field weakly, and the field is also the sender filter, so edits in
    // other fields do not arrive here.
    std::weak_ptr<PHLCDViewTextField> weak = field;
    field->didChange_ = KQNotificationCenter::defaultCenter().addObserver<PHLCDViewTextField>(
        weak, UXTextFieldTextDidChangeNotification, field.get(), nullptr,
        [](PHLCDViewTextField& self, const KQNotification&) { self._textFieldDidUpdate(); });
    return field;
}

PHLCDViewTextField::~PHLCDViewTextField() { KQNotificationCenter::defaultCenter().removeObserver(didChange_); }

void PHLCDViewTextField::setText(std::string text) {
    UXTextField::setText(std::move(text));
    reformatText();
}

void PHLCDViewTextField::replaceRangeWithText(UXTextRange range, const std::string& replacement) {
    UXTextField::replaceRangeWithText(range, replacement);
    reformatText();
}

void PHLCDViewTextField::deleteBackward() {
    const UXTextRange selection = selectedRange();
    if (selection.length > 0) {
        UXTextField::replaceRangeWithText(selection, "");
    } else {
        const std::string& current = text();
        // With the cursor at 6 in "(555) 1", the walk passes the space and the bracket, stops with
        // end at 4, and the third 5 is deleted.
        size_t end = selection.location;
        // Walk back over formatting to the character that will go.
        while (end > 0) {
            // Steps back by whole characters, because a directional mark takes several bytes and
            // would not be recognised from one of them.
            size_t start = end - 1;
            while (start > 0 && isContinuationByte(current, start)) --start;
            if (!specialDialerCharacters_->stringByRemovingCharacters(current.substr(start, end - start)).empty()) break;
            end = start;
        }
        // Only formatting before the cursor: nothing to remove.
        if (end > 0) {
            setSelectedRange({end, 0});
            UXTextField::deleteBackward();
        }
    }
    reformatText();
}

void PHLCDViewTextField::reformatText() {
    const int64_t cursor = isEditing() ? static_cast<int64_t>(static_cast<uint32_t>(selectedRange().location)) : 0;
    const std::string country = formattingCountry();
    // If the formatter leaves this at -1, the sum below puts the cursor at 0; a value of 3 inside
    // a longer suggestion gives 4.
    int64_t newCursor = -1;
    auto suggestion =
        _PNCopyFormattedNumberSuggestionForDigitsWithCountry(text(), cursor, previousTextSuggestion_, &newCursor, country);
    // Without a suggestion the text, the cursor and previousTextSuggestion_ stay as they are.
    if (!suggestion) return;
    const std::string formatted = TNCreateFormattedStringWithCountry(*suggestion, country, 2, 0).value_or(*suggestion);
    if (formatted != text()) {
        // The base setter is called by name because this class's own setText would come back into
        // reformatText.
        UXTextField::setText(formatted);
        if (isEditing()) {
            const int64_t at = std::min<int64_t>(newCursor, static_cast<int64_t>(suggestion->size())) + 1;
            setSelectedRange({static_cast<size_t>(std::max<int64_t>(at, 0)), 0});
        }
    }
    previousTextSuggestion_ = formatted;
}

std::shared_ptr<UXView> PHLCDViewTextField::hitTestWithEvent(GRPoint point, const UXEvent* event) {
    auto hit = UXTextField::hitTestWithEvent(point, event);
    if (hit && text().empty()) return superview();
    return hit;
}

bool PHLCDViewTextField::canPerformActionWithSender(const std::string& action,
                                                    const std::shared_ptr<KQObject>& sender) const {
    if (action == "_define:") return false;
    return UXTextField::canPerformActionWithSender(action, sender);
}

void PHLCDViewTextField::_textFieldDidUpdate() {
    // The delegate gets the text as it stands before the formatting pass below.
    if (auto d = lcdViewTextFieldDelegate()) d->textFieldDidUpdateString(*this, text());
    const UXTextRange selection = selectedRange();
    if (selection.length == 0 && selection.location == text().size()) resignFirstResponder();
    reformatText();
}

std::string PHFormatDialedNumber(const std::string& number) {
    std::string s = number;
    // Just one character goes: ",,5" becomes ",5".
    if (!s.empty() && (s.front() == ';' || s.front() == ',')) s.erase(0, 1);
    if (auto network = WXNetworkCountryCode(); network && !network->empty())
        return UXFormattedPhoneNumberFromStringWithCountry(s, *network);
    return UXFormattedPhoneNumberFromString(s);
}
