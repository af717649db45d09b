#pragma once

// The companion settings kit's plain setup page: a title (titleString shown
// in titleLabel, bold, white, centred) and a content view below it that
// subclasses fill. The title's top and sizes are ours: its first baseline
// sits 58 points below the view's top, and the content view fills the view.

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
