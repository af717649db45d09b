#pragma once

// The footer under the last city card: the add-city button, the
// temperature-unit switch (both symbols, the current one in white) and the
// data provider's logo, which opens the provider's attribution page.

#include <cstdint>
#include <memory>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXLabel.h"
#include "weather/shell/YBTouchButton.h"

class YBWeatherCollectionFooterViewCellDelegate {
public:
    virtual ~YBWeatherCollectionFooterViewCellDelegate() = default;
    virtual void animateShowingLocationPicker() = 0;
};

// 0 Fahrenheit shown as current, 1 Celsius, anything else neither (2 when made).
class YBUnitSelectionControl : public UXButton {
    KQ_CLASS(YBUnitSelectionControl, UXButton)

public:
    static std::shared_ptr<YBUnitSelectionControl> initWithFrame(GRRect frame);
    // 50 scaled as the Title 3 font scales with the text size.
    static double preferredHeight();
    int64_t selectedState() const { return selectedState_; }
    void setSelectedState(int64_t state);
    const std::shared_ptr<UXLabel>& unitLabel() const { return unitLabel_; }
    void setUnitLabel(std::shared_ptr<UXLabel> label) { unitLabel_ = std::move(label); }
    void updateUnitLabelText();
    // (label width + 32, preferredHeight), after laying the label out.
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    YBUnitSelectionControl() = default;

private:
    void placeLabel() const;
    int64_t selectedState_ = 2;
    std::shared_ptr<UXLabel> unitLabel_;
};

// The logo image's resource in the app's bundle.
inline constexpr const char* kYBProviderLogoMaskImageName = "ProviderLogoMask";

class YBWeatherCollectionFooterViewCell : public UXCollectionReusableView {
    KQ_CLASS(YBWeatherCollectionFooterViewCell, UXCollectionReusableView)

public:
    static std::shared_ptr<YBWeatherCollectionFooterViewCell> initWithFrame(GRRect frame);
    static std::shared_ptr<YBWeatherCollectionFooterViewCell> init() { return initWithFrame({}); }
    ~YBWeatherCollectionFooterViewCell() override;

    // YBUnitSelectionControl's preferred height + 54, at every call.
    static double preferredHeight();
    void layoutSubviews() override;
    void prepareForReuse() override;
    void _updateUnitControl();
    void _showAddSheet(UXControl& sender);
    void _selectedSegmentChanged(UXControl& sender);
    void _providerLogoTapped(UXControl& sender);
    // The logo mask from the app's bundle in the weather gray, cached by the weather image cache.
    static UXImageRef providerLogoImage();

    std::shared_ptr<YBWeatherCollectionFooterViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<YBWeatherCollectionFooterViewCellDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<YBTouchButton>& addButton() const { return addButton_; }
    const std::shared_ptr<YBUnitSelectionControl>& unitControl() const { return unitControl_; }
    const std::shared_ptr<UXButton>& providerLogoButton() const { return providerLogoButton_; }

protected:
    YBWeatherCollectionFooterViewCell() = default;

private:
    void _initFooter();

    std::weak_ptr<YBWeatherCollectionFooterViewCellDelegate> delegate_;
    std::shared_ptr<YBTouchButton> addButton_;
    std::shared_ptr<YBUnitSelectionControl> unitControl_;
    std::shared_ptr<UXButton> providerLogoButton_;
    KQObserverToken unitObserver_;
};
