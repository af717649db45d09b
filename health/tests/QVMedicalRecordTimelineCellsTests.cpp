// The record rows with composed texts: content with detail, the value with
// its unit sized by the cell's width, and the detail page's rows.

#include <gtest/gtest.h>

#include "health/Views/Clinical/QVMedicalRecordTimelineCells.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The value row picks its font by the width it has, so the fixture can hand out cells that are
// already laid out at a given width.
class QVMedicalRecordTimelineCellsTest : public KQTestEnvironment {
protected:
    // The frame and layout pass come before any text is set; a cell without a width would give the
    // value no room to be measured against.
    template <class T>
    static std::shared_ptr<T> sized(double width) {
        auto cell = T::init();
        cell->setFrame({0, 0, width, 80});
        cell->layoutSubviews();
        return cell;
    }
};

// Content and detail are set one after the other and the label is read after both, so the result
// must not depend on the detail being known when the content arrives.
TEST_F(QVMedicalRecordTimelineCellsTest, ContentAndDetailShareOneLabelJoinedByOneSpace) {
    struct Case {
        std::optional<std::string> content, detail, shown;
    };
    // Empty and null details count the same. The joining space appears when both parts have text,
    // so "" with "81 mg daily" has no leading space, and two empty parts give a null text, not an
    // empty one.
    const Case cases[] = {
        {"Aspirin", "81 mg daily", "Aspirin 81 mg daily"},
        {"Aspirin", "", "Aspirin"},
        {"Aspirin", std::nullopt, "Aspirin"},
        {"", "81 mg daily", "81 mg daily"},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto cell = QVMedicalRecordTimelineContentDetailCell::init();
        cell->setContent(c.content);
        cell->setContentDetail(c.detail);
        EXPECT_EQ(cell->contentLabel()->text(), c.shown) << c.shown.value_or("nil");
        // The getter returns what was set, not what is shown: "" reads back as "" even where the
        // label's text is null.
        EXPECT_EQ(cell->content(), c.content);
    }
    auto cell = QVMedicalRecordTimelineContentDetailCell::init();
    cell->setContent("Aspirin");
    cell->setContentDetail("daily");
    // "Aspirin" fills indexes 0 to 6, the joining space is 7 and "daily" begins at 8; the checks
    // below probe one index in each run.
    auto text = cell->contentLabel()->attributedText();
    EXPECT_TRUE(text->attributesAtIndex(0).font->isEqual(*QVMedicalRecordTimelineContentDetailCell::_contentFont()));
    EXPECT_FALSE(text->attributesAtIndex(7).font) << "the space carries no attributes";
    EXPECT_TRUE(text->attributesAtIndex(8).font->isEqual(*QVMedicalRecordTimelineContentDetailCell::_contentDetailFont()));
    EXPECT_TRUE(UXColorEqual(text->attributesAtIndex(8).foregroundColor, xj_lightGrayTextColor()));
    cell->setContent("Aspirin");
    EXPECT_EQ(cell->contentLabel()->attributedText(), text) << "an unchanged string composes nothing";
    EXPECT_EQ(cell->contentLabel()->numberOfLines(), 3);
    EXPECT_EQ(cell->contentLabel()->lineBreakMode(), UXLineBreakMode::ByTruncatingMiddle);
    // The value never takes more than 0.3 of the pill's width.
    bool capped = false;
    // The constraint has no accessor, so it is looked up by its shape: a width of at most 0.3
    // times that of the pill. On a pill 300 wide the value could take 90.
    for (const auto& c : cell->contentValueLabel()->constraints())
        capped |= c->firstAnchor().attribute() == UXLayoutAttribute::Width && c->relation() == UXLayoutRelation::LessThanOrEqual &&
                  c->multiplier() == 0.3 && c->secondAnchor() && c->secondAnchor()->item() == cell->pillBackgroundView();
    EXPECT_TRUE(capped);

    // The title may wrap to 8 lines while the subtitle stays on one, so a long name grows the row
    // and a long subtitle does not.
    auto subtitled = QVMedicalRecordTimelineContentSubtitleCell::init();
    subtitled->setTitle("Penicillin");
    subtitled->setSubtitle("Severe");
    EXPECT_EQ(subtitled->subtitleLabel()->text(), "Severe");
    EXPECT_EQ(subtitled->titleLabel()->numberOfLines(), 8);
    EXPECT_EQ(subtitled->subtitleLabel()->numberOfLines(), 1);
}

// The same setter yields two looks. At width 375 the short value fits and is set in Title1; at
// width 200 the longer text does not fit and the value drops to Body.
TEST_F(QVMedicalRecordTimelineCellsTest, AValueFitsOnOneLineInTitle1OrFallsBackToBodyType) {
    auto shortValue = sized<QVMedicalRecordTimelineValueCell>(375);
    shortValue->setValueUnit("7.2", "mmol/L");
    auto text = shortValue->valueLabel()->attributedText();
    EXPECT_EQ(text->string(), "7.2 mmol/L");
    EXPECT_EQ(text->attributesAtIndex(0).font->fontDescriptor().textStyle, UXFontTextStyleTitle1);
    // "7.2" fills indexes 0 to 2, the space is 3 and the unit starts at 4.
    EXPECT_EQ(text->attributesAtIndex(3).font->fontDescriptor().textStyle, UXFontTextStyleHeadline) << "the space in the unit font";
    EXPECT_EQ(text->attributesAtIndex(4).font->fontDescriptor().textStyle, UXFontTextStyleHeadline);
    EXPECT_TRUE(UXColorEqual(text->attributesAtIndex(0).foregroundColor, xj_clinicalRecordValueColor()));

    auto longValue = sized<QVMedicalRecordTimelineValueCell>(200);
    longValue->setValueUnit("123456", "international units per litre");
    EXPECT_EQ(longValue->valueLabel()->attributedText()->attributesAtIndex(0).font->fontDescriptor().textStyle, UXFontTextStyleBody);

    // A missing or empty part takes its space with it, so a lone value or a lone unit stands
    // without padding, and two empty parts show null.
    const std::pair<std::pair<std::optional<std::string>, std::optional<std::string>>, std::optional<std::string>> parts[] = {
        {{"7.2", std::nullopt}, "7.2"}, {{"7.2", ""}, "7.2"}, {{std::nullopt, "mg"}, "mg"}, {{"", ""}, std::nullopt}};
    for (const auto& [in, shown] : parts) {
        auto cell = sized<QVMedicalRecordTimelineValueCell>(375);
        cell->setValueUnit(in.first, in.second);
        EXPECT_EQ(cell->valueLabel()->text(), shown) << shown.value_or("nil");
    }
}

// The title gets what the value leaves over: 375 - 32 - 100 - 48 = 195. At width 60 with no value,
// 60 - 32 - 48 is -20, which is returned as 0, since a negative width makes no sense as a
// constraint constant.
TEST_F(QVMedicalRecordTimelineCellsTest, TheValueAndTitleWidthsFollowTheCellWidthAndNeverGoNegative) {
    EXPECT_NEAR(QVMedicalRecordTimelineValueCell::_valueFittingWidth(375), 213.81, 1e-9);
    EXPECT_DOUBLE_EQ(QVMedicalRecordTimelineValueCell::_titleFittingWidth(375, 100), 195);
    EXPECT_EQ(QVMedicalRecordTimelineValueCell::_valueFittingWidth(40), 0) << "a narrow cell asks for no negative width";
    EXPECT_EQ(QVMedicalRecordTimelineValueCell::_titleFittingWidth(60, 0), 0);

    auto cell = sized<QVMedicalRecordTimelineValueCell>(375);
    cell->setTitle("Hemoglobin A1c of the whole blood sample taken");
    cell->setValueUnit("7.2", "%");
    // Called by hand after both texts are set, so that the constants read below belong to the
    // final title and value.
    cell->updateConstraints();
    double value = cell->valueWidthConstraint()->constant();
    EXPECT_GT(value, 0);
    EXPECT_LE(value, 213.81);
    EXPECT_GT(cell->titleWidthConstraint()->constant(), 0);
    // The bound uses the value width actually chosen, not its maximum, so a short value such as
    // "7.2 %" leaves more room for the title.
    EXPECT_LE(cell->titleWidthConstraint()->constant(), 375 - 32 - value - 48);
    // 999 is one below the required priority in Auto Layout, so this height can give way instead
    // of conflicting with required constraints.
    EXPECT_EQ(cell->titleHeightConstraint()->priority(), 999);
    EXPECT_GT(cell->titleHeightConstraint()->constant(), QVMedicalRecordTimelineValueCell::_titleLabelFont()->lineHeight())
        << "the long title wraps";

    // At width 30 the margins alone exceed the cell. Both widths must stop at 0 even though there
    // is text to show.
    auto narrow = sized<QVMedicalRecordTimelineValueCell>(30);
    narrow->setTitle("Glucose");
    narrow->setValueUnit("5", "mmol/L");
    narrow->updateConstraints();
    EXPECT_EQ(narrow->valueWidthConstraint()->constant(), 0);
    EXPECT_EQ(narrow->titleWidthConstraint()->constant(), 0);
}

TEST_F(QVMedicalRecordTimelineCellsTest, DetailRowsTakeTheirFixedSpacing) {
    auto title = QVMedicalRecordDetailTitleCell::init();
    // Both detail cells use a constant of 24, but from different anchors: here it reaches the
    // title's top edge, in the subtitle cell below its first baseline. Swapping the anchor would
    // move the text although the number stays the same.
    EXPECT_EQ(title->titleTopConstraint()->firstAnchor().attribute(), UXLayoutAttribute::Top) << "measured from the title's edge";
    EXPECT_EQ(title->titleTopConstraint()->constant(), 24);
    EXPECT_DOUBLE_EQ(QVMedicalRecordDetailTitleCell::_titleLabelTopToFirstBaseline(), 34);
    EXPECT_DOUBLE_EQ(QVMedicalRecordDetailTitleCell::_subtitleLabelTopToFirstBaseline(), 27);
    EXPECT_DOUBLE_EQ(QVMedicalRecordDetailTitleCell::_subtitleLabelLastBaselineToBottom(), 24);
    EXPECT_EQ(title->titleLabel()->numberOfLines(), 8);
    EXPECT_EQ(title->dateSubtitleLabel()->numberOfLines(), 1);
    title->setTitle("Lipid panel");
    title->setDateSubtitle("Mar 3, 2026");
    EXPECT_EQ(title->dateSubtitle(), "Mar 3, 2026");

    auto subtitle = QVMedicalRecordDetailSubtitleCell::init();
    EXPECT_EQ(subtitle->titleBaselineConstraint()->firstAnchor().attribute(), UXLayoutAttribute::FirstBaseline);
    EXPECT_DOUBLE_EQ(subtitle->titleBaselineConstraint()->constant(), 24);
    EXPECT_DOUBLE_EQ(QVMedicalRecordDetailSubtitleCell::_subtitleLabelTopToFirstBaseline(), 22);
    EXPECT_DOUBLE_EQ(QVMedicalRecordDetailSubtitleCell::_subtitleLabelLastBaselineToBottom(), 13);
    // Zero lines means no limit, so a detail subtitle wraps as far as it needs, unlike the
    // single-line date above.
    EXPECT_EQ(subtitle->subtitleLabel()->numberOfLines(), 0);
}

}  // namespace
