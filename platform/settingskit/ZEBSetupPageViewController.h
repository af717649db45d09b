#pragma once

// The companion settings kit's plain setup page: a title (titleString shown
// in titleLabel, bold, white, centred) and a content view below it that
// subclasses fill. The title's top and sizes are ours: its first baseline
// sits 58 points below the content view's top (plus the page's title inset), and the content view fills the view
// (or, in a scroll view adjusted for the bars, the room between them).

#include <memory>
#include <string>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

// The kit's regular setup font.
UXFontRef ZEBSetupFontWithSize(double pointSize);

class ZEBSetupPageViewController : public UXViewController {
    KQ_CLASS(ZEBSetupPageViewController, UXViewController)

public:
    static std::shared_ptr<ZEBSetupPageViewController> init();

    const std::string& titleString() const { return titleString_; }
    void setTitleString(std::string title);
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXView>& contentView() const { return contentView_; }

    void loadView() override;
    void viewDidLayoutSubviews() override;
    // YES for a page that puts the content view in a scroll view adjusted for the bars: the content view
    // then takes the room between the bars, where the scroll view shows it at rest.
    virtual bool contentViewIsInAdjustedScrollView() const { return false; }
    // How much further down a page's title stands than the plain title line (pages that want more room at the
    // top on the taller screens answer per screen class).
    virtual double verticalTitleInset() const { return 0; }

    static constexpr double kTitleBaseline = 58;
    static constexpr double kTitleFontSize = 28;
    static constexpr double kTitleMargin = 16;

protected:
    ZEBSetupPageViewController() = default;
    void _initSetupPage();

private:
    std::string titleString_;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXView> contentView_;
};
