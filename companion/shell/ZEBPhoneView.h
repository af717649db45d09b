#pragma once

// A picture of the user's phone in its family and finish, with a replaceable
// picture on its screen. Pictures are the app's "DeviceAssets/" resources.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class ZEBPhoneView : public UXView {
    KQ_CLASS(ZEBPhoneView, UXView)

public:
    // 1: the phone-unlock illustration; any other value: the plain one.
    static std::shared_ptr<ZEBPhoneView> initWithStyle(int64_t style);
    int64_t style() const { return style_; }
    const std::shared_ptr<UXImageView>& deviceImageView() const { return deviceImageView_; }
    const std::shared_ptr<UXImageView>& screenImageView() const { return screenImageView_; }
    const std::string& screenImageName() const { return screenImageName_; }
    // Empty clears the screen picture without asking for layout.
    void setScreenImageName(const std::string& name);
    const std::shared_ptr<UXLabel>& internalErrorLabel() const { return internalErrorLabel_; }
    void setInternalErrorLabel(std::shared_ptr<UXLabel> label) { internalErrorLabel_ = std::move(label); }
    // The name of the phone picture it looked for last.
    const std::string& deviceImageName() const { return deviceImageName_; }
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

    // The picture name of (style, family, colour): "DeviceAssets/<prefix>-<family>-<colour>".
    static std::string imageNameForStyleFamilyColor(int64_t style, const std::string& family, const std::string& color);
    // The family of a product type; none (logged) for an unknown one.
    static std::optional<std::string> familyForProductType(const std::string& productType);
    // Test face: the product type is read once per process.
    static void _forgetProductTypeForTesting();

protected:
    ZEBPhoneView() = default;

private:
    int64_t style_ = 0;
    std::shared_ptr<UXImageView> deviceImageView_;
    std::shared_ptr<UXImageView> screenImageView_;
    std::string screenImageName_;
    std::string deviceImageName_;
    std::shared_ptr<UXLabel> internalErrorLabel_;
};

// An image resource of the app by a name that may hold a folder ("DeviceAssets/x"), found as every view's
// image is (UXImage::imageNamedInBundleScale: a placeholder when it is missing); none for an empty name.
UXImageRef ZEBAppImageNamed(const std::string& name);
