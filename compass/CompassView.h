/*
 * Declares the layers of a compass dial and the label that offers its text for copying.
 * CompassView owns the background, the labels, the triangle and the bearing sector and exposes
 * them through read-only accessors. Each of these dial classes overrides setCompassHeading and
 * layoutSubviews, so a heading change and a size change are two separate entry points into a
 * layer. Lengths scale with the dial's width: 100 on a 375-point dial is 375 × 100 / 320 = 117.19,
 * which rounds to 117. The sector and the labels each keep their own bearing field, so a new
 * bearing has to be given to both.
 */
#pragma once

// The compass dial: the face, the red bearing sector, the cardinal letters
// with the bearing number, and the north marker, turning with the heading.
// Sizes are given for a 320-point dial: a length L is round(width × L / 320).
// Also the page's copyable coordinates label.

#include <map>
#include <memory>
#include <string>

#include "platform/kits/compassdial/KQCompassDial.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"

// No bearing, in every bearing field.
inline constexpr double kCompassNoBearing = KQCompassDialBackgroundView::kNoBearing;

// round(width × length / 320), halves away from zero.
double CompassScaledLength(double width, double length);

// The red sector. Its start and end angles can be read from outside but have no setter, so they
// change only from within the class.
class CompassBearingView : public KQCompassRotatingView {
    KQ_CLASS(CompassBearingView, KQCompassRotatingView)

public:
    static std::shared_ptr<CompassBearingView> initWithFrame(GRRect frame);
    double bearing() const { return bearing_; }
    void setBearing(double degrees);
    void setCompassHeading(double degrees) override;
    double innerRadius() const { return innerRadius_; }
    // Just stores the value, as setOuterRadius does; neither call rebuilds the shape, so a caller
    // that changes a radius still has to get the layer updated.
    void setInnerRadius(double radius) { innerRadius_ = radius; }
    double outerRadius() const { return outerRadius_; }
    void setOuterRadius(double radius) { outerRadius_ = radius; }
    double startAngle() const { return startAngle_; }
    double endAngle() const { return endAngle_; }
    const std::shared_ptr<UXShapeLayer>& bearingDeviationLayer() const { return bearingDeviationLayer_; }
    void updateLayer();
    void layoutSubviews() override;

protected:
    CompassBearingView() = default;

private:
    std::shared_ptr<UXShapeLayer> bearingDeviationLayer_;
    // Starts as the shared "no bearing" value, so a new view reports no bearing rather than 0,
    // which is a real direction.
    double bearing_ = kCompassNoBearing;
    double radius_ = 0;
    double innerRadius_ = 0, outerRadius_ = 0;
    double startAngle_ = 0, endAngle_ = 0;
};

class CompassTriangleView : public KQCompassRotatingView {
    KQ_CLASS(CompassTriangleView, KQCompassRotatingView)

public:
    static std::shared_ptr<CompassTriangleView> initWithFrame(GRRect frame);
    // The "northMarker" image's view, made on first use.
    const std::shared_ptr<UXImageView>& triangleView();
    double triangleRadius() const { return triangleRadius_; }
    // Defined out of line, unlike the plain storing setters of the sector's radii.
    void setTriangleRadius(double radius);
    void setCompassHeading(double degrees) override;
    void layoutSubviews() override;

protected:
    CompassTriangleView() = default;

private:
    std::shared_ptr<UXImageView> triangleView_;
    double triangleRadius_ = 0;
};

class CompassLabelsView : public KQCompassRotatingView {
    KQ_CLASS(CompassLabelsView, KQCompassRotatingView)

public:
    static std::shared_ptr<CompassLabelsView> initWithFrame(GRRect frame);
    double degreesRadius() const { return degreesRadius_; }
    void setDegreesRadius(double radius);
    double directionLabelRadius() const { return directionLabelRadius_; }
    void setDirectionLabelRadius(double radius);
    double bearingLabelRadius() const { return bearingLabelRadius_; }
    // Stores the radius and nothing more; the setters of the other two radii are defined out of
    // line.
    void setBearingLabelRadius(double radius) { bearingLabelRadius_ = radius; }
    double bearing() const { return bearing_; }
    // The plain setter is the unanimated case of setBearingAnimated, so both routes share one
    // path.
    void setBearing(double degrees) { setBearingAnimated(degrees, false); }
    void setBearingAnimated(double degrees, bool animated);
    void updateLabelsAnimated(bool animated);
    // Keyed by the localised letter of "N", "S", "E", "W".
    const std::map<std::string, std::shared_ptr<UXLabel>>& directionLabels();
    const std::shared_ptr<UXLabel>& bearingLabel();
    void setCompassHeading(double degrees) override;
    void layoutSubviews() override;

protected:
    CompassLabelsView() = default;

private:
    // Keyed by translated letters, so the keys depend on the language, and two directions with the
    // same letter would share one entry. Look a label up by its localised letter, not by a literal
    // "N".
    std::map<std::string, std::shared_ptr<UXLabel>> directionLabels_;
    // The map iterates in key order, which for the English letters is E, N, S, W; another sequence
    // of the letters has to be kept apart from it.
    std::vector<std::string> letterOrder_;
    std::shared_ptr<UXLabel> bearingLabel_;
    double directionLabelRadius_ = 0, bearingLabelRadius_ = 0, degreesRadius_ = 0;
    double bearing_ = kCompassNoBearing;
};

class CompassView : public KQCompassRotatingView {
    KQ_CLASS(CompassView, KQCompassRotatingView)

public:
    static std::shared_ptr<CompassView> initWithFrame(GRRect frame);
    const std::shared_ptr<KQCompassDialBackgroundView>& backgroundView() const { return compassBackground_; }
    const std::shared_ptr<CompassLabelsView>& labelsView() const { return compassLabelsView_; }
    // Returns the marker's rotating layer. The image view itself is one step further, at
    // triangleView()->triangleView().
    const std::shared_ptr<CompassTriangleView>& triangleView() const { return compassTriangleView_; }
    const std::shared_ptr<CompassBearingView>& bearingView() const { return compassBearingView_; }
    bool hasBearing() const { return hasBearing_; }
    void tappedCompass();
    void setCrosshairOffset(GRSize offset);
    void updateDisplayIfNeeded();
    void setCompassHeading(double degrees) override;
    void layoutSubviews() override;

protected:
    CompassView() = default;

private:
    std::shared_ptr<KQCompassDialBackgroundView> compassBackground_;
    std::shared_ptr<CompassLabelsView> compassLabelsView_;
    std::shared_ptr<CompassTriangleView> compassTriangleView_;
    std::shared_ptr<CompassBearingView> compassBearingView_;
    std::shared_ptr<UXTapGestureRecognizer> tapRecognizer_;
    // False until a bearing is set; it can be read through hasBearing but not written from
    // outside.
    bool hasBearing_ = false;
    bool needsDisplay_ = false;
};

// The coordinates line: a long press offers Copy.
class CompassCopyableLabel : public UXLabel {
    KQ_CLASS(CompassCopyableLabel, UXLabel)

public:
    static std::shared_ptr<CompassCopyableLabel> initWithFrame(GRRect frame);
    // A plain label refuses first responder status, and the edit menu sends its actions through
    // the responder chain, so the label has to accept it.
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) const override;
    bool performActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) override;
    void _openMenu(UXGestureRecognizer& recognizer);

protected:
    CompassCopyableLabel() = default;

private:
    std::shared_ptr<UXLongPressGestureRecognizer> pressRecognizer_;
};
