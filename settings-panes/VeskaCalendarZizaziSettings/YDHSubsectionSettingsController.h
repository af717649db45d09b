#pragma once

// One calendar alert kind's page: its show-alerts switch and, while alerts
// show, its sound and vibration switches.

#include <memory>
#include <string>
#include <vector>

#include "platform/settingskit/XTListController.h"

class YDHSettingsController;

class YDHSubsectionSettingsController : public XTListController {
    KQ_CLASS(YDHSubsectionSettingsController, XTListController)

public:
    static std::shared_ptr<YDHSubsectionSettingsController> init();
    std::vector<XTSpecifierRef> specifiers() override;

    void _setShowAlertsWithSpecifier(const KQValue& value, const XTSpecifierRef& row);
    KQValue _showAlerts(const XTSpecifierRef& row);
    void _setSoundWithSpecifier(const KQValue& value, const XTSpecifierRef& row);
    KQValue _sound(const XTSpecifierRef& row);
    void _setVibrationWithSpecifier(const KQValue& value, const XTSpecifierRef& row);
    KQValue _vibration(const XTSpecifierRef& row);
    // From the user info of the row that opened the page.
    std::string _subsectionId() const;

protected:
    YDHSubsectionSettingsController() = default;

private:
    std::shared_ptr<YDHSettingsController> pane() const;
};
