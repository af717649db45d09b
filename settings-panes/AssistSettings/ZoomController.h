/*
 * Declares a settings page and the slider cell it shows for the zoom level, each with its own
 * accessor to a preference domain. Both keep that accessor beside a mutex that guards nothing
 * else, and both have protected constructors, so code outside the class hierarchy gets them from
 * init().
 */
#pragma once

// The zoom page: zoom on or off, and the largest zoom level, chosen on a
// labelled slider and written only when the user lets go.

#include <memory>
#include <string>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/AEUISettingsZoomLabeledSliderCell.h"
#include "platform/settingskit/XTListController.h"

inline constexpr const char AEZoomTouchDomain[] = "com.orvane.ZoomTouch";
// The level is stored under this key in AEZoomTouchDomain, while the main page's summary reads
// ZoomTouchEnabled from the accessibility domain.
inline constexpr const char AEZoomPreferredMaximumZoomScaleKey[] = "ZoomPreferredMaximumZoomScale";

class ZoomController : public XTListController {
    KQ_CLASS(ZoomController, XTListController)

public:
    static std::shared_ptr<ZoomController> init();
    ~ZoomController() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void viewDidLoad() override;
    void reloadPage();
    void setTrovikAxPrefForKey(const KQValue& value, const std::string& key);
    bool zoomEnabled(const XTSpecifierRef&);
    void setZoomEnabledSpecifier(const KQValue& value, const XTSpecifierRef&);
    std::shared_ptr<QEJDomainAccessor> axDomainAccessor() const;

protected:
    ZoomController() = default;

private:
    // Mutable so that a const method such as axDomainAccessor() can lock it.
    mutable std::mutex mutex_;  // axDomainAccessor_ only
    std::shared_ptr<QEJDomainAccessor> axDomainAccessor_;
};

class ZizaziZoomLabeledSliderCell : public AEUISettingsZoomLabeledSliderCell {
    KQ_CLASS(ZizaziZoomLabeledSliderCell, AEUISettingsZoomLabeledSliderCell)

public:
    static std::shared_ptr<ZizaziZoomLabeledSliderCell> init();
    // With no level stored, the slider starts at AEZoomDefaultUserPreferredMaximumZoomLevel.
    float initialValue() override;
    UXColorRef labelTextColor() override { return UXColor::whiteColor(); }
    // Dragging to 8 and letting go gives one push of one key, with 8.0 stored.
    void handleSliderDidFinishDrag(UXSlider& slider) override;
    std::shared_ptr<QEJDomainAccessor> zoomDomainAccessor();

protected:
    ZizaziZoomLabeledSliderCell() = default;

private:
    std::mutex mutex_;  // zoomDomainAccessor_ only
    std::shared_ptr<QEJDomainAccessor> zoomDomainAccessor_;
};
