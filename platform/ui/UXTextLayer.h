#pragma once

// A layer that shows one string in a font and colour (data only: nothing is
// drawn until a picture is made), with its alignment and contents scale.

#include <memory>
#include <string>

#include "platform/ui/UXLayer.h"

class UXTextLayer : public UXLayer {
    KQ_CLASS(UXTextLayer, UXLayer)

public:
    static std::shared_ptr<UXTextLayer> layer();

    const std::string& string() const { return string_; }
    void setString(std::string text) { string_ = std::move(text); }
    const std::string& font() const { return fontName_; }
    void setFont(std::string fontName) { fontName_ = std::move(fontName); }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    const UXColorRef& foregroundColor() const { return foregroundColor_; }
    void setForegroundColor(UXColorRef color) { foregroundColor_ = std::move(color); }
    // "natural", "left", "right", "center" or "justified".
    const std::string& alignmentMode() const { return alignmentMode_; }
    void setAlignmentMode(std::string mode) { alignmentMode_ = std::move(mode); }
    double contentsScale() const { return contentsScale_; }
    void setContentsScale(double scale) { contentsScale_ = scale; }

protected:
    UXTextLayer() = default;

private:
    std::string string_, fontName_ = "Helvetica";
    double fontSize_ = 36;
    UXColorRef foregroundColor_;
    std::string alignmentMode_ = "natural";
    double contentsScale_ = 1;
};
