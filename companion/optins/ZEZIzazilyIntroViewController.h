/*
 * Declares the introduction page with the data source and feature view it owns. The data source
 * turns two detection flags into rows, the view draws and localizes them, and the page positions
 * the view under its title. The page has to keep the data source alive for as long as the view
 * uses it.
 */
#pragma once

// The heart-rate notification introduction: two feature rows (low and high
// heart rate) under a two-size title, one continue button and an about link.
// It writes nothing.

#include <memory>
#include <optional>
#include <string>

#include "companion/optins/ZEBOptinViewController.h"
#include "companion/setup/ZEBFeatureHighlightView.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

// The capability asked of the watch for high heart-rate detection; low detection is judged by the
// watch's version instead.
inline constexpr const char ZEBCapabilityHighHeartRate[] = "E17D2903-B868-4E6C-8E76-6D4939BEED44";

// Holds what the watch can detect. The flags start as false, and in that state features() reports
// an unsupported configuration, so they must be set before the rows are requested.
class ZEZIzazilyFeatureDataSource : public ZEBFeatureHighlightDataSource {
    KQ_CLASS(ZEZIzazilyFeatureDataSource, ZEBFeatureHighlightDataSource)

public:
    static std::shared_ptr<ZEZIzazilyFeatureDataSource> init() {
        return std::shared_ptr<ZEZIzazilyFeatureDataSource>(new ZEZIzazilyFeatureDataSource());
    }
    bool hasHighBPMDetection() const { return high_; }
    void setHasHighBPMDetection(bool has) { high_ = has; }
    bool hasLowBPMDetection() const { return low_; }
    void setHasLowBPMDetection(bool has) { low_ = has; }
    // Empty while low detection is not set; otherwise it holds the low row followed by the high
    // row.
    std::optional<KQArray> features() const override;

protected:
    ZEZIzazilyFeatureDataSource() = default;

private:
    bool high_ = false, low_ = false;
};

class ZEZIzazilyFeatureView : public ZEBFeatureHighlightView {
    KQ_CLASS(ZEZIzazilyFeatureView, ZEBFeatureHighlightView)

public:
    static std::shared_ptr<ZEZIzazilyFeatureView> initWithFrame(GRRect frame) { return make<ZEZIzazilyFeatureView>(frame); }
    // A fixed height for each row, whatever the length of its text.
    double rowHeight() const override { return 120; }
    // A text that is no key of the page's table comes back unchanged.
    std::optional<std::string> localizedStringForString(const std::string& key) const override;

protected:
    ZEZIzazilyFeatureView() = default;
    // Lets the base class's make template reach the protected constructor.
    friend class ZEBFeatureHighlightView;
};

class ZEZIzazilyIntroViewController : public ZEBOptinViewController {
    KQ_CLASS(ZEZIzazilyIntroViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEZIzazilyIntroViewController> init();
    // Accepts a null device and answers false for it.
    static bool _supportsLowBPMDetectionForDevice(const VXPairedDeviceRegistry::DeviceRef& device);
    static bool controllerNeedsToRun();

    const std::shared_ptr<ZEZIzazilyFeatureView>& features() const { return features_; }
    // Replaces the view pointer only. The new view is not connected to dataSource_ or added to the
    // content view here.
    void setFeatures(std::shared_ptr<ZEZIzazilyFeatureView> features) { features_ = std::move(features); }
    const std::shared_ptr<ZEZIzazilyFeatureDataSource>& dataSource() const { return dataSource_; }

    UXAttributedStringRef titleAttributedString() override;
    // The full title at 24 points, its sub-title's last occurrence (ignoring case) at 19.
    static UXAttributedStringRef titleWithSubTitle(const std::string& full, const std::string& sub);
    std::optional<std::string> detailString() override;
    std::optional<std::string> imageResource() override { return std::string(); }
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    bool legacyButtonStyles() override { return true; }
    // Continuing records no choice; it only ends the page.
    void suggestedButtonPressed() override { finish(); }
    void alternateButtonPressed() override;

    double alternateButtonDetailTextPaddingWithImage() const override { return 0; }
    double _horizontalPadding() const;
    double noHWImageOffset();
    double noHWDetailOffset() const { return 15.0; }
    // Measured from the bottom of the continue button when there is one.
    double suggestedChoicePillDetailTextLabelVerticalOffset() const;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    static constexpr double kTitleSize = 24, kSubTitleSize = 19;

protected:
    ZEZIzazilyIntroViewController() = default;

private:
    // Created in init, added to the content view in viewDidLoad, and given its frame at each
    // layout pass.
    std::shared_ptr<ZEZIzazilyFeatureView> features_;
    // The view holds its data source weakly.
    std::shared_ptr<ZEZIzazilyFeatureDataSource> dataSource_;
};
