/*
 * Scales height in proportion to width: a 200 by 100 image shown 50 wide gives 25.
 */
#include "platform/kits/healthinterface/UXImage+XJScaling.h"

double xj_scaledImageViewHeightWithScaledWidth(const UXImageRef& image, double width) {
    if (!image || image->size().width <= 0) return 0;
    return width * image->size().height / image->size().width;
}
