#pragma once

// The About pane: the active watch's identity and contents. Its rows come
// from one shared data source that reads the registry's record of the watch
// at once and asks the watch (counts, storage), the telephony service
// (carrier) and the plan manager (ICCIDs) once per data source.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/settings/ZEBSettingsListController.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/ui/UXTextFieldReturn.h"

class QTServerConnection;
struct KQNotification;

inline constexpr const char ZEBAboutTable[] = "About";
// The maker's legal web address and host (one setting, shared with the legal pane).
inline constexpr const char ZEBLegalWebAddressKey[] = "LegalWebAddress";
inline constexpr const char ZEBLegalWebHostKey[] = "LegalWebHost";
std::string ZEBLegalWebAddress();
std::string ZEBLegalWebHost();

class ZEBAboutDataSource : public XTSpecifierDataSource {
    KQ_CLASS(ZEBAboutDataSource, XTSpecifierDataSource)

public:
    static std::shared_ptr<ZEBAboutDataSource> init();
    static std::shared_ptr<ZEBAboutDataSource> sharedInstance() {
        return XTSpecifierDataSource::sharedInstance<ZEBAboutDataSource>();
    }
    ~ZEBAboutDataSource() override;

    const KQClass* observerType() const override;
    // Rows for a page; the first ZEBAboutController to ask starts the remote queries.
    std::vector<XTSpecifierRef> specifiersForSpecifierObserver(const XTSpecifierRef& parent,
                                                               const std::shared_ptr<KQObject>& observer);

    void queryPairedDevice();
    void handleAboutInfoError(const std::optional<KQDictionary>& info, const KQErrorRef& error);
    void handleRemoteBundleInfoSuccess(const KQDictionary& info, bool success);
    void cellularPlanInfoDidChange(const KQNotification& notification);
    void handleRetrievedICCIDs(std::vector<std::string> iccids);

    std::string getDeviceName(const XTSpecifierRef&) const;
    std::string getNumberOfSongs(const XTSpecifierRef&) const;
    std::string getNumberOfPhotos(const XTSpecifierRef&) const;
    std::string getNumberOfApps(const XTSpecifierRef&) const;
    std::string getStorageCapacity(const XTSpecifierRef&) const;
    std::string getStorageAvailable(const XTSpecifierRef&) const;
    std::string getSystemVersion(const XTSpecifierRef&) const;
    std::string getDeviceModel(const XTSpecifierRef&) const;
    std::string getSerialNumber(const XTSpecifierRef&) const;
    std::string getWiFiAddress(const XTSpecifierRef&) const;
    std::string getBTAddress(const XTSpecifierRef&) const;
    std::string getCarrierInfo(const XTSpecifierRef&) const;
    std::string getIMEI(const XTSpecifierRef&) const;
    std::string getICCID(const XTSpecifierRef&) const;

    void setDeviceNameSpecifier(const std::string& name, const XTSpecifierRef&);
    void updateModelSpecifier(const XTSpecifierRef& row);
    void updateICCIDSpecifier(const XTSpecifierRef& row);
    void tappedOrvaneLegalLink();
    void showUserManual(const XTSpecifierRef&);
    void displayNetworkActivityIndicator(bool show);
    void hideNetworkActivityIndicatorOnceRemoteQueriesHaveCompleted();

    static std::string dash();
    std::string guardedUint64StringValue(uint64_t value) const;
    // A space after every n characters, never after the last; n or fewer characters unchanged.
    static std::string groupedBy(const std::string& text, size_t n);
    static std::string formattedIMEI(const std::string& imei);

    const VXPairedDeviceRegistry::DeviceRef& device() const { return device_; }
    bool hasFetchedAboutInfo() const { return hasFetchedAboutInfo_; }
    bool displaysNetworkProgressIndicator() const { return displayNetworkProgressIndicator_; }
    bool showRegulatoryModelNumber() const { return showRegulatoryModelNumber_; }
    const std::vector<std::string>& simICCIDs() const { return simICCIDs_; }
    // Redraws the rows of these identifiers in one batch of the pages that show them.
    void reloadRows(std::initializer_list<const char*> identifiers);

protected:
    ZEBAboutDataSource() = default;
    std::vector<XTSpecifierRef> loadSpecifiers() override;

private:
    XTSpecifierRef row(const std::string& identifier);

    bool hasStartedFetchingAboutInfo_ = false;
    bool hasFetchedAboutInfo_ = false;
    bool errorOccurredFetchingAboutInfo_ = false;
    bool displayNetworkProgressIndicator_ = false;
    bool showRegulatoryModelNumber_ = false;
    bool pairedWatchHasTelephonyCapability_ = false;
    bool hasFetchedRemoteBundleInfo_ = false;
    bool errorOccurredFetchingRemoteBundleInfo_ = false;
    bool hasReceivedCellularPlanUpdate_ = false;
    JUSManagerRef jusManager_;
    VXPairedDeviceRegistry::DeviceRef device_;
    std::optional<KQValue> numberOfApps_, numberOfSongs_, numberOfPhotos_;
    uint64_t storageAvailable_ = 0;
    std::optional<std::string> carrierName_, carrierVersion_;
    std::vector<std::string> simICCIDs_;
    uint64_t iccidDisplayIndex_ = 0;
    std::optional<std::string> changedName_;
    std::shared_ptr<QTServerConnection> telephonyConnection_;
    std::shared_ptr<void> planObserver_;
};

class ZEBAboutController : public XTListController, public XTSpecifierDataSourceObserver {
    KQ_CLASS(ZEBAboutController, XTListController)

public:
    static std::shared_ptr<ZEBAboutController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // The rows are asked for as the page comes on screen, so the watch is asked then, not when a row is first drawn.
    void viewWillAppear(bool animated) override;

    void dataSourceDidReloadSpecifiers(XTSpecifierDataSource&) override { reloadSpecifiers(); }
    void dataSourceDidReloadSpecifier(XTSpecifierDataSource&, const XTSpecifierRef& row) override { reloadSpecifier(row); }
    void dataSourcePerformUpdates(XTSpecifierDataSource&, const XTSpecifierUpdates& updates) override;

protected:
    ZEBAboutController() = default;
};

// The name page: one text row; an empty name changes nothing, the page closes on return.
// Its field (sentence capitals, no corrections, shrinking left-aligned text, a Done key) takes
// the keyboard when the page comes on screen and gives it up when the page goes or is suspended.
// The page is its name field's delegate: the field's return closes the page when its row asks for it.
class ZEBAboutNameEditingController : public XTListController,
                                      public UXTextFieldDelegate,
                                      public UXTextFieldReturnDelegate {
    KQ_CLASS(ZEBAboutNameEditingController, XTListController)

public:
    static std::shared_ptr<ZEBAboutNameEditingController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    std::shared_ptr<XTTableCell> cellForSpecifier(const XTSpecifierRef& specifier) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void suspend() override;
    // The name field holds the keyboard.
    bool canBeShownFromSuspendedState() override { return false; }
    const XTSpecifierRef& textSpecifier() const { return textSpecifier_; }
    // The name row's field once its cell is made; none before.
    std::shared_ptr<UXTextField> nameField();
    bool textFieldShouldReturn(UXTextField& field) override;

protected:
    ZEBAboutNameEditingController() = default;

private:
    XTSpecifierRef textSpecifier_;
};

// One copyable row: the watch's EID (grouped by five, upper case) or secure-element ID.
class ZEBEIDDetailsController : public XTListController {
    KQ_CLASS(ZEBEIDDetailsController, XTListController)

public:
    static std::shared_ptr<ZEBEIDDetailsController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    KQValue EIDString(const XTSpecifierRef&) const;

protected:
    ZEBEIDDetailsController() = default;
};

class ZEBSEIDDetailsController : public XTListController {
    KQ_CLASS(ZEBSEIDDetailsController, XTListController)

public:
    static std::shared_ptr<ZEBSEIDDetailsController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    KQValue SEIDString(const XTSpecifierRef&) const;

protected:
    ZEBSEIDDetailsController() = default;
};
