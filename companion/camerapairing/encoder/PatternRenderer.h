#pragma once

// Draws the pattern the reader models into a one-byte signal
// view. Each chip is 128 plus its reference level plus a data term whose sign
// is its soft symbol's sign times its polarity (negated, as the reader
// subtracts polarity-weighted chip values). The amplitudes are tuned here.

#include <cmath>
#include <cstdint>
#include <vector>

#include "companion/camerapairing/decoder/BlockConfig.h"
#include "companion/camerapairing/decoder/BlockRecord.h"
#include "companion/camerapairing/decoder/Demodulator.h"

struct RenderedView {
    std::vector<uint8_t> pixels;
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint32_t centreX = 0;
    uint32_t centreY = 0;
    BlockRecord record;  // the pose and offsets the view was drawn with
};

struct RenderSettings {
    double pixelsPerChip = 1.25;
    double angle = 0;     // radians
    int32_t offsetX = 0;  // 1/8 chip
    int32_t offsetY = 0;
    uint32_t size = 480;
    double referenceGain = 1.5;  // grey levels per reference unit (levels -16..16)
    double dataAmplitude = 16;
};

// The signal level at (dx, dy) view pixels from the pattern centre.
class PatternModel {
public:
    PatternModel(const std::vector<int8_t>& signs, const RenderSettings& s)
        : signs_(signs), s_(s), c_(std::cos(s.angle)), sn_(std::sin(s.angle)) {
        demodulator_.Build();
    }
    double Level(double dx, double dy) const {
        const double u = (c_ * dx + sn_ * dy) / s_.pixelsPerChip + s_.offsetX / 8.0;
        const double v = (-sn_ * dx + c_ * dy) / s_.pixelsPerChip + s_.offsetY / 8.0;
        const uint32_t column = static_cast<uint32_t>(((int64_t(std::floor(u + 0.5)) % 128) + 128) % 128);
        const uint32_t row = static_cast<uint32_t>(((int64_t(std::floor(v + 0.5)) % 128) + 128) % 128);
        const uint16_t entry = demodulator_.Table()[row * 128 + column];
        const double data = -demodulator_.Polarity(entry) * signs_[demodulator_.Symbol(entry)];
        return 128 + s_.referenceGain * ReferenceLevel(ReferenceCode(ReferenceTile(), row, column)) +
               s_.dataAmplitude * data;
    }

private:
    const std::vector<int8_t>& signs_;
    RenderSettings s_;
    double c_;
    double sn_;
    Demodulator demodulator_;
};

inline uint8_t LevelByte(double level) {
    return static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, level))));
}

inline RenderedView RenderSignalView(const std::vector<int8_t>& signs, const RenderSettings& s) {
    const PatternModel model(signs, s);
    RenderedView view;
    view.columns = view.rows = s.size;
    view.centreX = view.centreY = s.size / 2;
    view.pixels.resize(size_t{s.size} * s.size);
    const double c = std::cos(s.angle);
    const double sn = std::sin(s.angle);
    for (uint32_t py = 0; py < s.size; ++py) {
        for (uint32_t px = 0; px < s.size; ++px) {
            view.pixels[size_t{py} * s.size + px] =
                LevelByte(model.Level(double(px) - view.centreX, double(py) - view.centreY));
        }
    }
    const double a = s.pixelsPerChip * 1048576.0;
    view.record.pose[0] = static_cast<int32_t>(std::lround(a * c));
    view.record.pose[1] = static_cast<int32_t>(std::lround(-a * sn));
    view.record.pose[2] = static_cast<int32_t>(std::lround(a * sn));
    view.record.pose[3] = static_cast<int32_t>(std::lround(a * c));
    view.record.offsetX = s.offsetX;
    view.record.offsetY = s.offsetY;
    view.record.offsetShift = 3;
    view.record.state = BlockState::kLocated;
    return view;
}

// A CbCr plane of `width` x `height` pairs in which block `block` of `config`
// (scale 1) shows the pattern of `settings` around its view's centre: through
// the block's view homography for a predistorted block (its quarter turn
// included), straight for a plain one. Each pair is Cb = Cr, the inverse of
// the chroma-to-signal projection.
inline std::vector<uint8_t> RenderChromaFrame(const std::vector<int8_t>& signs, const RenderSettings& settings,
                                              const UVPredistortBlockConfig& config, uint32_t block, uint32_t width,
                                              uint32_t height) {
    const PatternModel model(signs, settings);
    const BlockHomography& h = config.ViewHomography(block);
    const bool plain = config.ParameterCount() <= block || (h.h[6] == 0 && h.h[7] == 0 && h.h[1] == 0 && h.h[3] == 0);
    const bool columnPath = h.h[6] != 0;
    // The view's homography (output -> plane), inverted.
    double m[3][3] = {{h.h[0] / 1048576.0, h.h[1] / 1048576.0, h.h[2] / 1048576.0},
                      {h.h[3] / 1048576.0, h.h[4] / 1048576.0, h.h[5] / 1048576.0},
                      {h.h[6] / 1048576.0, h.h[7] / 1048576.0, 1.0}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    double inv[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            inv[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    }
    const double ratio = 32768.0 / (PatternFormat::kSignalCoefficientU + PatternFormat::kSignalCoefficientV);
    std::vector<uint8_t> frame(size_t{width} * height * 2);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            double dx = double(x) - width / 2;
            double dy = double(y) - height / 2;
            if (!plain) {
                const double w = inv[2][0] * x + inv[2][1] * y + inv[2][2];
                const double u = (inv[0][0] * x + inv[0][1] * y + inv[0][2]) / w;
                const double v = (inv[1][0] * x + inv[1][1] * y + inv[1][2]) / w;
                const double n = PatternFormat::kViewSize;
                // The column path writes output column u to buffer row n - 1 - u.
                dx = (columnPath ? v : u) - n / 2;
                dy = (columnPath ? n - 1 - u : v) - n / 2;
            }
            const uint8_t c = LevelByte((model.Level(dx, dy) - PatternFormat::kSignalOffset) * ratio);
            frame[(size_t{y} * width + x) * 2] = c;
            frame[(size_t{y} * width + x) * 2 + 1] = c;
        }
    }
    return frame;
}
