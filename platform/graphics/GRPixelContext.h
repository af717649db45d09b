#pragma once

// A small pixel context over a cairo image surface: 32-bit pixels with
// premultiplied alpha, alpha first in a little-endian word (bytes B, G, R, A
// in memory), 4 bytes a pixel. It fills the whole surface with a colour
// under one of the blend modes of the PDF imaging model and reads the stored
// bytes back. For colour work on a handful of pixels, not for drawing.

#include <cstdint>
#include <memory>

enum class GRBlendMode : int { Normal = 0, Overlay = 1, ColorDodge = 2, ColorBurn = 3, SoftLight = 4 };

// The stored, premultiplied bytes of one pixel.
struct GRPixel {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const GRPixel&, const GRPixel&) = default;
};

class GRPixelContext {
public:
    // Starts fully transparent. None when the surface cannot be made (size below 1).
    static std::unique_ptr<GRPixelContext> create(int width, int height);
    ~GRPixelContext();
    GRPixelContext(const GRPixelContext&) = delete;
    GRPixelContext& operator=(const GRPixelContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const;
    // Components in 0…1 (straight, not premultiplied), composited onto what is there.
    void fill(double red, double green, double blue, double alpha, GRBlendMode mode);
    GRPixel pixelAt(int x, int y) const;

private:
    GRPixelContext() = default;
    struct Surface;
    std::unique_ptr<Surface> surface_;
    int width_ = 0, height_ = 0;
};
