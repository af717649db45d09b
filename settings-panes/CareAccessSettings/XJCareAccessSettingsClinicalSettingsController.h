#pragma once

// The clinical records screen of one app: what it says of its use of the
// records, its privacy policy, one switch per record type it asked to read
// and, while any is on, the choice between sharing once (up to the anchor)
// and sharing continuously. Every change commits at once.

#include <memory>
#include <optional>
#include <vector>

#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXLabel.h"
#include "settings-panes/CareAccessSettings/XJCareAccessSettings.h"

inline constexpr const char XJModeSelectionGroupSpecifierID[] = "_ModeSelectionGroupSpecifierID";
inline constexpr const char XJAnchorLimitedShareModeSpecifierID[] = "_AnchorLimitedShareModeSpecifierID";
inline constexpr const char XJUnlimitedShareModeSpecifierID[] = "_UnlimitedShareModeSpecifierID";
inline constexpr const char XJSpecifierAuthorizationModeKey[] = "XJSpecifierAuthorizationModeKey";
inline constexpr const char XJSpecifierClinicalTypeKey[] = "XJSpecifierClinicalTypeKey";

// A row whose title wraps onto as many lines as it needs: the row grows with its text
// instead of cutting it at one line.
class XJMultilineXTTableCell : public XTTableCell {
    KQ_CLASS(XJMultilineXTTableCell, XTTableCell)

public:
    static std::shared_ptr<XJMultilineXTTableCell> init();
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    void layoutSubviews() override;
    // The title as shown (the cell's own text and its one-line label stay empty).
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }

protected:
    XJMultilineXTTableCell() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_;
};

class XJCareAccessSettingsClinicalSettingsController : public XTListController {
    KQ_CLASS(XJCareAccessSettingsClinicalSettingsController, XTListController)

public:
    static std::shared_ptr<XJCareAccessSettingsClinicalSettingsController> init();
    ~XJCareAccessSettingsClinicalSettingsController() override;

    // Also starts the privacy policy look-up.
    void setSpecifier(const XTSpecifierRef& specifier) override;
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Taken off the navigation stack: the look-up is cancelled.
    void didMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) override;

    void _setTypeEnabledSpecifier(const KQValue& enabled, const XTSpecifierRef& specifier);
    KQValue _isTypeEnabledWithSpecifier(const XTSpecifierRef& specifier);
    void _viewAppPrivacyPolicyButtonPressed();

    int64_t authorizationMode() const { return mode_; }
    const std::shared_ptr<XJLookUpAppPrivacyPolicyURLOperation>& lookUpAppPrivacyPolicyURLOperation() const { return lookUp_; }
    bool _isShowingAuthorizationModeSpecifiers();

protected:
    XJCareAccessSettingsClinicalSettingsController() = default;

private:
    XJSourceContextRef context() const;
    void _createAuthorizationModeSpecifiers();
    void _configureSelectedShareAuthorizationModeSpecifierWithMode(int64_t mode);
    void _updateAuthorizationModeVisibilityIfNeeded();
    void _updateAuthorizationModeFooter();
    std::optional<std::string> _titleForShareAuthorizationModeFooter();
    void _fetchPrivacyPolicyURLForSource(const XJSourceRef& source);
    // The app's clinical share usage description; none when it declares none or its bundle is gone.
    std::optional<std::string> _shareUsageDescription();

    std::shared_ptr<XJClinicalAuthorizationDisplayController> display_;
    int64_t mode_ = 1;
    std::vector<XTSpecifierRef> modeSpecifiers_;
    std::shared_ptr<XJLookUpAppPrivacyPolicyURLOperation> lookUp_;
};
