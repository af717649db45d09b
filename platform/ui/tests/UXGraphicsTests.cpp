/*
 * Checks how drawing is recorded, turned into pixels and written out, and how images are found by
 * name. Drawing calls on a graphics context become a list of operations, each with the state in
 * force at the time; some tests read that list, others render a window holding the result and
 * sample pixels from the picture. Pixels are four bytes in the order blue, green, red, alpha, so
 * index 2 is red and index 3 is alpha throughout. The later tests write small bundles under the
 * environment's root folder and look images up in them by name, falling back to glyphs and
 * placeholders.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXBackIndicator.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXGlyphs.h"
#include "platform/ui/UXTabBarController.h"

class UXGraphicsTests : public KQTestEnvironment {};

TEST_F(UXGraphicsTests, ImageKeepsWhatWasDrawnAtTheScreenScale)
{
    // Set before the context opens, because the scale of 0 passed to it means the screen's own,
    // which the image then reports as 3.
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    UXGraphicsBeginImageContextWithOptions({20, 10}, true, 0);
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    ASSERT_NE(context, nullptr);
    // Filled before any setFill, and still recorded; colorWasChosen is what tells this operation
    // from one whose colour was picked.
    UXBezierPath::bezierPathWithRect({0, 0, 20, 10}).fill();  // no colour chosen
    UXColor::systemOrangeColor()->setFill();
    // The translation is recorded beside the path of the next operation and not worked into its
    // points.
    context->translateBy(2, 1);
    UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, 4, 4}, 2).fill();
    // Taken while the context is still open, since ending it leaves no current context to read
    // from.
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
    // One size with a zero side and one with a negative side. Each begin still needs its own end:
    // while the empty context is on top there is no current one, and its end brings the outer one
    // back instead of closing it.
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

TEST_F(UXGraphicsTests, ApplicationIconRenderingHasTheVariantsSizeAndRoundedCorners)
{
    // An opaque red square of 10 x 10 pixels.
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = bitmap->height = 10;
    bitmap->scale = 1;
    bitmap->opaque = true;
    bitmap->pixels.assign(10 * 10 * 4, 0);
    // Sets the red and alpha bytes of each pixel and leaves blue and green at 0.
    for (size_t i = 0; i < bitmap->pixels.size(); i += 4) bitmap->pixels[i + 2] = bitmap->pixels[i + 3] = 255;
    auto source = UXImage::imageWithBitmap(bitmap);

    // Both variants are 29 points wide, so the pixel width follows from the scale: 29 x 2 = 58 and
    // 29 x 3 = 87.
    struct Case {
        int64_t variant;
        double scale;
        uint32_t pixels;
    } cases[] = {{47, 2, 58}, {48, 3, 87}};
    for (const auto& c : cases) {
        auto icon = UXImage::applicationIconImageForVariant(source, c.variant);
        ASSERT_TRUE(icon) << c.variant;
        EXPECT_EQ(icon->scale(), c.scale);
        EXPECT_EQ(icon->size(), (GRSize{29, 29}));
        // The source is opaque, but the icon cannot be, since its corners are cut away.
        EXPECT_FALSE(icon->isOpaque());
        ASSERT_TRUE(icon->bitmap());
        ASSERT_EQ(icon->bitmap()->width, c.pixels);
        const auto& px = icon->bitmap()->pixels;
        // Rows follow one another without padding, so pixel (x, y) starts at (y * width + x) * 4.
        auto alphaAt = [&](uint32_t x, uint32_t y) { return px[(size_t(y) * c.pixels + x) * 4 + 3]; };
        auto redAt = [&](uint32_t x, uint32_t y) { return px[(size_t(y) * c.pixels + x) * 4 + 2]; };
        EXPECT_EQ(alphaAt(0, 0), 0) << "a corner is cut away";
        EXPECT_EQ(alphaAt(c.pixels - 1, c.pixels - 1), 0);
        EXPECT_EQ(alphaAt(c.pixels / 2, c.pixels / 2), 255);
        EXPECT_EQ(redAt(c.pixels / 2, c.pixels / 2), 255);
        EXPECT_EQ(alphaAt(c.pixels / 2, 0), 255) << "the middle of an edge stays";
    }
    // A variant that is not supported and a missing source both give no image, not an empty one.
    EXPECT_FALSE(UXImage::applicationIconImageForVariant(source, 3));
    EXPECT_FALSE(UXImage::applicationIconImageForVariant(nullptr, 47));
}

#include <array>
#include <fstream>
#include <iterator>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXView.h"

TEST_F(UXGraphicsTests, PathStrokesFillsAndClipsAreRecordedWithTheStateInForce)
{
    // Built directly and not through the begin function, so it is used by reference and never
    // becomes the current context here.
    UXGraphicsContext context({40, 40}, false, 1);
    UXGraphicsPath bar;
    // The height of -20 from y 30 spans y 10 to 30, which is stored as origin 10 and height 20.
    // The radii {4, 40} are then limited to half of the 6 by 20 sides, {3, 10}.
    bar.addRoundedRectByRoundingCornersCornerRadii({10, 30, 6, -20}, UXRectCornerTopLeft | UXRectCornerTopRight, {4, 40});
    EXPECT_EQ(bar.elements()[0].rect, (GRRect{10, 10, 6, 20})) << "standardised";
    EXPECT_EQ(bar.elements()[0].radii, (GRSize{3, 10})) << "radii capped at half the sides";
    UXGraphicsPath square;
    square.addRoundedRectByRoundingCornersCornerRadii({0, 0, 4, 4}, 0, {2, 2});
    EXPECT_EQ(square.elements()[0].kind, UXGraphicsPath::ElementKind::Rect) << "no corner chosen: a plain rectangle";

    context.strokePath();  // an empty path records nothing
    context.saveGState();
    context.setStrokeColor(UXColor::colorWithWhiteAlpha(1, 0));
    context.setLineWidth(3);
    context.setLineDash(1, {2, 1});
    context.setLineCap(UXLineCap::Round);
    context.setBlendMode(UXBlendMode::DestinationIn);
    context.addPath(bar);
    context.strokePath();
    // Gives back line width, dash, cap, colour and blend mode together, so the image and fill
    // below start from the defaults.
    context.restoreGState();
    context.saveGState();
    // Added again because stroking used up the current path. Had the first bar remained, the clip
    // would hold it twice and differ from bar.
    context.addPath(bar);
    // A clip is not an operation of its own: it is attached to the operations that follow until
    // the state is restored.
    context.clip();
    context.drawImageBlendModeAlpha(UXVerticalGradientImage({6, 20}, UXColor::redColor(), UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1)), {10, 10, 6, 20},
                                    UXBlendMode::Normal, 0.5);
    context.restoreGState();
    // Called outside a saved state, so it applies to the fill below.
    context.setLineDash(0, {0, 0});  // nothing to draw with: solid
    context.addPath(square);
    context.fillCurrentPath();

    const auto& ops = context.operations();
    // The image and two painted shapes. The stroke of the empty path and the clip added no entry.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, UXDrawOperation::Kind::StrokeShape);
    EXPECT_EQ(ops[0].shape, bar);
    EXPECT_EQ(ops[0].lineWidth, 3);
    EXPECT_EQ(ops[0].dashLengths, (std::vector<GRFloat>{2, 1}));
    EXPECT_EQ(ops[0].dashPhase, 1);
    EXPECT_EQ(ops[0].lineCap, UXLineCap::Round);
    EXPECT_EQ(ops[0].blendMode, int64_t(UXBlendMode::DestinationIn));
    EXPECT_TRUE(ops[0].clips.empty());
    EXPECT_EQ(ops[1].kind, UXDrawOperation::Kind::DrawImage);
    ASSERT_EQ(ops[1].clips.size(), 1u);
    EXPECT_EQ(ops[1].clips[0].path, bar);
    EXPECT_EQ(ops[1].alpha, 0.5);
    EXPECT_EQ(ops[2].kind, UXDrawOperation::Kind::FillShape);
    EXPECT_TRUE(ops[2].clips.empty()) << "the clip ended with its state";
    EXPECT_EQ(ops[2].blendMode, int64_t(UXBlendMode::Normal)) << "the blend mode ended with its state";
    // Filling uses up the path as stroking does, so the next shape does not inherit it.
    EXPECT_TRUE(context.currentPath().isEmpty());
}

namespace {

// Blue everywhere, a red gradient through a clip on its left half, and a
// transparent destination-in stroke down its middle.
class ClippedBarsView : public UXView {
    KQ_CLASS(ClippedBarsView, UXView)

public:
    // The constructor is protected, so the view is made with new and then initialised with its
    // frame before it is returned.
    static std::shared_ptr<ClippedBarsView> make(GRRect frame)
    {
        auto view = std::shared_ptr<ClippedBarsView>(new ClippedBarsView());
        view->_initWithFrame(frame);
        return view;
    }
    void drawRect(GRRect rect) override
    {
        // Valid during drawRect; the pointer is not kept after the call.
        auto* context = UXGraphicsGetCurrentContext();
        UXGraphicsPath all, left, middle, dashed;
        all.addRect(rect);
        // Rounded at the top left alone, radius 10 about the point (10, 10). The pixel at {1, 1}
        // lies about 12 points from there and so stays outside the clip.
        left.addRoundedRectByRoundingCornersCornerRadii({0, 0, 20, 20}, UXRectCornerTopLeft, {10, 10});
        middle.moveToPoint({30, 0});
        middle.addLineToPoint({30, 20});
        dashed.moveToPoint({0, 30});
        dashed.addLineToPoint({40, 30});
        context->setFillColor(UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1));
        context->addPath(all);
        context->fillCurrentPath();
        // The clip ends with this saved state. Without the restore, the stroke at x 30 and most of
        // the dashed line would fall outside the left square and not be drawn.
        context->saveGState();
        context->addPath(left);
        context->clip();
        // The gradient is as large as the view; the clip alone confines it to the 20 by 20 square.
        context->drawImage(UXVerticalGradientImage(rect.size, UXColor::redColor(), UXColor::redColor()), rect);
        context->restoreGState();
        context->saveGState();
        context->setStrokeColor(UXColor::colorWithWhiteAlpha(1, 0));
        context->setLineWidth(4);
        // Destination-in keeps what is already drawn in proportion to the alpha of the new paint.
        // With a stroke of alpha 0 that removes the blue beneath it. At width 4 around x 30 it
        // covers x 28 to 32, so x 37 keeps its blue.
        context->setBlendMode(UXBlendMode::DestinationIn);
        context->addPath(middle);
        context->strokePath();
        // Also brings back normal blending, which the black dashes need in order to show.
        context->restoreGState();
        context->setStrokeColor(UXColor::blackColor());
        context->setLineWidth(2);
        // Five points on and five off from x 0: x 2 falls in the first dash and x 7 in the first
        // gap. The 2-point line around y 30 covers the whole pixel row 30.
        context->setLineDash(0, {5, 5});
        context->addPath(dashed);
        context->strokePath();
    }

protected:
    ClippedBarsView() = default;
};

}  // namespace

TEST_F(UXGraphicsTests, WindowPictureClipsBlendsInsideTheViewAndDashes)
{
    auto window = UXWindow::initWithFrame({0, 0, 40, 40});
    // Green appears nowhere in the view's own drawing, so a green pixel proves that the view was
    // cleared there and the window shows through.
    window->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0, 1, 0, 1));
    window->addSubview(ClippedBarsView::make({0, 0, 40, 40}));
    const std::string path = root() + "/picture.png";
    std::string error;
    // The picture goes to a file and is decoded again, so the test covers writing as well as
    // rendering. It has one pixel for each point, so the coordinates below are view points.
    ASSERT_TRUE(UXWriteWindowPNG(*window, path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = UXImage::imageWithDataScale(data, 1);
    ASSERT_TRUE(image && image->bitmap());
    auto pixel = [&](int x, int y) {  // cairo's native order: blue, green, red, alpha
        const uint8_t* p = image->bitmap()->pixels.data() + (size_t(y) * image->bitmap()->width + size_t(x)) * 4;
        // Turned round into red, green, blue to match the table.
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    using RGB = std::array<int, 3>;
    const struct { int x, y; RGB rgb; const char* where; } cases[] = {
        {15, 15, {255, 0, 0}, "inside the clip: the gradient"},
        {1, 1, {0, 0, 255}, "the rounded corner stays outside the clip"},
        {25, 10, {0, 0, 255}, "right of the clip"},
        {30, 10, {0, 255, 0}, "the destination-in stroke clears the view down to the window"},
        {37, 10, {0, 0, 255}, "the stroke clears nothing beside itself"},
        {2, 30, {0, 0, 0}, "a dash"},
        {7, 30, {0, 0, 255}, "a gap"},
    };
    for (const auto& c : cases) {
        const RGB got = pixel(c.x, c.y);
        // A tolerance of 8 out of 255 allows for rounding in blending and in the gradient.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.rgb[i], 8) << c.where << " at " << c.x << "," << c.y;
    }
}

TEST_F(UXGraphicsTests, AFlatImageShowsOnlyItsShapeInItsColour)
{
    // A black bar across the middle of a transparent 20 x 20 image, flattened to white, on green.
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = bitmap->height = 20;
    bitmap->pixels.assign(20 * 20 * 4, 0);
    // Rows 8 to 11 get full alpha; the colour bytes stay 0, which is black. Row 10 is therefore
    // inside the bar and row 3 outside it.
    for (int y = 8; y < 12; ++y)
        for (int x = 0; x < 20; ++x) bitmap->pixels[size_t(y * 20 + x) * 4 + 3] = 255;
    auto view = UXImageView::initWithImage(UXImageFlatImageWithColor(UXImage::imageWithBitmap(bitmap), UXColor::whiteColor()));
    auto window = UXWindow::initWithFrame({0, 0, 20, 20});
    window->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0, 1, 0, 1));
    window->addSubview(view);
    auto picture = UXViewPictureImage(*window);
    ASSERT_TRUE(picture && picture->bitmap());
    // Captures picture by reference, so after it is assigned again below, the same lambdas read
    // the new picture.
    auto green = [&](int x, int y) { return int(picture->bitmap()->pixels[(size_t(y) * 20 + size_t(x)) * 4 + 1]); };
    auto red = [&](int x, int y) { return int(picture->bitmap()->pixels[(size_t(y) * 20 + size_t(x)) * 4 + 2]); };
    EXPECT_GT(red(10, 10), 240) << "the shape in white";
    EXPECT_LT(red(10, 3), 16) << "around it the green shows, not the colour's square";
    // White and green both have a full green channel, so it takes the low red value above together
    // with this to identify the window's colour.
    EXPECT_GT(green(10, 3), 240);
    // Drawn over a button's red background image, the flat image keeps the red around its shape.
    auto redBitmap = std::make_shared<KQBitmap>();
    redBitmap->width = redBitmap->height = 20;
    redBitmap->pixels.assign(20 * 20 * 4, 255);
    // All bytes were set to 255; clearing blue and green leaves opaque red.
    for (size_t i = 0; i < redBitmap->pixels.size(); i += 4) redBitmap->pixels[i] = redBitmap->pixels[i + 1] = 0;
    auto button = UXButton::buttonWithType(UXButtonType::Custom);
    button->setFrame({0, 0, 20, 20});
    button->setBackgroundImageForState(UXImage::imageWithBitmap(redBitmap), UXControlState::Normal);
    button->setImageForState(view->image(), UXControlState::Normal);
    // Taken out before the button goes in at the same place, so the second picture shows the
    // button alone.
    view->removeFromSuperview();
    window->addSubview(button);
    picture = UXViewPictureImage(*window);
    ASSERT_TRUE(picture && picture->bitmap());
    EXPECT_GT(red(10, 3), 240) << "the background image stays around the shape";
    // The red background has no green in it, so a high green value here can only come from the
    // white shape.
    EXPECT_GT(green(10, 10), 240) << "the shape in white";
    auto missing = UXImageFlatImageWithColor(UXImage::placeholderImageNamed("absent-glyph"), UXColor::whiteColor());
    EXPECT_TRUE(missing->isPlaceholder()) << "a placeholder stays one, so the picture check still finds it";
    UXReleasePictureCaches();
}

TEST_F(UXGraphicsTests, AnEvenOddFillLeavesItsHoleAndAClearRectangleFillCutsOnlyTheImage)
{
    // A square orange ring (even-odd) on green; a clear path fill over its left side, a clear rectangle fill
    // across its right side.
    UXGraphicsContext context({20, 20}, false, 1);
    context.setFillColor(UXColor::colorWithRedGreenBlueAlpha(1, 0.5, 0, 1));
    // The ring lies between a square from 2 to 18 and a hole from 6 to 14, which makes each side 4
    // points wide.
    context.fillPathWithHoleEvenOdd(UXBezierPath::bezierPathWithRect({2, 2, 16, 16}), UXBezierPath::bezierPathWithRect({6, 6, 8, 8}));
    context.setFillColor(UXColor::clearColor());
    // Covers the ring's whole left side. With a clear colour a path fill paints nothing, so the
    // orange stays.
    context.fillPath(UXBezierPath::bezierPathWithRect({2, 2, 4, 16}));
    // Spans x 12 to 20 and y 8 to 12, across the ring's right side. Unlike the path fill above, a
    // rectangle fill with a clear colour replaces what is there, so it cuts a gap.
    context.fillRect({12, 8, 8, 4});
    auto window = UXWindow::initWithFrame({0, 0, 20, 20});
    window->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0, 1, 0, 1));
    // The operations become an image of their own before they meet the window, so the gap opens
    // the image and the window's green shows through it.
    window->addSubview(UXImageView::initWithImage(UXImage::imageWithOperations(context.size(), 1, false, context.operations())));
    auto picture = UXViewPictureImage(*window);
    ASSERT_TRUE(picture && picture->bitmap());
    auto channel = [&](int x, int y, int c) { return int(picture->bitmap()->pixels[(size_t(y) * 20 + size_t(x)) * 4 + size_t(c)]); };
    const struct { int x, y; bool orange; const char* where; } cases[] = {
        {10, 3, true, "the ring"},
        {3, 10, true, "a clear path fill draws nothing"},
        {10, 10, false, "the hole shows the window"},
        {16, 10, false, "the clear rectangle cuts the ring"},
    };
    for (const auto& c : cases) {
        // Orange has full red and the window's green has none, so red alone tells them apart.
        EXPECT_EQ(channel(c.x, c.y, 2) > 200, c.orange) << c.where;
        // Orange has about 128 of green and the window 255, so both pass 100, while a pixel cut
        // down to nothing would not.
        EXPECT_GT(channel(c.x, c.y, 1), 100) << c.where << ": orange or green, never cut through to nothing";
        EXPECT_EQ(channel(c.x, c.y, 3), 255) << c.where;
    }
    UXReleasePictureCaches();
}

TEST_F(UXGraphicsTests, PictureStepWritesTheKeyWindowMidSession)
{
    auto window = UXWindow::initWithFrame({0, 0, 40, 40});
    window->addSubview(ClippedBarsView::make({0, 0, 40, 40}));
    // The picture step is given no window and takes the key one, so this window has to become key
    // first.
    window->makeKeyAndVisible();
    const std::string path = root() + "/mid.png";
    // The path is pasted into the JSON as it stands, so it must hold no quotes or backslashes.
    auto outcome = UXSession::play(R"([{"step": "picture", "path": ")" + path + R"("}, {"step": "report"}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(UXImage::imageWithDataScale(data, 1)) << "a PNG picture";
    // The tree's name is the picture's with .png replaced by .tree.txt.
    std::ifstream tree(root() + "/mid.tree.txt");
    std::string firstLine;
    EXPECT_TRUE(std::getline(tree, firstLine)) << "with the view tree it shows beside it";
    EXPECT_EQ(firstLine, "UXWindow frame=(0, 0, 40, 40) alpha=1 hidden=0");
    // A missing path, one that is not text and one in a folder that does not exist each make the
    // session fail.
    for (const char* bad : {R"([{"step": "picture"}])", R"([{"step": "picture", "path": 3}])",
                            R"([{"step": "picture", "path": "/no/such/folder/p.png"}])"})
        EXPECT_FALSE(UXSession::play(bad).succeeded) << bad;
}

#include "platform/ui/UXColorHSBA.h"

TEST_F(UXGraphicsTests, ColoursReadAsHueSaturationBrightnessAlphaAndBack)
{
    // Red, green, blue and alpha, then the expected hue, saturation and brightness, all from 0 to
    // 1. For {0.2, 0.4, 0.8} the spread is 0.6, so saturation is 0.6 / 0.8 = 0.75 and hue is (4 +
    // (0.2 - 0.4) / 0.6) / 6 = 0.6111. For {1, 0, 0.5} the hue comes out at -0.0833 and wraps
    // round to 0.9167. A grey has no hue and reads as 0.
    const struct { double r, g, b, a, h, s, v; } cases[] = {
        {1, 0, 0, 1, 0, 1, 1},           {0, 0.5, 0, 0.5, 1.0 / 3, 1, 0.5}, {0.2, 0.4, 0.8, 1, 0.6111111, 0.75, 0.8},
        {0.5, 0.5, 0.5, 1, 0, 0, 0.5},   {1, 0, 0.5, 1, 0.9166667, 1, 1},
    };
    for (const auto& c : cases) {
        double h = -1, s = -1, v = -1, a = -1;
        ASSERT_TRUE(UXColorGetHueSaturationBrightnessAlpha(UXColor::colorWithRedGreenBlueAlpha(c.r, c.g, c.b, c.a), &h, &s, &v, &a));
        EXPECT_NEAR(h, c.h, 1e-6);
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
        EXPECT_EQ(a, c.a);
        // Goes back from the values just read, not from the table, so the two functions are
        // checked as inverses of each other.
        auto back = UXColorWithHueSaturationBrightnessAlpha(h, s, v, a);
        EXPECT_NEAR(back->red(), c.r, 1e-6);
        EXPECT_NEAR(back->green(), c.g, 1e-6);
        EXPECT_NEAR(back->blue(), c.b, 1e-6);
    }
    double untouched = 7;
    // Outputs that are not wanted may be null. A null colour and a pattern colour both have no
    // components to read.
    EXPECT_FALSE(UXColorGetHueSaturationBrightnessAlpha(nullptr, &untouched, nullptr, nullptr, nullptr));
    EXPECT_FALSE(UXColorGetHueSaturationBrightnessAlpha(UXColor::colorWithPatternImage(UXVerticalGradientImage({1, 1}, nullptr, nullptr)),
                                                        &untouched, nullptr, nullptr, nullptr));
    EXPECT_EQ(untouched, 7) << "a colour that cannot be read leaves the outputs alone";
}

TEST_F(UXGraphicsTests, AnImageByNameComesFromABundleFolderTheGlyphSetOrAPlaceholderThatSaysSo)
{
    // A 3x screen with a file that exists at 2x alone makes the lookup fall back to another scale.
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    // A bundle that ships one picture at 2x in a folder of its own.
    const std::string folder = root() + "/Art.bundle";
    auto files = KQFileManager::defaultManager();
    ASSERT_TRUE(files->createDirectoryAtPath(folder + "/DeviceAssets", true, {}));
    auto bitmap = std::make_shared<KQBitmap>();
    // 4 pixels at scale 2 make the size of 2 points checked below.
    bitmap->width = bitmap->height = 4;
    bitmap->scale = 2;
    bitmap->pixels.assign(4 * 4 * 4, 255);
    const auto png = UXImagePNGRepresentation(UXImage::imageWithBitmap(bitmap));
    ASSERT_TRUE(png);
    // The name on disk carries @2x and .png, while the lookup below asks for plain "case" with its
    // folder.
    ASSERT_TRUE(files->writeData(KQData(png->begin(), png->end()), folder + "/DeviceAssets/case@2x.png"));
    // Its own tab's image is one of the toolkit's glyphs, named in its image table.
    const std::string table = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>myWatch</key><string>Watch</string><key>broken</key><string>NoSuchGlyph</string></dict></plist>\n";
    // Maps image names to glyph names: "myWatch" leads to a glyph that exists and "broken" to one
    // that does not.
    ASSERT_TRUE(files->writeData(KQData(table.begin(), table.end()), folder + "/Images.plist"));
    auto bundle = KQBundle::bundleWithPath(folder);
    ASSERT_TRUE(bundle);

    // Starts before the first lookup, so the counts at the end take in each message.
    KQLogCapture log;
    auto file = UXImage::imageNamedInBundleScale("DeviceAssets/case", bundle, 3);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->isPlaceholder());
    EXPECT_EQ(file->scale(), 2) << "the file's own scale on a 3x screen";
    EXPECT_EQ(file->size(), (GRSize{2, 2}));

    auto glyph = UXImage::imageNamedInBundleScale("RightChevron", bundle, 3);
    ASSERT_TRUE(glyph && glyph->bitmap());
    EXPECT_EQ(glyph->renderingMode(), 2) << "a glyph is a template, tinted where it shows";
    EXPECT_EQ(glyph->bitmap()->width, 24u);
    // The file lookup considers the bundle's files alone, so it does not find a glyph that the
    // general lookup does.
    EXPECT_EQ(UXImage::imageFileNamedInBundleScale("RightChevron", bundle, 3), nullptr);
    // Compares pointers, not pixels: the lookup through the table must hand out the same glyph
    // object.
    EXPECT_EQ(UXImage::imageNamedInBundleScale("myWatch", bundle, 3), UXGlyphNamed("Watch"));
    EXPECT_TRUE(UXImage::imageNamedInBundleScale("broken", bundle, 3)->isPlaceholder()) << "a table naming no glyph of the set";
    // What the toolkit carries comes by its file name too.
    auto chevron = UXImage::imageNamedInBundleScale(UXNavigationBarBackIndicatorImageName, bundle, 3);
    ASSERT_TRUE(chevron);
    EXPECT_FALSE(chevron->isPlaceholder());
    EXPECT_EQ(chevron->size(), UXNavigationBarBackIndicatorImage()->size());

    // The first name is asked for twice on purpose, to show that a repeated miss gives a
    // placeholder again but no second log line.
    for (const char* missing : {"Screen-Absent", "Screen-Absent", "../case"}) {
        auto placeholder = UXImage::imageNamedInBundleScale(missing, bundle, 3);
        ASSERT_TRUE(placeholder) << missing;
        EXPECT_TRUE(placeholder->isPlaceholder()) << missing;
        EXPECT_EQ(placeholder->placeholderName(), missing);
        EXPECT_EQ(placeholder->size(), (GRSize{29, 29}));
        EXPECT_FALSE(placeholder->operations().empty()) << "it draws its box";
    }
    EXPECT_EQ(log.count("No image named Screen-Absent in " + folder), 1u) << "said once per name";
    EXPECT_EQ(log.count("No image named ../case"), 1u);
    // The same name gives null here, so a caller that needs a real file can tell it is missing.
    EXPECT_EQ(UXImage::imageFileNamedInBundleScale("Screen-Absent", bundle, 3), nullptr);
}

TEST_F(UXGraphicsTests, AJPEGFileByItsNameReadsAsAnOpaquePictureAtTheScaleItsNameGives)
{
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    // 16 x 8 pixels: the left half red, the right half half-transparent blue (over black in a JPEG).
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = 16;
    bitmap->height = 8;
    bitmap->scale = 2;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            // One 32-bit word per pixel: alpha, red, green, blue from the top byte down, with
            // colour already multiplied by alpha. Half-transparent blue is therefore 0x80 in both
            // alpha and blue.
            const uint32_t px = x < 8 ? 0xffff0000u : 0x80000080u;
            const auto* bytes = reinterpret_cast<const uint8_t*>(&px);
            // Copied in the machine's own byte order, which the memcpy in pixel() below reverses.
            bitmap->pixels.insert(bitmap->pixels.end(), bytes, bytes + 4);
        }
    const auto jpeg = UXImageJPEGRepresentation(UXImage::imageWithBitmap(bitmap), 0.95);
    ASSERT_TRUE(jpeg);
    ASSERT_GE(jpeg->size(), 3u);
    // The three bytes that a JPEG stream starts with.
    EXPECT_EQ((std::vector<uint8_t>(jpeg->begin(), jpeg->begin() + 3)), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF}));

    const std::string folder = root() + "/Backdrops.bundle";
    auto files = KQFileManager::defaultManager();
    ASSERT_TRUE(files->createDirectoryAtPath(folder, true, {}));
    ASSERT_TRUE(files->writeData(KQData(jpeg->begin(), jpeg->end()), folder + "/Backdrop-667h@2x.jpg"));
    // The name is given whole, with its extension, and the @2x in it sets the scale: 16 x 8 pixels
    // become 8 x 4 points.
    auto image = UXImage::imageFileNamedInBundleScale("Backdrop-667h@2x.jpg", KQBundle::bundleWithPath(folder), 3);
    ASSERT_TRUE(image && image->bitmap());
    EXPECT_EQ(image->scale(), 2) << "the name's scale on a 3x screen";
    EXPECT_EQ(image->size(), (GRSize{8, 4}));
    EXPECT_TRUE(image->isOpaque() && image->bitmap()->opaque);
    auto pixel = [&](uint32_t x, uint32_t y) {
        uint32_t px;
        // memcpy reads the word without assuming that the byte buffer is aligned for it. The 16 is
        // the picture's width in pixels.
        std::memcpy(&px, image->bitmap()->pixels.data() + (size_t(y) * 16 + x) * 4, 4);
        return px;
    };
    // JPEG is lossy, so each of the four channels may differ by up to 12. The samples at x 2 and x
    // 13 also keep clear of the edge at x 8, where the colours smear into each other.
    auto near = [](uint32_t px, uint32_t want) {
        for (int shift : {24, 16, 8, 0})
            if (std::abs(int((px >> shift) & 0xff) - int((want >> shift) & 0xff)) > 12) return false;
        return true;
    };
    EXPECT_TRUE(near(pixel(2, 4), 0xffff0000u)) << std::hex << pixel(2, 4);
    // Over black the multiplied blue keeps its 0x80 and alpha becomes full.
    EXPECT_TRUE(near(pixel(13, 4), 0xff000080u)) << std::hex << pixel(13, 4) << ": the blue over black, opaque";

    // Data that starts as a JPEG and breaks off, and data of neither kind, are no image.
    EXPECT_EQ(UXImage::imageWithDataScale(std::vector<uint8_t>(jpeg->begin(), jpeg->begin() + 40), 2), nullptr);
    // Has the opening bytes of a JPEG and nothing usable after them, so recognising the kind is
    // not enough to get an image.
    EXPECT_EQ(UXImage::imageWithDataScale({0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, 2), nullptr);
    EXPECT_EQ(UXImage::imageWithDataScale({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, 2), nullptr);
    // An image made of recorded operations has no bitmap to encode.
    EXPECT_FALSE(UXImageJPEGRepresentation(UXImage::imageWithOperations({4, 4}, 2, true, {}), 0.9)) << "no pixels";
}

TEST_F(UXGraphicsTests, EveryGlyphOfTheSetAndEverySystemTabItemDrawsInk)
{
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    for (const auto& name : UXGlyphNames()) {
        auto glyph = UXGlyphNamed(name);
        ASSERT_TRUE(glyph && glyph->bitmap()) << name;
        size_t inked = 0;
        const auto& pixels = glyph->bitmap()->pixels;
        // Starts at the alpha byte and counts the pixels that are more than half opaque. Colour is
        // ignored, since a glyph is tinted where it is shown.
        for (size_t i = 3; i < pixels.size(); i += 4) inked += pixels[i] > 128;
        EXPECT_GT(inked, 8u) << name;
    }
    EXPECT_EQ(UXGlyphNamed("NoSuchGlyph"), nullptr);
    // Items 0 to 11 exist; 12 is the first number past them and gives a tab without an image.
    for (int64_t item = 0; item <= 11; ++item) {
        auto tab = UXTabBarItem::initWithTabBarSystemItemTag(item, 7);
        EXPECT_TRUE(tab->image()) << item;
        EXPECT_FALSE(tab->internalTitle().empty()) << item;
    }
    EXPECT_EQ(UXTabBarItem::initWithTabBarSystemItemTag(12, 0)->image(), nullptr);
    EXPECT_EQ(UXTabBarItem::initWithTabBarSystemItemTag(4, 0)->internalTitle(), "Recents");
}

TEST_F(UXGraphicsTests, EveryAppsImageTableNamesGlyphsOfTheSet)
{
    // A name the set lacks would show the crossed placeholder where the app's tab or button belongs.
    size_t tables = 0;
    // Looks one level deep, at each direct subfolder of the source root, and passes over those
    // without an image table.
    for (const auto& entry : std::filesystem::directory_iterator(KQ_SOURCE_ROOT)) {
        const auto path = entry.path() / "resources" / "Images.plist";
        if (!std::filesystem::is_regular_file(path)) continue;
        ++tables;
        const auto table = KQBundle::dictionaryWithContentsOfFile(path.string());
        // An unreadable or empty table fails the test and is not taken for one without mistakes.
        ASSERT_TRUE(table && table->count() > 0) << path;
        // The key is the name the app asks for and the value is the glyph it stands for; the value
        // has to exist in the set.
        for (const auto& [image, glyph] : *table)
            EXPECT_TRUE(UXGlyphNamed(glyph.stringValue())) << path << ": " << image.stringValue() << " names " << glyph.stringValue();
    }
    // Guards against an empty pass: with a wrong source root the loop would find no table and
    // check nothing.
    EXPECT_GE(tables, 5u) << "the companion's, the compass's, fitness's, health's and phone's";
}
