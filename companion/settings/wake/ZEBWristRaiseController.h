#pragma once

// The wake screen pane: whether raising the wrist (or turning the crown up)
// wakes the screen, media auto-launch, what shows on waking and how long the
// screen stays on after a tap. Its rows are built by ZEBWristRaiseDataSource
// over three synced domains of the watch; each write mirrors its one key.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSpecifierDataSource.h"

inline constexpr const char ZEBRotateToWakeCapability[] = "B81E9BEF-B19B-4468-8887-44BE181472C0";
inline constexpr const char ZEBAutoLaunchCapability[] = "410B4A76-885F-4715-83AF-E23513740668";

class ZEBWristRaiseDataSource : public XTSpecifierDataSource {
    KQ_CLASS(ZEBWristRaiseDataSource, XTSpecifierDataSource)

public:
    static std::shared_ptr<ZEBWristRaiseDataSource> init();
    ~ZEBWristRaiseDataSource() override;

    bool hasBacklightExtendCapability() const { return backlight_; }
    bool hasRotateToWakeCapability() const { return rotate_; }
    bool hasAutoLaunchCapability() const { return autoLaunch_; }

    KQValue activateOnWristRaiseValue(const XTSpecifierRef& specifier);
    void setActivateOnWristRaiseValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue activateOnCrownUpValue(const XTSpecifierRef& specifier);
    void setActivateOnCrownUpValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue mediaAutoLaunchValue(const XTSpecifierRef& specifier);
    void setMediaAutoLaunchSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    bool isWakeSetToShort();
    void setViewOnWakeDisabled(bool disabled);
    void setAppStickiness(int64_t seconds);
    void setBacklightExtendValue(int64_t seconds);
    std::vector<XTSpecifierRef> _onWristRaiseGroup();
    std::vector<XTSpecifierRef> _onTapGroup();
    void handleDidUnpair();
    // Whether the batch the observers are being sent is to be shown animated (a radio choice's own rule).
    bool batchAnimated() const { return batchAnimated_; }

protected:
    ZEBWristRaiseDataSource() = default;
    std::vector<XTSpecifierRef> loadSpecifiers() override;

private:
    const std::shared_ptr<QEJDomainAccessor>& accessor(std::shared_ptr<QEJDomainAccessor>& slot, const char* domain);
    void write(std::shared_ptr<QEJDomainAccessor>& slot, const char* domain, const char* key, const KQValue& value);
    bool storedBool(std::shared_ptr<QEJDomainAccessor>& slot, const char* domain, const char* key, bool absent);
    void checkInGroup(const std::string& group, const std::string& row, std::optional<std::string> footer, bool animated);
    XTSpecifierRef item(const std::string& title, const std::string& id, const KQValue& value);

    bool backlight_ = false, rotate_ = false, autoLaunch_ = false;
    bool batchAnimated_ = true;
    std::shared_ptr<QEJDomainAccessor> viewOnWake_, wakeGesture_, backlightExtend_;
    std::shared_ptr<QEJManager> syncManager_;
    std::vector<int> tokens_;
    std::optional<KQObserverToken> unpair_;
};

class ZEBWristRaiseController : public XTListController, public XTSpecifierDataSourceObserver {
    KQ_CLASS(ZEBWristRaiseController, XTListController)

public:
    static std::shared_ptr<ZEBWristRaiseController> init();
    const std::shared_ptr<ZEBWristRaiseDataSource>& dataSource() const { return dataSource_; }
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void dataSourceDidReloadSpecifiers(XTSpecifierDataSource&) override { reloadSpecifiers(); }
    void dataSourceDidReloadSpecifier(XTSpecifierDataSource&, const XTSpecifierRef& row) override { reloadSpecifier(row); }
    void dataSourcePerformUpdates(XTSpecifierDataSource&, const XTSpecifierUpdates& updates) override;
    // Full reloads of the list, for tests of the batch updates.
    int fullReloads() const { return fullReloads_; }
    void reloadSpecifiers() override;

protected:
    ZEBWristRaiseController() = default;

private:
    std::shared_ptr<ZEBWristRaiseDataSource> dataSource_;
    int fullReloads_ = 0;
};
