/*
 * Exercises the dialer's number field and the helper that formats dialled numbers. The field
 * reformats its text after edits, so the tests compare digits with the formatting stripped and
 * check the cursor by the digits in front of it. Editing tests make the field first responder
 * before they place the cursor, and the US network country set in SetUp decides the grouping.
 */
#include <gtest/gtest.h>

#include "phone/shared/Keypad/PHLCDViewTextField.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"

namespace {

// A missing result counts as no digits, so text made only of formatting compares equal to an empty
// string.
std::string digits(const std::string& text) {
    return _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(text).value_or("");
}

class NumberFieldTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        WXTelephonyTesting::setNetworkCountryCode("us");
        field_ = PHLCDViewTextField::initWithFrame(GRRect(0, 0, 300, 44));
    }
    // Edits with the cursor placed before the `digitsBefore`-th digit's successor.
    void editAfterDigits(size_t digitsBefore) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(field_->becomeFirstResponder());
        size_t seen = 0, at = 0;
        const std::string& text = field_->text();
        while (at < text.size() && seen < digitsBefore) seen += std::isdigit(static_cast<unsigned char>(text[at++])) != 0;
        // For three digits in "(415) 555-1234" the loop stops at index 4, straight after the "5"
        // and before the ")". Counting digits rather than characters keeps callers independent of
        // the grouping.
        field_->setSelectedRange({at, 0});
    }
    std::string beforeCursor() const { return field_->text().substr(0, field_->selectedRange().location); }
    std::shared_ptr<PHLCDViewTextField> field_;
};

TEST_F(NumberFieldTest, FormatsWhatItIsGivenAndKeepsTheCursorWhileTyping) {
    field_->setText("4155551234");
    EXPECT_EQ(field_->text(), "(415) 555-1234");
    EXPECT_EQ(field_->previousTextSuggestion(), "(415) 555-1234");

    editAfterDigits(3);
    field_->insertText("9");
    // Typing 9 after 415 gives 4159 followed by the old 5551234. The number now has eleven digits,
    // so its grouping may change and only the digits are compared.
    EXPECT_EQ(digits(field_->text()), "41595551234");
    EXPECT_EQ(digits(beforeCursor()), "4159") << "the cursor stays after the typed digit";
    EXPECT_TRUE(field_->isEditing());

    field_->setSelectedRange({field_->text().size(), 0});
    field_->insertText("0");
    EXPECT_FALSE(field_->isEditing()) << "a cursor at the end is put away";
}

TEST_F(NumberFieldTest, DeleteAfterFormattingRemovesTheDigitBeforeIt) {
    // Cursor right after the ") " of "(415) 555-1234", and right after the dash.
    const std::vector<std::pair<std::string, std::string>> cases = {{"(415) ", "415551234"}, {"(415) 555-", "415551234"}};
    // Both cases delete a "5" and leave the same nine digits, so the text alone cannot tell them
    // apart. The cursor can: "41" precedes it in the first case and "41555" in the second.
    for (const auto& [prefix, left] : cases) {
        field_->setText("4155551234");
        ASSERT_TRUE(field_->becomeFirstResponder());
        field_->setSelectedRange({prefix.size(), 0});
        field_->deleteBackward();
        EXPECT_EQ(digits(field_->text()), left) << prefix;
        EXPECT_EQ(digits(beforeCursor()), digits(prefix).substr(0, digits(prefix).size() - 1)) << prefix;
        // Editing ends here so that the next case starts from a field that is not first responder.
        field_->resignFirstResponder();
    }
    field_->setText("(");
    ASSERT_TRUE(field_->becomeFirstResponder());
    field_->deleteBackward();
    EXPECT_EQ(field_->text(), "(") << "only formatting before the cursor: nothing goes";
}

TEST_F(NumberFieldTest, AnEmptyFieldPassesTouchesOnAndNeverLooksUp) {
    auto display = UXView::initWithFrame(GRRect(0, 0, 300, 44));
    // The field needs a parent here, because a touch it declines must be seen to land on the view
    // behind it.
    display->addSubview(field_);
    EXPECT_EQ(field_->hitTestWithEvent(GRPoint(10, 10), nullptr), display);
    field_->setText("12");
    EXPECT_EQ(field_->hitTestWithEvent(GRPoint(10, 10), nullptr), field_);
    EXPECT_FALSE(field_->canPerformActionWithSender("_define:", nullptr));
    // The last two are the invisible Unicode left-to-right embedding and override characters,
    // which count as formatting just like the visible punctuation.
    for (char32_t c : {U' ', U'-', U'(', U')', U'.', U'/', char32_t(0x202A), char32_t(0x202D)})
        EXPECT_TRUE(field_->specialDialerCharacters()->characterIsMember(c));
    EXPECT_FALSE(field_->specialDialerCharacters()->characterIsMember(U'5'));
}

TEST_F(NumberFieldTest, DialledNumbersDropOneLeadingPauseOnly) {
    EXPECT_EQ(PHFormatDialedNumber(",4155551234"), "(415) 555-1234");
    // Just the first ";" goes. The second stays in the string handed to the formatter.
    EXPECT_EQ(PHFormatDialedNumber(";;4155551234"), UXFormattedPhoneNumberFromStringWithCountry(";4155551234", "us"));
    // With no network country the result must match the formatter that takes no country.
    WXTelephonyTesting::setNetworkCountryCode(std::nullopt);
    EXPECT_EQ(PHFormatDialedNumber(";12"), UXFormattedPhoneNumberFromString("12"));
}

}  // namespace
