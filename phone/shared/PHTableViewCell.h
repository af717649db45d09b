#pragma once

// The phone app's list cells: a title and a subtitle over a root view that
// subclasses supply, an optional foreground tint over the whole cell, and
// the baseline constants of the one- and two-line forms. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class PHTableViewCell : public UXTableViewCell {
    KQ_CLASS(PHTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<PHTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                        std::string reuseIdentifier);
    // "<class name>ReuseIdentifier".
    static std::string reuseIdentifierForClassName(const std::string& className) { return className + "ReuseIdentifier"; }
    std::string classReuseIdentifier() const { return reuseIdentifierForClassName(className()); }

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXView>& rootView() const { return rootView_; }

    // Made on first use, in front of the content.
    const std::shared_ptr<UXView>& foregroundView();
    void setForegroundView(std::shared_ptr<UXView> view);
    // None or the clear colour removes the foreground view.
    UXColorRef foregroundColor() const;
    void setForegroundColor(const UXColorRef& color);

    virtual double titleLabelFirstBaselineLayoutConstraintConstant() const { return 0; }
    virtual double titleLabelLastBaselineLayoutConstraintConstant() const { return 0; }
    virtual double subtitleLabelFirstBaselineLayoutConstraintConstant() const { return 0; }
    virtual double subtitleLabelLastBaselineLayoutConstraintConstant() const { return 0; }
    virtual void updateFontsAndLayoutMetrics();
    void layoutSubviews() override;

protected:
    PHTableViewCell() = default;
    void _initPHTableViewCell(UXTableViewCellStyle style, std::string reuseIdentifier);
    // This class makes the labels and no root view.
    virtual std::shared_ptr<UXView> loadRootViewAndContentViews();

private:
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
    std::shared_ptr<UXView> rootView_, foregroundView_;
};

class PHSingleLineTableViewCell : public PHTableViewCell {
    KQ_CLASS(PHSingleLineTableViewCell, PHTableViewCell)

public:
    static std::shared_ptr<PHSingleLineTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                  std::string reuseIdentifier);
    double titleLabelFirstBaselineLayoutConstraintConstant() const override { return 36; }
    double titleLabelLastBaselineLayoutConstraintConstant() const override { return 24; }
    void updateFontsAndLayoutMetrics() override;

protected:
    PHSingleLineTableViewCell() = default;
};

class PHDoubleLineTableViewCell : public PHTableViewCell {
    KQ_CLASS(PHDoubleLineTableViewCell, PHTableViewCell)

public:
    static std::shared_ptr<PHDoubleLineTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                  std::string reuseIdentifier);
    double titleLabelFirstBaselineLayoutConstraintConstant() const override { return 27; }
    double subtitleLabelFirstBaselineLayoutConstraintConstant() const override { return 20; }
    double subtitleLabelLastBaselineLayoutConstraintConstant() const override { return 13; }
    void updateFontsAndLayoutMetrics() override;

protected:
    PHDoubleLineTableViewCell() = default;
};

// The shade over the top of the local video preview: black at 0.4 alpha fading to clear.
class PHStatusBarGradientView : public UXView {
    KQ_CLASS(PHStatusBarGradientView, UXView)

public:
    static std::shared_ptr<PHStatusBarGradientView> initWithFrame(GRRect frame);
    static constexpr double kTopAlpha = 0.4;
    static constexpr double kBottomAlpha = 0;

protected:
    PHStatusBarGradientView() = default;
};
