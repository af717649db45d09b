// The entry row: typed numbers cleaned by the rules of the current locale
// (one table per locale), deleting everything, a locale change, the kinds
// that never edit or only pick, and the large-text and right-to-left
// arrangements.

#include <gtest/gtest.h>

#include "health/ViewControllers/AddData/QVManualDataEntryTableViewCell.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJCaretOptionalTextField.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXView.h"

namespace {

// Types text into entry rows and checks what the field keeps after cleaning, what the delegate
// hears and how the row arranges itself. The recorder is the delegate and collects the reported
// values in order. Fixture rows come from cell(), and typeAll() plays a table of keystrokes
// against a row, comparing the field after each one and the reports at the end. Locale, layout
// direction and text size are shared by the whole application, so they have to be put back after a
// change.
class Recorder : public KQObject, public QVManualDataEntryTableViewCellDelegate {
public:
    std::vector<std::string> values;
    void manualDataEntryTableViewCellValueDidChangeToValue(QVManualDataEntryTableViewCell&, const std::string& value) override {
        values.push_back(value);
    }
};

class QVManualDataEntryTableViewCellTest : public KQTestEnvironment {
protected:
    // Owned by the fixture, so it outlives the rows a test creates, however a row refers to its
    // delegate.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    std::shared_ptr<QVManualDataEntryTableViewCell> cell(QVManualDataEntryType type, std::optional<std::string> unit = "kg") {
        auto made = QVManualDataEntryTableViewCell::initWithDisplayNameUnitNameDataEntryType("Weight", unit, type);
        made->setDelegate(recorder);
        made->setFrame(GRRect(0, 0, 320, 44));
        return made;
    }
    // Runs even when an assertion has ended the test early, so a changed locale does not leak into
    // the next test.
    void TearDown() override {
        KQIntlTesting::resetCurrentLocale();
        KQTestEnvironment::TearDown();
    }
};

// Both lists need the same length, because typeAll() uses the index of a typed text to read the
// shown one.
struct Keystrokes {
    const char* name;
    QVManualDataEntryType type;
    std::vector<std::string> typed;  // the field's text after each keystroke, before cleaning
    std::vector<std::string> shown;  // what the field shows and the delegate hears after each
};

// Clears the recorder first, since the cases of a test share it. It has to return void for the
// fatal assertion, and such a failure leaves this function but not the calling test.
void typeAll(QVManualDataEntryTableViewCell& c, const Keystrokes& k, Recorder& recorder) {
    recorder.values.clear();
    c.beginEditing();
    for (size_t i = 0; i < k.typed.size(); ++i) {
        ASSERT_TRUE(c.valueField()->_userReplaceText(k.typed[i]));
        EXPECT_EQ(c.value(), k.shown[i]) << "after " << k.typed[i];
    }
    // Comparing the whole list also finds missing or extra reports. An undone keystroke is still
    // reported: "7" followed by "7x" gives "7" twice.
    EXPECT_EQ(recorder.values, k.shown);
}

TEST_F(QVManualDataEntryTableViewCellTest, AFullStopLocaleKeepsOneSeparatorALeadingZeroAndUndoesWhatDoesNotParse) {
    KQIntlTesting::setCurrentLocaleIdentifier("en_US");
    // Text that does not parse falls back to the last accepted text: "7x" returns to "7", while
    // "x" in a fresh row has nothing to return to and leaves it empty. A second separator is
    // dropped, so "1.5." becomes "1.5". A lone separator gets a zero in front.
    const Keystrokes cases[] = {
        {"a leading separator", QVManualDataEntryTypeDecimal, {"."}, {"0."}},
        {"trailing zeros and a trailing separator stay", QVManualDataEntryTypeDecimal, {"1", "1.", "1.5", "1.50"}, {"1", "1.", "1.5", "1.50"}},
        {"a second separator is dropped", QVManualDataEntryTypeDecimal, {"1", "1.", "1.5", "1.5."}, {"1", "1.", "1.5", "1.5"}},
        {"a letter reverts", QVManualDataEntryTypeDecimal, {"7", "7x"}, {"7", "7"}},
        {"nothing valid yet", QVManualDataEntryTypeDecimal, {"x"}, {""}},
        {"deleting everything", QVManualDataEntryTypeDecimal, {"4", ""}, {"4", ""}},
        {"integer: a separator gives a whole number", QVManualDataEntryTypeInteger, {"12", "12.4"}, {"12", "12"}},
        {"integer: what does not parse is undone", QVManualDataEntryTypeInteger, {"3", "3-"}, {"3", "3"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new row for each case, so that no accepted text from the case before is there to fall
        // back on.
        auto c = cell(k.type);
        typeAll(*c, k, *recorder);
    }
}

TEST_F(QVManualDataEntryTableViewCellTest, ACommaLocaleTakesTheCommaAndRevertsAFullStop) {
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    // The separator follows the locale, so "1." is undone here although it was accepted in en_US.
    // In the integer row "8,6" becomes "9": the number is rounded to the nearest whole one and not
    // cut off.
    const Keystrokes cases[] = {
        {"a comma between digits", QVManualDataEntryTypeDecimal, {"1", "1,", "1,5"}, {"1", "1,", "1,5"}},
        {"a full stop does not parse", QVManualDataEntryTypeDecimal, {"1", "1."}, {"1", "1"}},
        {"a leading comma", QVManualDataEntryTypeDecimal, {","}, {"0,"}},
        {"integer", QVManualDataEntryTypeInteger, {"8,6"}, {"9"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = cell(k.type);
        EXPECT_EQ(c->decimalSeparator(), ",");
        typeAll(*c, k, *recorder);
    }
}

TEST_F(QVManualDataEntryTableViewCellTest, ALocaleChangeEmptiesTheFieldWithoutTellingTheDelegate) {
    KQIntlTesting::setCurrentLocaleIdentifier("en_US");
    // The row has to exist and hold text before the locale changes; one created afterwards would
    // simply start with the comma.
    auto c = cell(QVManualDataEntryTypeDecimal);
    c->beginEditing();
    c->valueField()->_userReplaceText("2.5");
    // Forgets the report for "2.5", so that anything found later comes from the locale change. The
    // text is dropped because its full stop does not parse under de_DE.
    recorder->values.clear();
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    runUntilIdle();
    EXPECT_EQ(c->value(), "");
    EXPECT_EQ(c->decimalSeparator(), ",");
    EXPECT_TRUE(recorder->values.empty());
}

TEST_F(QVManualDataEntryTableViewCellTest, ShowOnlyRowsNeverEditAndPickerRowsShowTheirPickerWithoutSelection) {
    auto none = cell(QVManualDataEntryTypeNone);
    // A show-only row must refuse both ways in: through the row's beginEditing() and through the
    // field itself.
    none->beginEditing();
    EXPECT_FALSE(none->valueField()->isEditing());
    EXPECT_FALSE(none->valueField()->becomeFirstResponder());

    auto picker = cell(QVManualDataEntryTypePicker);
    auto wheel = UXView::initWithFrame(GRRect(0, 0, 320, 216));
    picker->setInputView(wheel);
    auto field = std::dynamic_pointer_cast<XJCaretOptionalTextField>(picker->valueField());
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->allowsTextSelection());
    EXPECT_TRUE(field->adjustsFontSizeToFitWidth());
    // Before and after editing the field takes no touches, so a picker row is opened through
    // beginEditing() and not by a tap on its text.
    EXPECT_FALSE(field->isUserInteractionEnabled());
    picker->beginEditing();
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->inputView(), wheel);
    picker->setValue("Walking");
    EXPECT_TRUE(field->_userReplaceText("Walking"));
    EXPECT_EQ(picker->value(), "Walking") << "a picker row's text is not cleaned";
    picker->endEditing();
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->isUserInteractionEnabled());

    EXPECT_EQ(cell(QVManualDataEntryTypeInteger)->valueField()->keyboardType(), QVKeyboardTypeNumberPad);
    EXPECT_EQ(cell(QVManualDataEntryTypeDecimal)->valueField()->keyboardType(), QVKeyboardTypeDecimalPad);
    // This initializer carries neither a name nor a kind of entry, so it must throw instead of
    // giving a half-configured row.
    EXPECT_THROW(QVManualDataEntryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x"), KQException);
}

TEST_F(QVManualDataEntryTableViewCellTest, LargeTextPutsTheValueUnderTheNameOnTheLeadingSideAndBack) {
    struct Case {
        const char* name;
        const char* locale;
        bool large;
        UXTextAlignment alignment;
    };
    // On one line the value sits at the trailing side, next to the unit; on two lines it moves to
    // the leading side. Right-to-left swaps left and right in both arrangements, hence the crossed
    // alignments in the last two rows.
    const Case cases[] = {
        {"one line", "en_US", false, UXTextAlignment::Right},
        {"two lines", "en_US", true, UXTextAlignment::Left},
        {"right to left, one line", "ar_EG", false, UXTextAlignment::Left},
        {"right to left, two lines", "ar_EG", true, UXTextAlignment::Right},
    };
    const std::string regular = UXApplication::sharedApplication()->preferredContentSizeCategory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        const bool rtl = std::string(c.locale) == "ar_EG";
        // The direction is set separately from the locale and before the row is created, so the
        // row is laid out with both in place.
        UXSetApplicationLayoutDirection(rtl ? UXUserInterfaceLayoutDirection::RightToLeft : UXUserInterfaceLayoutDirection::LeftToRight);
        auto row = cell(QVManualDataEntryTypeDecimal);
        row->setFrame(GRRect(0, 0, 320, 100));
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(c.large ? UXContentSizeCategoryAccessibilityLarge
                                                                                     : regular.c_str());
        // The argument stands for the previous traits, so it names the size that is not in force
        // now: regular when the row has just become large, and large otherwise. The current size
        // was set on the application beforehand.
        row->traitCollectionDidChange(
            UXTraitCollection{.preferredContentSizeCategory = c.large ? regular : std::string(UXContentSizeCategoryAccessibilityLarge)});
        row->layoutSubviews();
        EXPECT_EQ(row->usesLargeTextArrangement(), c.large);
        EXPECT_EQ(row->valueField()->textAlignment(), c.alignment);
        // Measured from the leading edge: the right one in a right-to-left layout.
        const auto leading = [&](const GRRect& r) { return rtl ? UXRectMirroredInWidth(r, 320) : r; };
        const GRRect name = leading(row->nameLabel()->frame()), value = leading(row->valueField()->frame()),
                     unit = leading(row->unitLabel()->frame());
        // The margins are 15 on either side, so the unit ends at 320 - 15 = 305, with a gap of 3
        // between the value and the unit.
        EXPECT_NEAR(name.x(), 15, 1e-9);
        EXPECT_NEAR(unit.maxX(), 305, 1e-9);
        EXPECT_NEAR(value.maxX() + 3, unit.x(), 1e-9);
        if (c.large) {
            EXPECT_NEAR(value.x(), 15, 1e-9);
            EXPECT_NEAR(value.y(), name.maxY() + 3, 1e-9);
            // The row is 100 high, which leaves 10 below the value.
            EXPECT_NEAR(value.maxY(), 90, 1e-9);
        } else {
            EXPECT_NEAR(value.y(), name.y(), 1e-9);
            EXPECT_GT(value.x(), name.maxX());
        }
        // Restored in every pass, while the direction can wait until after the loop because each
        // pass sets its own.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(regular);
    }
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
}

TEST_F(QVManualDataEntryTableViewCellTest, AHighlightedValueTurnsBlackWhenAnotherRowTakesTheFocus) {
    auto window = UXWindow::init();
    auto starts = cell(QVManualDataEntryTypePicker), ends = cell(QVManualDataEntryTypePicker);
    // Both rows go into one window, so that editing the second can take the focus from the first.
    for (const auto& row : {starts, ends}) {
        row->setShouldHighlightWhenEditing(true);
        window->addSubview(row);
    }
    starts->beginEditing();
    EXPECT_FALSE(UXColorEqual(starts->valueField()->textColor(), UXColor::blackColor())) << "tinted while edited";
    // The first row is never told to stop editing. Losing the focus alone has to end its editing,
    // turn its text black and switch off its touches.
    ends->beginEditing();
    EXPECT_TRUE(ends->valueField()->isEditing());
    EXPECT_FALSE(starts->valueField()->isEditing());
    EXPECT_TRUE(UXColorEqual(starts->valueField()->textColor(), UXColor::blackColor()));
    EXPECT_FALSE(starts->valueField()->isUserInteractionEnabled()) << "a tap on it goes to the form again";
    // The other way out: an explicit end of editing, with no row taking over, must also turn the
    // text black.
    ends->endEditing();
    EXPECT_TRUE(UXColorEqual(ends->valueField()->textColor(), UXColor::blackColor()));
}

}  // namespace
