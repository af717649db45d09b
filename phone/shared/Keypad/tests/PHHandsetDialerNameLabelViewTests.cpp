/*
 * Checks a label view that joins a name and a second, bold text into one attributed string and
 * fades it in and out. Both tests drive it through showNameLabelAnimated and read the result from
 * its inner label: the joined string, its alpha and its font runs. Where a fade is involved,
 * advance has to run before alpha is read.
 */
#include <gtest/gtest.h>

#include "phone/shared/Keypad/PHHandsetDialerNameLabelView.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"

namespace {

class NameLabelViewTest : public PhoneTest {
protected:
    // A label without attributed text reads as an empty string, so a comparison fails with a
    // message instead of dereferencing null.
    std::string shown() const {
        auto text = view_->nameAndLabelLabel()->attributedText();
        return text ? text->string() : "";
    }
    void SetUp() override {
        PhoneTest::SetUp();
        view_ = PHHandsetDialerNameLabelView::initWithFrame(GRRect(0, 0, 200, 25));
    }
    std::shared_ptr<PHHandsetDialerNameLabelView> view_;
};

TEST_F(NameLabelViewTest, ShowsTheNameWithABoldLabelAndFadesInAndOut) {
    const auto& label = *view_->nameAndLabelLabel();
    EXPECT_EQ(view_->fontSize(), 11);
    EXPECT_EQ(label.alpha(), 0);
    EXPECT_EQ(view_->intrinsicContentSize().height, 25);

    // Older records are dropped so that the count of one below covers just this fade.
    UXAnimationTesting::clearRecords();
    view_->showNameLabelAnimated("Ann", std::string("home"), true);
    advance(1);
    EXPECT_EQ(shown(), "Ann  home") << "the label keeps its leading space inside the joined text";
    EXPECT_EQ(label.alpha(), 1);
    auto fades = UXAnimationTesting::recordsChanging(label, "alpha");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_DOUBLE_EQ(fades[0].duration, 0.2);
    auto text = label.attributedText();
    EXPECT_EQ(text->attributesAtIndex(0).font->weight(), UXFontWeight::Regular);
    // "Ann  home" has nine characters, so index 8 is the final "e". Byte size and text index agree
    // because the text is plain ASCII.
    EXPECT_EQ(text->attributesAtIndex(shown().size() - 1).font->weight(), UXFontWeight::Bold);

    // A new size shows the remembered name and label again at once.
    view_->setFontSize(14);
    EXPECT_EQ(shown(), "Ann  home");
    EXPECT_EQ(label.attributedText()->attributesAtIndex(0).font->pointSize(), 14);

    // Cleared without animation, the invisible label keeps its old text; animated, it takes the empty one.
    view_->showNameLabelAnimated("", std::nullopt, false);
    EXPECT_EQ(label.alpha(), 0);
    EXPECT_EQ(shown(), "Ann  home");
    view_->showNameLabelAnimated("Bo", std::nullopt, false);
    view_->showNameLabelAnimated("", std::nullopt, true);
    advance(1);
    EXPECT_EQ(label.alpha(), 0);
    // With both parts empty only the joining space remains. The second space in "Ann  home"
    // belongs to the label part.
    EXPECT_EQ(shown(), " ");
}

TEST_F(NameLabelViewTest, ANameOutsideASCIIKeepsItsLabelBoldAndOnlyThat) {
    struct Case {
        std::string name, label;
    };
    const Case cases[] = {
        {"Zo\u00EB", "mobile"},
        {"Jos\u00E9 \u00D1\u00FA\u00F1ez", "home"},
        {"\u674E\u5C0F\u9F8D", "work"},
        {"Ada \U0001F600", "iPhone"},
    };
    for (const Case& c : cases) {
        view_->showNameLabelAnimated(c.name, c.label, false);
        auto text = view_->nameAndLabelLabel()->attributedText();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), c.name + "  " + c.label);
        const auto runs = text->runs();
        ASSERT_EQ(runs.size(), 2u) << c.name;
        // Ranges go back through substringWithRange because bytes and characters differ here:
        // "Zoë" is three characters but four UTF-8 bytes, so a bold start counted in bytes would
        // land one place too late.
        EXPECT_EQ(text->substringWithRange(runs[0].range), c.name + " ");
        EXPECT_EQ(text->substringWithRange(runs[1].range), " " + c.label) << "the last labelText-length units";
        EXPECT_EQ(runs[1].attributes.font->weight(), UXFontWeight::Bold);
    }
}

}  // namespace
