// The count pill: cache keys, one image per colour and size, capsule caps,
// the width rule and plain digits.

#include <gtest/gtest.h>

#include "fitness/awards/QYPillLabelView.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/ui/UXResizableImage.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Adds nothing of its own. It exists to give these tests the shared environment.
class PillLabelViewTest : public KQTestEnvironment {};

TEST_F(PillLabelViewTest, CacheKeysAndSharedImages) {
    // The key joins red, green, blue, alpha, width and height with underscores. Whole numbers are
    // written without a decimal part, so 1 does not become 1.0.
    EXPECT_EQ(QYPillLabelView::cacheKeyForColorSize(*UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1), {14, 14}), "1_0_0_1_14_14");
    EXPECT_EQ(QYPillLabelView::cacheKeyForColorSize(*UXColor::colorWithRedGreenBlueAlpha(0.5, 0.25, 0, 0.75), {20.5, 14}),
              "0.5_0.25_0_0.75_20.5_14");
    // A pattern colour has no colour components to read, so the first four parts of its key become
    // 0.
    auto pattern = UXColor::colorWithPatternImage(UXImage::imageWithOperations({1, 1}, 1, true, {}));
    EXPECT_EQ(QYPillLabelView::cacheKeyForColorSize(*pattern, {14, 14}), "0_0_0_0_14_14");

    // The image cache is shared by the whole process, so the test measures growth and not an
    // absolute count. The check needs this red at 14 by 14 to be uncached so far.
    size_t before = QYPillLabelView::_pillImageCount();
    auto red = UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1);
    auto one = QYPillLabelView::pillImageForColorSize(red, {14, 14});
    // A separate colour object with equal components finds the same image, because the lookup goes
    // by the key and not by the object.
    auto two = QYPillLabelView::pillImageForColorSize(UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1), {14, 14});
    EXPECT_EQ(one, two);
    EXPECT_EQ(QYPillLabelView::_pillImageCount(), before + 1);
    EXPECT_NE(QYPillLabelView::pillImageForColorSize(red, {20, 14}), one);
    auto resizable = std::dynamic_pointer_cast<const UXResizableImage>(one);
    ASSERT_NE(resizable, nullptr);
    // Each cap is half the height of 14, so the round ends keep their shape when the image is
    // stretched sideways.
    EXPECT_EQ(resizable->capInsets(), (UXEdgeInsets{0, 7, 0, 7}));
    EXPECT_EQ(resizable->resizingMode(), UXImageResizingMode::Stretch);
    EXPECT_EQ(one->size(), (GRSize{14, 14}));
}

TEST_F(PillLabelViewTest, WidthFollowsTheNumberAndDigitsAreNotGrouped) {
    KQIntlTesting::setCurrentLocaleIdentifier("en_US");
    auto pill = QYPillLabelView::initWithFrame({});
    pill->setIntegerValue(1);
    EXPECT_EQ(pill->label()->text(), "1");
    // The width is the text width plus 6, but at least 14. One digit stays under that minimum, so
    // the pill is a circle.
    EXPECT_EQ(pill->intrinsicContentSize(), (GRSize{14, 14}));
    pill->setIntegerValue(123456);
    // English grouping would give 123,456, so the plain digits show that no separator is added.
    EXPECT_EQ(pill->label()->text(), "123456");
    double textWidth = pill->label()->sizeThatFits({1e9, 1e9}).width;
    // Makes sure the text really passes the minimum, so that the next check covers the wide case.
    EXPECT_GT(textWidth + 6, 14);
    EXPECT_EQ(pill->intrinsicContentSize(), (GRSize{textWidth + 6, 14}));
    auto gold = UXColor::colorWithRedGreenBlueAlpha(1, 0.8, 0.35, 1);
    pill->setPillBackgroundColor(gold);
    // Even for a wide number the view uses the shared 14 by 14 image and stretches it, so a new
    // number needs no new image.
    EXPECT_EQ(pill->imageView()->image(), QYPillLabelView::pillImageForColorSize(gold, {14, 14}));
}

}  // namespace
