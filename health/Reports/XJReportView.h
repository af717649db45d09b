#pragma once

// The report engine's views. An XJReportView draws itself as drawing
// records (never as a bitmap), so views drawn into the PDF stay vector
// commands. A content view takes a fixed width and height when asked; labels
// and image views are the toolkit's, under the engine's names.

#include <memory>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

class UXGraphicsContext;

class XJReportView : public UXView {
    KQ_CLASS(XJReportView, UXView)

public:
    static std::shared_ptr<XJReportView> init();
    // The layer's drawing: the view's own rectangle drawing over its bounds, into `context` made current.
    void drawLayerInContext(UXGraphicsContext& context);

protected:
    XJReportView() = default;
};

class XJReportContentView : public XJReportView {
    KQ_CLASS(XJReportContentView, XJReportView)

public:
    static std::shared_ptr<XJReportContentView> init();
    // Sets the fixed size's constant and activates it; the frame takes it at once.
    void setWidth(double width);
    void setHeight(double height);
    // Lays the view out now.
    void fitContents();
    const UXLayoutConstraintRef& widthConstraint() const { return widthConstraint_; }
    const UXLayoutConstraintRef& heightConstraint() const { return heightConstraint_; }

protected:
    XJReportContentView() = default;
    void _initContentView();

private:
    UXLayoutConstraintRef widthConstraint_;
    UXLayoutConstraintRef heightConstraint_;
};

// A hairline at the bottom of its band, from 50 points in from its leading
// edge to 30 points beyond its trailing edge.
class _XJReportSeparatorView : public XJReportView {
    KQ_CLASS(_XJReportSeparatorView, XJReportView)

public:
    static std::shared_ptr<_XJReportSeparatorView> init();
    const std::shared_ptr<UXView>& lineView() const { return line_; }

protected:
    _XJReportSeparatorView() = default;

private:
    std::shared_ptr<UXView> line_;
};

class XJReportLabel : public UXLabel {
    KQ_CLASS(XJReportLabel, UXLabel)

public:
    static std::shared_ptr<XJReportLabel> initWithFrame(GRRect frame);

protected:
    XJReportLabel() = default;
};

class XJReportImageView : public UXImageView {
    KQ_CLASS(XJReportImageView, UXImageView)

public:
    static std::shared_ptr<XJReportImageView> initWithImage(UXImageRef image);

protected:
    XJReportImageView() = default;
};
