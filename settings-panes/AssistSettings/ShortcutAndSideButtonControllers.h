/*
 * Declares two checkmark pages on a shared base controller, and a cell that dims its accessory
 * when disabled. The shortcut page keeps no state of its own and reads the preferences for each
 * row it shows. The side-button page does hold state for the playback after a tap: the tapped
 * path, a flash counter and two timers, which its timer callbacks use and update.
 */
#pragma once

// The accessibility shortcut page (what a triple click turns on) and the
// side-button page (how fast a double click must be, felt through a flash
// and a vibration of the chosen speed).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/KQTimerSource.h"
#include "platform/settingskit/XTTableCell.h"
#include "settings-panes/AssistSettings/AccessibilityZizaziSettings.h"

class TripleClickCell : public XTTableCell {
    KQ_CLASS(TripleClickCell, XTTableCell)

public:
    static std::shared_ptr<TripleClickCell> init();
    void layoutSubviews() override;

protected:
    TripleClickCell() = default;
};

class TripleClickController : public AccessibilityZizaziBaseController {
    KQ_CLASS(TripleClickController, AccessibilityZizaziBaseController)

public:
    static std::shared_ptr<TripleClickController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath) override {
        return UXTableViewCellEditingStyle::None;
    }
    // Returns the stored list as it is, so its entries may be other than numbers; the display code
    // checks each one.
    KQArray enabledTripleClickSettings();
    static uint64_t _optionFromSpecifierKey(const std::string& key);
    // Replaces the stored list with this one option and then posts the reload notification.
    void _saveTripleClickOption(uint64_t option);

protected:
    TripleClickController() = default;
};

class SideButtonController : public AccessibilityZizaziBaseController {
    KQ_CLASS(SideButtonController, AccessibilityZizaziBaseController)

public:
    static std::shared_ptr<SideButtonController> init();
    ~SideButtonController() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void _updateCheckedStatusForCell(XTTableCell& cell);
    // Never less than the default speed, which _vibrationPattern() needs for a positive gap.
    double _sideButtonDoubleTapInterval();
    static double _sideClickSpeedFromSpecifierKey(const std::string& key);
    KQDictionary _vibrationPattern();
    // Run by a timer, and sets that timer again itself until two flashes are done.
    void _flashSelectedRow();
    void _vibrateSelectedRow();

    int64_t flashCount() const { return flashCount_; }
    const std::optional<UXIndexPath>& selectedIndexPath() const { return selectedIndexPath_; }

protected:
    SideButtonController() = default;

private:
    // The caller must keep the returned timer in a member, so that a later tap or the destructor
    // can cancel it.
    KQTimerSourceRef oneShot(double seconds, void (SideButtonController::*action)());
    int64_t flashCount_ = 0;
    KQTimerSourceRef flashTimer_, vibrationTimer_;
    // Empty until the first tap; a flash without a path only counts.
    std::optional<UXIndexPath> selectedIndexPath_;
};
