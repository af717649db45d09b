#pragma once

// The accessibility pane: the main page, its shared base (the write path of
// the accessibility domain, key by key with its own push), the reduce
// transparency and reduce motion pages, and the helpers every page uses.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXGraphics.h"

class KQBundle;

inline constexpr const char AEZizaziReloadNotification[] = "AEZizaziReloadNotification";
inline constexpr const char AEVeskaAccessibilityDefaultsChanged[] = "VeskaAccessibilityDefaultsChanged";

std::shared_ptr<KQBundle> AEZizaziSettingsBundle();
std::string settingsLocString(const std::string& key, const std::string& table);
UXImageRef AEHareImage();
UXImageRef AETortoiseImage();
UXImageRef AEVolumeMinImage();
UXImageRef AEVolumeMaxImage();

// "<A>" marks the link of a footer text: the title without the markers and the
// link's range as a range string, or nothing when the text has no link.
std::optional<std::pair<std::string, std::string>> AELinkFooterFromText(const std::string& text);

// The pane's one write path: the value for the key on the accessor, synchronize,
// then push just that key of `domain` to the watch.
void AESetTrovikPref(QEJDomainAccessor& accessor, const std::string& domain, const KQValue& value, const std::string& key);

// The balance slider's position for a stored value, and the value for a position.
float AEBalanceSliderPositionForValue(float value);
float AEBalanceValueForSliderPosition(float position);

class AccessibilityZizaziBaseController : public XTListController {
    KQ_CLASS(AccessibilityZizaziBaseController, XTListController)

public:
    // Write, synchronize, then push that one key.
    void setTrovikPrefForKey(const KQValue& value, const std::string& key);
    const std::shared_ptr<QEJDomainAccessor>& domainAccessor() const { return domainAccessor_; }
    void setDomainAccessor(std::shared_ptr<QEJDomainAccessor> accessor) { domainAccessor_ = std::move(accessor); }
    // The rows' generic switch binding: the row's key in the accessibility domain.
    KQValue trovikPrefForSpecifier(const XTSpecifierRef& row);
    void setTrovikPrefSpecifier(const KQValue& value, const XTSpecifierRef& row);

protected:
    AccessibilityZizaziBaseController() = default;
    void _initBaseController();
    bool boolPref(const std::string& key) const;

private:
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
};

class AccessibilityZizaziSettingsController : public AccessibilityZizaziBaseController {
    KQ_CLASS(AccessibilityZizaziSettingsController, AccessibilityZizaziBaseController)

public:
    static std::shared_ptr<AccessibilityZizaziSettingsController> init();
    ~AccessibilityZizaziSettingsController() override;

    std::vector<XTSpecifierRef> specifiers() override;
    std::string localizedPaneTitle() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void reloadPage();

    std::string quoRelTouchEnabled(const XTSpecifierRef&);
    std::string zoomEnabled(const XTSpecifierRef&);
    std::string reduceTransparencyEnabled(const XTSpecifierRef&);
    std::string reduceMotionEnabled(const XTSpecifierRef&);
    void setReduceMotionEnabledSpecifier(const KQValue& value, const XTSpecifierRef&);
    bool boldTextEnabled(const XTSpecifierRef&);
    void setBoldTextEnabledSpecifier(const KQValue& value, const XTSpecifierRef&);
    bool monoAudioEnabled(const XTSpecifierRef&);
    void setMonoAudioEnabledSpecifier(const KQValue& value, const XTSpecifierRef&);
    double accessibilityPreferenceForSpecifier(const XTSpecifierRef&);
    void accessibilitySetPreferenceSpecifier(const KQValue& value, const XTSpecifierRef&);
    std::string accessibilityShortcut(const XTSpecifierRef&);
    std::string sideButtonStatus(const XTSpecifierRef&);
    std::string rttEnabled(const XTSpecifierRef&);
    void showHealthPane() {}

    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;

    bool _deviceSupportsSideButtonClickSpeed();
    void _handleCancelForBoldText();
    const std::shared_ptr<UXSlider>& leftRightSlider() const { return leftRightSlider_; }

protected:
    AccessibilityZizaziSettingsController() = default;

private:
    std::string onOff(bool on) const;

    std::shared_ptr<UXSlider> leftRightSlider_;
    KQObserverToken reloadObserver_;
};

class ReduceTransparencyController : public AccessibilityZizaziBaseController {
    KQ_CLASS(ReduceTransparencyController, AccessibilityZizaziBaseController)

public:
    static std::shared_ptr<ReduceTransparencyController> init();
    std::vector<XTSpecifierRef> specifiers() override;

protected:
    ReduceTransparencyController() = default;
};

class ReduceMotionController : public AccessibilityZizaziBaseController {
    KQ_CLASS(ReduceMotionController, AccessibilityZizaziBaseController)

public:
    static std::shared_ptr<ReduceMotionController> init();
    std::vector<XTSpecifierRef> specifiers() override;

protected:
    ReduceMotionController() = default;
};
