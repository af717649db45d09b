#pragma once

// The watch photos app's settings pane: which phone album is synced to the
// watch and how many of its photos, stored through the photos sync
// preferences. The mirroring section is hidden while the phone's photos app
// shows no alerts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "photos-sync/prefs/ZIVAPrefs.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQBundleExport.h"
#include "platform/settingskit/XTListController.h"
#include "platform/stores/photos/PXObject.h"

// The text of `key` in the pane's string table ("" when missing).
std::string ZIVALocalizedString(const std::string& key);

// The image count of a collection, hidden images left out.
KQ_BUNDLE_EXPORT uint64_t _ziva_albumCount(const PXAssetCollectionRef& collection);
// For a present collection the photos that would sync (at most `limit`) and
// their estimated size (153,600 bytes each); 0 and 0 for none. Null outputs are skipped.
KQ_BUNDLE_EXPORT void _estimateSpace(const PXAssetCollectionRef& collection, uint64_t limit, uint64_t* count, uint64_t* bytes);

class ZIVAZizaziSettingsController : public XKTNotificationAppController {
    KQ_CLASS(ZIVAZizaziSettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZIVAZizaziSettingsController> init();

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void reloadSpecifiers() override;
    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override;
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;
    KQValue albumTitle(const XTSpecifierRef& row);
    std::string amount(const XTSpecifierRef& row);
    void syncedAlbumChanged();
    std::optional<std::string> localizedMirroringDetailFooter() override;
    bool _companionShowsAlerts();
    bool suppressAllMirrorSpecifiers() override { return !_companionShowsAlerts(); }

    // Held only while the pane is visible.
    const std::shared_ptr<ZIVANotificationObserver>& syncedAlbumObserver() const { return observer_; }

protected:
    ZIVAZizaziSettingsController() = default;

private:
    std::vector<XTSpecifierRef> ownRows_;
    XTSpecifierRef amountGroup_;
    std::shared_ptr<ZIVANotificationObserver> observer_;
};

// The photos limit chooser: 25, 100, 250 or 500 photos.
class ZIVAZizaziAmountChooser : public UXViewController,
                                public XTController,
                                public UXTableViewDataSource,
                                public UXTableViewDelegate,
                                public XTSuspendedStateProtocol {
    KQ_CLASS(ZIVAZizaziAmountChooser, UXViewController)

public:
    static std::shared_ptr<ZIVAZizaziAmountChooser> init();
    static const std::vector<uint64_t>& choices();

    uint64_t _syncedAmount();
    void _setSyncedAmount(uint64_t amount);
    const std::shared_ptr<UXTableView>& table();

    void loadView() override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath) override { return false; }

    // The controller protocol: showing is the opening page's; the rest does nothing.
    void showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) override;
    void setPreferenceValueSpecifier(const KQValue&, const XTSpecifierRef&) override {}
    KQValue readPreferenceValue(const XTSpecifierRef&) override { return KQValue::null(); }
    bool canBeShownFromSuspendedState() override { return true; }

protected:
    ZIVAZizaziAmountChooser() = default;

private:
    std::shared_ptr<UXTableView> table_;
};

// Passes a page on to the opening page, as the choosers do.
void ZIVAShowFromParent(XTController& chooser, const std::shared_ptr<UXViewController>& controller, bool animated);
