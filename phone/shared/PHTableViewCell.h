#pragma once

// The phone app's list cells: a title and a subtitle over a root view that
// subclasses supply, an optional foreground tint over the whole cell, and
// the baseline constants of the one- and two-line forms. Main thread only.

#include <memory>
#include <string>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/LYContainerViews.h"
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
    ~PHTableViewCell() override;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXView>& rootView() const { return rootView_; }

    // Made on first use, in front of the content.
    const std::shared_ptr<UXView>& foregroundView();
    void setForegroundView(std::shared_ptr<UXView> view);
    // None or the clear colour removes the foreground view.
    UXColorRef foregroundColor() const;
    void setForegroundColor(const UXColorRef& color);

    // Baseline constants: 0 here; the one- and two-line forms scale theirs by a text style.
    virtual double titleLabelFirstBaselineLayoutConstraintConstant() const { return 0; }
    virtual double titleLabelLastBaselineLayoutConstraintConstant() const { return 0; }
    virtual double titleLabelTrailingLayoutConstraintConstant() const { return 0; }
    virtual double subtitleLabelFirstBaselineLayoutConstraintConstant() const { return 0; }
    virtual double subtitleLabelLastBaselineLayoutConstraintConstant() const { return 0; }
    virtual double subtitleLabelLeadingLayoutConstraintConstant() const { return 0; }
    virtual double subtitleLabelTrailingLayoutConstraintConstant() const { return 0; }
    // The class's answers for a text-size category: no leading, no separator inset.
    virtual double titleLabelLeadingAnchorLayoutConstraintConstantForCategory(const std::string& category) const;
    virtual UXEdgeInsets separatorInsetForCategory(const std::string& category) const;
    // The leading constant for the application's current text size.
    double titleLabelLeadingLayoutConstraintConstant() const;
    // Where the labels sit inside the root view, from the baseline constants
    // less the labels' own baseline offsets.
    virtual UXDirectionalEdgeInsets rootViewLayoutMargins() const;
    virtual void updateFontsAndLayoutMetrics();
    // A text-size change refits the fonts and the separator.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    virtual void tintColorDidChange() {}
    void layoutSubviews() override;
    // The root view's fit within the content width, plus the separator.
    GRSize sizeThatFits(GRSize size) const override;
    static constexpr double kSeparatorHeight = 0.5;

protected:
    PHTableViewCell() = default;
    void _initPHTableViewCell(UXTableViewCellStyle style, std::string reuseIdentifier);
    // A baseline length scaled by a text style's font; unscaled for a font without one.
    static double scaledConstant(double value, const UXFontRef& font);
    // This class makes the labels and no root view.
    virtual std::shared_ptr<UXView> loadRootViewAndContentViews();

private:
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
    std::shared_ptr<UXView> rootView_, foregroundView_;
    KQObserverToken tintObserver_;
};

class PHSingleLineTableViewCell : public PHTableViewCell {
    KQ_CLASS(PHSingleLineTableViewCell, PHTableViewCell)

public:
    static std::shared_ptr<PHSingleLineTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                  std::string reuseIdentifier);
    double titleLabelFirstBaselineLayoutConstraintConstant() const override;
    double titleLabelLastBaselineLayoutConstraintConstant() const override;
    // The bottom margin comes from the title, the only line.
    UXDirectionalEdgeInsets rootViewLayoutMargins() const override;
    void updateFontsAndLayoutMetrics() override;

protected:
    PHSingleLineTableViewCell() = default;
};

class PHDoubleLineTableViewCell : public PHTableViewCell {
    KQ_CLASS(PHDoubleLineTableViewCell, PHTableViewCell)

public:
    static std::shared_ptr<PHDoubleLineTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                  std::string reuseIdentifier);
    double titleLabelFirstBaselineLayoutConstraintConstant() const override;
    double subtitleLabelFirstBaselineLayoutConstraintConstant() const override;
    double subtitleLabelLastBaselineLayoutConstraintConstant() const override;
    void updateFontsAndLayoutMetrics() override;
    // The subtitle takes the higher-contrast grey.
    void tintColorDidChange() override;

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
    // A top-to-bottom gradient over the bounds, in the grey colour space.
    void drawRect(GRRect rect) override;

protected:
    PHStatusBarGradientView() = default;
};
