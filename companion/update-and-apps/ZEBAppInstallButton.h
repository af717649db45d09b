#pragma once

// The outlined four-state button of the partner-edition app row: one label
// per mode, the visible one framed by the outline; taps only while it
// offers installing.

#include <cstdint>
#include <memory>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"

enum class ZEBAppInstallButtonMode : uint64_t { Install = 1, Installed = 2, Unavailable = 3, Installing = 4 };

class ZEBAppInstallButton : public UXButton {
    KQ_CLASS(ZEBAppInstallButton, UXButton)

public:
    static std::shared_ptr<ZEBAppInstallButton> initWithFrame(GRRect frame);
    ZEBAppInstallButtonMode mode() const { return mode_; }
    void setModeAnimated(ZEBAppInstallButtonMode mode, bool animated);
    void updateOutlineEnabledForMode(bool enabled, ZEBAppInstallButtonMode mode);
    void _updateButtonOutline();
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    void tintColorDidChange() { _updateButtonOutline(); }
    void _accessibilitySetInterfaceStyleIntent(int64_t) { _updateButtonOutline(); }

    const std::shared_ptr<UXView>& outline() const { return outline_; }
    const std::shared_ptr<UXLabel>& installedLabel() const { return installedLabel_; }
    const std::shared_ptr<UXLabel>& installLabel() const { return installLabel_; }
    const std::shared_ptr<UXLabel>& unavailableLabel() const { return unavailableLabel_; }
    const std::shared_ptr<UXLabel>& installingLabel() const { return installingLabel_; }
    // The label of a mode; nil outside 1 to 4.
    std::shared_ptr<UXLabel> labelForMode(ZEBAppInstallButtonMode mode) const;
    // The duration of the last mode change's animation.
    double lastAnimationDuration() const { return lastDuration_; }

protected:
    ZEBAppInstallButton() = default;

private:
    ZEBAppInstallButtonMode mode_ = ZEBAppInstallButtonMode::Install;
    std::shared_ptr<UXView> outline_;
    std::shared_ptr<UXLabel> installedLabel_, installLabel_, unavailableLabel_, installingLabel_;
    double lastDuration_ = 0;
};
