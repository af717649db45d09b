/*
 * Tests the list of feature rows, each an image beside a title and a body, and the style given to
 * the terms pages. The view makes its rows from a data source, so most tests hand it one whose
 * image names carry the image heights and then compare frames with worked numbers. The last test
 * uses the app's real resources instead. Layout direction and main bundle are shared by the whole
 * process, so the tests that change them set them back.
 */
#include <gtest/gtest.h>

#include "companion/setup/ZEBFeatureHighlightView.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXColor.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Images of a height given by their name ("h100"); texts are their keys.
class SizedImagesView : public ZEBFeatureHighlightView {
public:
    static std::shared_ptr<SizedImagesView> make(double width) {
        auto view = ZEBFeatureHighlightView::make<SizedImagesView>({0, 0, width, 400});
        return view;
    }
    std::optional<std::string> localizedStringForString(const std::string& key) const override { return key; }
    // "h51" gives an image 40 wide and 51 high with no drawing in it. Other names, the empty one
    // included, give no image. A number has to follow the h, because stod throws without one.
    UXImageRef imageNamed(const std::string& name) const override {
        if (name.empty() || name[0] != 'h') return nullptr;
        return UXImage::imageWithOperations({40, std::stod(name.substr(1))}, 2, false, {});
    }
};

class FixedSource : public ZEBFeatureHighlightDataSource {
public:
    explicit FixedSource(std::vector<std::string> images) : images_(std::move(images)) {}
    // Makes one row's entry per image name, all with the same two texts, so the rows differ only
    // in their images.
    std::optional<KQArray> features() const override {
        KQArray list;
        for (const auto& image : images_) list.add(KQDictionary{{"t", "T"}, {"b", "B"}, {"i", image}});
        return list;
    }

private:
    std::vector<std::string> images_;
};

class ZEBFeatureHighlightViewTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Fixed before any view is made, so that values chosen by screen class are the same in
        // every test.
        XKTSetScreenClass(XKTScreenClass::Regular);
    }
};

TEST_F(ZEBFeatureHighlightViewTests, TheSameDataSourceIsNotRebuiltAnotherReplacesTheRows) {
    auto view = SizedImagesView::make(320);
    auto source = std::make_shared<FixedSource>(std::vector<std::string>{"h10", "h20"});
    view->showFeaturesForDataSource(source);
    // A copy of the row pointers, so it still holds the old rows once the view has replaced its
    // own.
    auto rows = view->features();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->title()->text(), "T");
    EXPECT_TRUE(rows[0]->body()->textColor()->isEqual(*UXColor::systemGrayColor())) << "the body is in the system grey";
    view->showFeaturesForDataSource(source);
    // Equal pointers mean that the very same row objects are still in use, not merely equal ones.
    EXPECT_EQ(view->features(), rows);
    // The source is compared by identity: a new object replaces the rows even though it begins
    // with the same feature.
    view->showFeaturesForDataSource(std::make_shared<FixedSource>(std::vector<std::string>{"h10"}));
    ASSERT_EQ(view->features().size(), 1u);
    EXPECT_NE(view->features()[0], rows[0]);
    // The old row has also left the view, which a check of the new list alone would not show.
    EXPECT_FALSE(rows[0]->superview());
    EXPECT_EQ(view->subviews().size(), 1u);
}

TEST_F(ZEBFeatureHighlightViewTests, RowsTakeNinetyAndTallRowsSixMore) {
    auto view = SizedImagesView::make(320);
    // The 100 point image is taller than the usual 90, so its row grows to 100 and 6 more follow,
    // which puts the second row at 106. The next two rows keep 90 with nothing added: 106 + 90 =
    // 196, and 196 + 90 = 286 in all.
    view->showFeaturesForDataSource(std::make_shared<FixedSource>(std::vector<std::string>{"h100", "h60", "h20"}));
    auto rows = view->features();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->frame().size.height, 100);
    EXPECT_EQ(rows[1]->frame().origin.y, 106);
    EXPECT_EQ(rows[1]->frame().size.height, 90);
    EXPECT_EQ(rows[2]->frame().origin.y, 196);
    EXPECT_EQ(view->sizeThatFits({320, 0}).height, 286);
}

TEST_F(ZEBFeatureHighlightViewTests, RowLayoutInBothDirections) {
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        // Set before the view is made and laid out, so that its rows are placed for this
        // direction.
        UXSetApplicationLayoutDirection(rightToLeft ? UXUserInterfaceLayoutDirection::RightToLeft
                                                    : UXUserInterfaceLayoutDirection::LeftToRight);
        auto view = SizedImagesView::make(320);
        view->showFeaturesForDataSource(std::make_shared<FixedSource>(std::vector<std::string>{"h51"}));
        auto row = view->features()[0];
        const GRRect image = row->imageView()->frame();
        EXPECT_EQ(image.size.width, 40);
        EXPECT_EQ(image.origin.y, 19) << "(90 - 51) / 2 rounded down";
        // Mirrored, the image ends at the right edge: 320 - 40 = 280.
        EXPECT_EQ(image.origin.x, rightToLeft ? 280 : 0);
        const GRRect title = row->title()->frame();
        // Left to right the text starts after the image and a gap of 13, at 53. Mirrored it runs
        // from 0 to 267, which leaves the same gap before the image at 280.
        EXPECT_EQ(title.origin.x, rightToLeft ? 0 : 53);
        EXPECT_EQ(title.size.width, 320 - 13 - 40);
        EXPECT_EQ(row->body()->frame().origin.y, title.origin.y + title.size.height + 3);
    }
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
}

}  // namespace

#include "companion/setup/FPQSetupZizaziTermsStyle.h"

namespace {

TEST_F(ZEBFeatureHighlightViewTests, TermsStyleBlackensTheCellsOfTablePages) {
    auto model = KFPObjectModel::init();
    auto plain = KFPPage::init();
    auto table = KFPPage::init();
    // Two sections, the first with two rows, so a style that reached only the first row or section
    // would fail. The other page has no table and has to pass through as well.
    table->setTableViewOM({{KFPSection{{KFPRow{}, KFPRow{}}}, KFPSection{{KFPRow{}}}}});
    model->addPage(plain);
    model->addPage(table);
    FPQSetupZizaziTermsStyle::init()->applyToObjectModel(model);
    EXPECT_EQ(model->appliedStyles, std::vector<std::string>{"XKTFarpaneSetupStyle"}) << "the base style first";
    for (const auto& section : table->tableViewOM().sections)
        for (const auto& row : section.rows) {
            ASSERT_TRUE(row.tableCell->backgroundColor());
            EXPECT_TRUE(row.tableCell->backgroundColor()->isEqual(*UXColor::blackColor()));
        }
    // A null model has to be accepted quietly; getting past this line is the whole check.
    FPQSetupZizaziTermsStyle::init()->applyToObjectModel(nullptr);
}

}  // namespace

namespace {

TEST_F(ZEBFeatureHighlightViewTests, FlattenedImagesTakeTheSetupTintInTheImagesShape) {
    auto view = SizedImagesView::make(320);
    auto plain = std::make_shared<FixedSource>(std::vector<std::string>{"h10"});
    view->showFeaturesForDataSource(plain);
    UXImageRef untinted = view->features()[0]->imageView()->image();
    ASSERT_NE(untinted, nullptr);
    // The source image carries no drawing operations, so the two found later come from the
    // flattening alone.
    EXPECT_TRUE(untinted->operations().empty());

    view->setFlattenImages(true);
    // A new source is needed for the setting to show, since the view doesn't rebuild its rows for
    // the source it already has.
    view->showFeaturesForDataSource(std::make_shared<FixedSource>(std::vector<std::string>{"h10", ""}));
    UXImageRef flat = view->features()[0]->imageView()->image();
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->size().height, 10);
    // First the whole area is filled with the tint, then the image is drawn with DestinationIn,
    // which keeps the fill only where the image is opaque. The other order would leave a plain
    // block of colour.
    ASSERT_EQ(flat->operations().size(), 2u);
    EXPECT_EQ(flat->operations()[0].kind, UXDrawOperation::Kind::FillPath);
    EXPECT_TRUE(flat->operations()[0].color->isEqual(*XKTSetupTintColor()));
    EXPECT_EQ(flat->operations()[1].blendMode, int64_t(UXBlendMode::DestinationIn));
    EXPECT_EQ(view->features()[1]->imageView()->image(), nullptr) << "no image stays none";
}

}  // namespace

#include "companion/setup/ZEBSetupFlowPreferences.h"
#include "platform/fs/KQBundle.h"

namespace {

TEST_F(ZEBFeatureHighlightViewTests, TheSetupFinishedFeaturesShowTheAppsOwnPicturesBesideTheirTexts) {
    // Pictures and texts are looked up in the main bundle, so it has to point at the app's
    // resources before the view and its source are made.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(ZEB_TEST_APP_RESOURCES));
    auto view = ZEBSetupFinishedFeatureView::initWithFrame({0, 0, 289, 400});
    view->showFeaturesForDataSource(ZEBSetupFeatureDataSource::initForVersion(0x30000));
    ASSERT_EQ(view->features().size(), 3u);
    for (const auto& row : view->features()) {
        SCOPED_TRACE(row->title()->text().value_or(""));
        UXImageRef image = row->imageView()->image();
        ASSERT_NE(image, nullptr);
        // A picture that can't be found may still come back as a placeholder image, so a check for
        // null is not enough.
        EXPECT_FALSE(image->isPlaceholder()) << image->placeholderName();
        const GRRect frame = row->imageView()->frame();
        EXPECT_GT(frame.size.width, 0);
        EXPECT_GT(frame.size.height, 0);
        EXPECT_GE(row->title()->frame().origin.x, frame.origin.x + frame.size.width) << "the text after the picture";
    }
    KQBundle::setMainBundle(nullptr);
}

}  // namespace
