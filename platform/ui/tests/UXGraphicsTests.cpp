#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreenTesting.h"

class UXGraphicsTests : public KQTestEnvironment {};

TEST_F(UXGraphicsTests, ImageKeepsWhatWasDrawnAtTheScreenScale)
{
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    UXGraphicsBeginImageContextWithOptions({20, 10}, true, 0);
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    ASSERT_NE(context, nullptr);
    UXBezierPath::bezierPathWithRect({0, 0, 20, 10}).fill();  // no colour chosen
    UXColor::systemOrangeColor()->setFill();
    context->translateBy(2, 1);
    UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, 4, 4}, 2).fill();
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();

    EXPECT_EQ(UXGraphicsGetCurrentContext(), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 3);
    EXPECT_TRUE(image->isOpaque());
    const auto& ops = image->operations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_FALSE(ops[0].colorWasChosen);
    EXPECT_TRUE(ops[1].colorWasChosen);
    EXPECT_TRUE(ops[1].color->isEqual(*UXColor::systemOrangeColor()));
    EXPECT_EQ(ops[1].transform, GRAffineTransform::translation(2, 1));
    EXPECT_EQ(ops[1].path->cornerRadius(), 2);
}

TEST_F(UXGraphicsTests, ContextWithoutAreaIsNoneAndItsEndLeavesTheOuterOpen)
{
    UXGraphicsBeginImageContextWithOptions({10, 10}, false, 1);
    UXGraphicsContext* outer = UXGraphicsGetCurrentContext();
    ASSERT_NE(outer, nullptr);
    for (GRSize empty : {GRSize{0, 10}, GRSize{10, -1}}) {
        UXGraphicsBeginImageContextWithOptions(empty, false, 1);
        EXPECT_EQ(UXGraphicsGetCurrentContext(), nullptr);
        EXPECT_EQ(UXGraphicsGetImageFromCurrentImageContext(), nullptr);
        UXGraphicsEndImageContext();
        EXPECT_EQ(UXGraphicsGetCurrentContext(), outer);
    }
    UXGraphicsEndImageContext();
    UXGraphicsEndImageContext();  // one too many is harmless
    EXPECT_EQ(UXGraphicsGetCurrentContext(), nullptr);
}
