/*
 * Checks pixel buffers from creation to use: plane layout, locking, error statuses, transfers
 * between buffers, and drawing images into BGRA. Expected values are worked out by hand from small
 * sizes, so a wrong pitch, channel order or scale shows up as one wrong byte. Failures that are
 * hard to provoke are injected by counters that make a given number of coming calls fail.
 */
#include <gtest/gtest.h>

#include "platform/graphics/GRDraw.h"
#include "platform/graphics/GRPixelBuffer.h"
#include "platform/graphics/GRPixelBufferTesting.h"

namespace {

TEST(GRPixelBuffer, BiPlanarPlanesAndExtendedPixels) {
    GRPixelBufferAttributes attributes;
    // 1488 + 432 = 1920 and 832 + 248 = 1080, so the chroma plane, at half height, has 540
    // allocated rows though only 416 are visible.
    attributes.extendedPixelsRight = 432;
    attributes.extendedPixelsBottom = 248;
    auto buffer = GRPixelBuffer::create(1488, 832, GRPixelFormat420YpCbCr8BiPlanarFullRange, attributes);
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->isPlanar());
    EXPECT_EQ(buffer->planeCount(), 2u);
    EXPECT_EQ(buffer->widthOfPlane(1), 744u);
    EXPECT_EQ(buffer->heightOfPlane(1), 416u);
    // The rows span the extended pixels, so the pitch is that of a 1920-wide frame.
    EXPECT_EQ(buffer->bytesPerRowOfPlane(0), 1920u);
    EXPECT_EQ(buffer->bytesPerRowOfPlane(1), 1920u);
    EXPECT_EQ(buffer->allocatedRowsOfPlane(1), 540u);
    EXPECT_EQ(buffer->baseAddressOfPlane(1), nullptr);  // not locked
    ASSERT_EQ(buffer->lockBaseAddress(true), GRPixelBufferSuccess);
    const uint8_t* chroma = buffer->baseAddressOfPlane(1);
    ASSERT_NE(chroma, nullptr);
    // Extended chroma is neutral from creation.
    EXPECT_EQ(chroma[539 * 1920 + 1919], 128);
    EXPECT_EQ(buffer->unlockBaseAddress(true), GRPixelBufferSuccess);
    // The one lock was already released, so a second unlock must report it rather than succeed.
    EXPECT_EQ(buffer->unlockBaseAddress(true), GRPixelBufferNotLocked);
}

TEST(GRPixelBuffer, BadSizesFormatsAndInjectedFailures) {
    int32_t status = 0;
    EXPECT_FALSE(GRPixelBuffer::create(0, 4, GRPixelFormat32BGRA, {}, &status));
    EXPECT_EQ(status, GRPixelBufferInvalidArgument);
    EXPECT_FALSE(GRPixelBuffer::create(4, 4, 0x79757679, {}, &status));
    EXPECT_EQ(status, GRPixelBufferUnsupportedFormat);
    // The count covers one creation: the next create fails with valid arguments, and the padded
    // one further down succeeds again.
    GRPixelBufferFailNextCreations(1);
    EXPECT_FALSE(GRPixelBuffer::create(4, 4, GRPixelFormat32BGRA, {}, &status));
    EXPECT_EQ(status, GRPixelBufferAllocationFailed);
    GRPixelBufferAttributes padded;
    padded.bytesPerRowAlignment = 64;
    auto bgra = GRPixelBuffer::create(5, 2, GRPixelFormat32BGRA, padded, &status);
    ASSERT_TRUE(bgra);
    // Five BGRA pixels take 20 bytes, which the alignment rounds up to 64.
    EXPECT_EQ(bgra->bytesPerRow(), 64u);
    EXPECT_FALSE(bgra->isPlanar());
}

TEST(GRPixelBuffer, TransferScalesEachPlane) {
    auto source = GRPixelBuffer::create(8, 4, GRPixelFormat420YpCbCr8BiPlanarFullRange);
    auto target = GRPixelBuffer::create(4, 2, GRPixelFormat420YpCbCr8BiPlanarFullRange);
    // The flat index relies on a pitch of 8 bytes. The left half is 100 and the right half 200, so
    // each target pixel covers source pixels of a single value and the result is exact.
    for (size_t i = 0; i < 8 * 4; ++i) source->_planeData(0)[i] = uint8_t(i % 8 < 4 ? 100 : 200);
    // Chroma is stored as interleaved pairs, 8 bytes by 2 rows here; two different values reveal a
    // scaler that mixes the pair.
    for (size_t i = 0; i < 8 * 2; i += 2) source->_planeData(1)[i] = 40, source->_planeData(1)[i + 1] = 220;
    auto session = GRPixelTransferSession::create();
    ASSERT_EQ(session->transferImage(*source, *target), GRPixelBufferSuccess);
    EXPECT_EQ(target->_planeData(0)[0], 100);
    EXPECT_EQ(target->_planeData(0)[3], 200);
    EXPECT_EQ(target->_planeData(1)[0], 40);
    EXPECT_EQ(target->_planeData(1)[1], 220);
    auto bgra = GRPixelBuffer::create(4, 2, GRPixelFormat32BGRA);
    // A transfer between different pixel formats is refused, not converted.
    EXPECT_NE(session->transferImage(*source, *bgra), GRPixelBufferSuccess);
    GRPixelTransferFailNextTransfers(1);
    EXPECT_NE(session->transferImage(*source, *target), GRPixelBufferSuccess);
}

TEST(GRDraw, DrawsScaledAndRoundTripsThroughBGRA) {
    KQData rgb(2 * 1 * 3);
    rgb = {255, 0, 0, 0, 0, 255};
    auto image = GRImage::createWithRGBPixels(2, 1, rgb);
    // Offset half the canvas to the left: the right (blue) half fills it.
    auto drawn = GRImageCreateByDrawing(*image, 4, 4, -4, 0, 8, 4);
    ASSERT_TRUE(drawn);
    // Row 1, column 2 of a canvas 4 wide, three bytes a pixel; offset 2 is blue and offset 0 is
    // red.
    EXPECT_EQ(drawn->pixels()[(1 * 4 + 2) * 3 + 2], 255);
    EXPECT_EQ(drawn->pixels()[(1 * 4 + 2) * 3 + 0], 0);
    auto buffer = GRPixelBuffer::create(2, 1, GRPixelFormat32BGRA);
    ASSERT_TRUE(GRImageDrawIntoBGRABuffer(*image, *buffer));
    EXPECT_EQ(buffer->_planeData(0)[0], 0);    // B
    EXPECT_EQ(buffer->_planeData(0)[2], 255);  // R
    EXPECT_EQ(buffer->_planeData(0)[3], 255);  // opaque
    EXPECT_EQ(GRImageCreateFromBGRABuffer(*buffer)->pixels(), image->pixels());
    // The buffer must match the image's size, since drawing into it does not scale: 3 × 1 is
    // refused for a 2 × 1 image.
    EXPECT_FALSE(GRImageDrawIntoBGRABuffer(*image, *GRPixelBuffer::create(3, 1, GRPixelFormat32BGRA)));
}

}  // namespace
