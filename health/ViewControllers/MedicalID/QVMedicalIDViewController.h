/*
 * Declares a controller that plays four roles at once: it is its own table, the delegate of the
 * Medical ID pages it opens, the answerer for user activities and the source of the allowed
 * orientations. Two kinds of page hang off it and are held differently: the editor is owned here,
 * while the pushed viewer is only watched. The record and a few flags are the state that loading,
 * showing and editing share. Outside code reaches that state through read-only accessors.
 */
#pragma once

// The Medical ID tab's root: loads the user's Medical ID and, once one
// exists, shows it through the kit's Medical ID page pushed on its own
// stack; without one a call-to-action page creates it (pre-filled from the
// own contact card and the store), with organ-donor registration beside it
// where offered. Every change announced by the store reloads it. Main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "health/QVUserActivityManager.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJMedicalIDViewController.h"
#include "platform/stores/health/XJMedicalIDData.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

class QVProfile;

inline constexpr const char QVMedicalIDTabActivityType[] = "com.orvane.Rivora.tab";

// Instances come from initWithProfile, because the constructor is protected, and are held by
// shared_ptr, which _self() relies on.
class QVMedicalIDViewController : public XJTableViewController,
                                  public XJMedicalIDViewControllerDelegate,
                                  public QVUserActivityResponder,
                                  public UXInterfaceOrientationSource {
    KQ_CLASS(QVMedicalIDViewController, XJTableViewController)

public:
    static std::shared_ptr<QVMedicalIDViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    ~QVMedicalIDViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    int64_t preferredStatusBarStyle() const override { return 1; }
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }

    int64_t numberOfSectionsInTableView(UXTableView&) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath) const { return false; }

    void medicalIDViewControllerDidCancel(XJMedicalIDViewController&) override;
    void medicalIDViewControllerDidSave(XJMedicalIDViewController&) override;
    void medicalIDViewControllerDidDelete(XJMedicalIDViewController&) override;
    // Once pushed, the viewer covers this page, so its appearance is reported through the delegate
    // and leads to the same activity update as an activity change does.
    void medicalIDViewControllerDidAppear(XJMedicalIDViewController&) override { _updateActivityForViewDidAppear(); }

    std::shared_ptr<XJMedicalIDViewController> medicalIDViewControllerInEditMode(bool inEditMode);
    void updateNavigationbar();

    std::optional<std::string> uniqueUserActivityType() const override { return std::string(QVMedicalIDTabActivityType); }
    // The dictionary passed in is ignored; the activity is worked out again from the controller's
    // own state.
    void applyChangeActivity(const KQDictionary&) override { _updateActivityForViewDidAppear(); }
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    void _loadMedicalIDDataIfNecessaryWithCompletion(std::function<void(XJMedicalIDDataRef)> completion);
    void _handleFetchedMedicalIDData(XJMedicalIDDataRef data);
    void _createMedicalIDTapped();
    void _organDonationSignupButtonTapped();
    void _showMedicalIDEditor();
    void _showMedicalIDView();
    void _pushAndSetCurrentMedicalIDViewController(const std::shared_ptr<XJMedicalIDViewController>& viewer);
    void _dismissMedicalIDEditor();
    void _assertViewStateWhenViewDidAppear();
    XJMedicalIDDataRef _createMedicalIDDataFromMeCardAndSalvex();
    void _updateActivityForViewDidAppear();

    // Returns a reference to the member, so a caller that needs the record beyond the next reload
    // should copy the pointer.
    const XJMedicalIDDataRef& medicalIDData() const { return medicalIDData_; }
    bool medicalIDIsNew() const { return medicalIDIsNew_; }
    bool loadingMedicalID() const { return loadingMedicalID_; }
    bool shouldReloadMedicalIDData() const { return shouldReloadMedicalIDData_; }
    const std::shared_ptr<XJNavigationController>& medicalIDEditor() const { return medicalIDEditor_; }
    // Null when no viewer was set or the last one has been destroyed, so callers must test the
    // result.
    std::shared_ptr<XJMedicalIDViewController> currentMedicalIDViewController() const { return currentMedicalIDViewController_.lock(); }

protected:
    QVMedicalIDViewController() = default;

private:
    std::shared_ptr<QVMedicalIDViewController> _self() {
        // Needs an existing shared_ptr owner, so it cannot be called from the constructor or the
        // destructor.
        return std::static_pointer_cast<QVMedicalIDViewController>(shared_from_this());
    }
    bool _showsRegisteredDonor() const;

    XJMedicalIDDataRef medicalIDData_;
    bool medicalIDIsNew_ = false;
    bool loadingMedicalID_ = false;
    int medicalIDChangedToken_ = -1;
    // A strong reference: the editor's navigation controller lives at least until this is reset.
    std::shared_ptr<XJNavigationController> medicalIDEditor_;
    bool shouldReloadMedicalIDData_ = false;
    // Weak, so this member does not keep a viewer alive after the navigation stack lets go of it.
    std::weak_ptr<XJMedicalIDViewController> currentMedicalIDViewController_;
    std::shared_ptr<QVProfile> profile_;
    bool pushPending_ = false;
    // Empty until a size category has been recorded, which keeps "not yet known" apart from a real
    // value.
    std::optional<std::string> lastContentSizeCategory_;
};
