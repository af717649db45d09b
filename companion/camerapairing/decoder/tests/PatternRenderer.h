#pragma once

// Test support: draws the pattern the reader models into a one-byte signal
// view. Each chip is 128 plus its reference level plus a data term whose sign
// is its soft symbol's sign times its polarity (negated, as the reader
// subtracts polarity-weighted chip values). The amplitudes are tuned here.

#include <cmath>
#include <cstdint>
#include <vector>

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

inline RenderedView RenderSignalView(const std::vector<int8_t>& signs, const RenderSettings& s) {
    Demodulator demodulator;
    demodulator.Build();
    const uint16_t* table = demodulator.Table();
    const uint32_t* tile = ReferenceTile();
    RenderedView view;
    view.columns = view.rows = s.size;
    view.centreX = view.centreY = s.size / 2;
    view.pixels.resize(size_t{s.size} * s.size);
    const double c = std::cos(s.angle);
    const double sn = std::sin(s.angle);
    for (uint32_t py = 0; py < s.size; ++py) {
        for (uint32_t px = 0; px < s.size; ++px) {
            const double dx = double(px) - view.centreX;
            const double dy = double(py) - view.centreY;
            const double u = (c * dx + sn * dy) / s.pixelsPerChip + s.offsetX / 8.0;
            const double v = (-sn * dx + c * dy) / s.pixelsPerChip + s.offsetY / 8.0;
            const uint32_t column = static_cast<uint32_t>(((int64_t(std::floor(u + 0.5)) % 128) + 128) % 128);
            const uint32_t row = static_cast<uint32_t>(((int64_t(std::floor(v + 0.5)) % 128) + 128) % 128);
            const uint16_t entry = table[row * 128 + column];
            const double data = -demodulator.Polarity(entry) * signs[demodulator.Symbol(entry)];
            const double level =
                128 + s.referenceGain * ReferenceLevel(ReferenceCode(tile, row, column)) + s.dataAmplitude * data;
            view.pixels[size_t{py} * s.size + px] =
                static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, level))));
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
