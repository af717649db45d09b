#pragma once

// A scripted face snapshot service for the snapshot provider: every request
// is answered at once, later on the virtual clock through the provider's
// delegate, with nothing, or never; the client class can be made absent.
// Cleared by the test reset.

#include <memory>

#include "platform/fs/KQBitmapStore.h"

struct QELTestFaceSnapshots {
    static void answerAtOnce(const KQBitmap& image);
    static void answerAfter(const KQBitmap& image, double seconds);
    // The service has no image: nil through the delegate.
    static void answerNoImage();
    static void answerNever();
    static void makeClientAbsent();
    // Requests the providers made since the last reset.
    static int requests();
    // A small opaque picture.
    static KQBitmap sampleImage(uint32_t width = 4, uint32_t height = 3);
};
