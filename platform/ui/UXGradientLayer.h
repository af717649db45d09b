#pragma once

// A layer filled with a linear gradient between its colours, as data: the
// colours in order and the start and end points in the unit square (top
// middle to bottom middle unless set).

#include <memory>
#include <vector>

#include "platform/ui/UXLayer.h"

class UXGradientLayer : public UXLayer {
    KQ_CLASS(UXGradientLayer, UXLayer)

public:
    static std::shared_ptr<UXGradientLayer> layer() { return std::shared_ptr<UXGradientLayer>(new UXGradientLayer()); }
    const std::vector<UXColorRef>& colors() const { return colors_; }
    void setColors(std::vector<UXColorRef> colors) { colors_ = std::move(colors); }
    // Where each colour sits along the line, 0 to 1; none: spread evenly.
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations) { locations_ = std::move(locations); }
    GRPoint startPoint() const { return startPoint_; }
    void setStartPoint(GRPoint point) { startPoint_ = point; }
    GRPoint endPoint() const { return endPoint_; }
    void setEndPoint(GRPoint point) { endPoint_ = point; }

protected:
    UXGradientLayer() = default;

private:
    std::vector<UXColorRef> colors_;
    std::vector<double> locations_;
    GRPoint startPoint_{0.5, 0};
    GRPoint endPoint_{0.5, 1};
};
