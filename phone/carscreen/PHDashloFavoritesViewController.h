/*
 * Builds a table controller and its row cell on top of the shared car-screen classes. Both have
 * protected constructors, so outside code gets instances from the static init functions, already
 * held by a shared_ptr. The controller keeps its entries in an optional vector, and a new list
 * comes in through one of two setters, the shorter of which forwards to the longer. The table
 * overrides replace base versions that report no rows and assert when asked for a cell.
 */
#pragma once

// The car screen's Favourites tab: one row per favourite with the
// contact's picture, name and how it calls; a row always places an audio
// call (a video favourite becomes the audio favourite of the same number).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/carscreen/PHDashloGenericViewControllers.h"
#include "platform/contactsinterface/PCAvatarView.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/stores/telephony/WXCallProvider.h"

class PHDashloFavoritesTableViewCell : public PHDashloGenericTableViewCell {
    KQ_CLASS(PHDashloFavoritesTableViewCell, PHDashloGenericTableViewCell)

public:
    // Hides the base class's static of the same name, so the class named in the call decides which
    // cell is built: through PHDashloGenericTableViewCell the result is a plain row without these
    // views.
    static std::shared_ptr<PHDashloFavoritesTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                        std::string reuseIdentifier);
    const std::shared_ptr<PCAvatarView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<UXLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UXLabel>& phoneNumberTypeLabel() const { return phoneNumberTypeLabel_; }

protected:
    PHDashloFavoritesTableViewCell() = default;

private:
    std::shared_ptr<PCAvatarView> avatarView_;
    std::shared_ptr<UXLabel> nameLabel_, phoneNumberTypeLabel_;
};

class PHDashloFavoritesViewController : public PHDashloGenericTableViewController {
    KQ_CLASS(PHDashloFavoritesViewController, PHDashloGenericTableViewController)

public:
    static std::shared_ptr<PHDashloFavoritesViewController> init();

    void viewWillAppear(bool animated) override;
    void viewDidLoad() override;
    // Passes an empty std::function as the handler. Calling an empty one throws
    // std::bad_function_call, so the longer setter has to test its handler before use.
    void setFavoritesEntries(std::optional<std::vector<PCFavoritesEntryRef>> entries) {
        setFavoritesEntriesCompletionHandler(std::move(entries), {});
    }
    void setFavoritesEntriesCompletionHandler(std::optional<std::vector<PCFavoritesEntryRef>> entries,
                                              std::function<void(bool changed)> handler);
    void handleKJFavoritesControllerFavoritesEntriesDidChangeNotification(const KQNotification& notification);
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // The base class calls this from its hardware button handler with the first highlighted row.
    // The base version only logs, so a telephone button acts on a row here only through this
    // override.
    void programmaticallySelectRowAtIndexPath(UXIndexPath path) override;
    std::optional<std::string> titleForNoContentBanner() const override;
    PCFavoritesEntryRef audioFavoritesEntryForFavoritesEntry(const PCFavoritesEntryRef& entry) const;
    PCContactRef avatarViewContactForFavoritesEntry(const PCFavoritesEntry& entry) const;
    PCFavoritesEntryRef favoritesEntryAtIndex(int64_t index) const;
    void reloadDataForFavoritesEntries(std::vector<PCFavoritesEntryRef> entries);
    // The calling app the entry calls with; none when no provider has its bundle.
    WXCallProviderRef providerForFavoritesEntry(const PCFavoritesEntry& entry) const;

    const KJFavoritesControllerRef& favoritesController() const { return favoritesController_; }
    const std::optional<std::vector<PCFavoritesEntryRef>>& favoritesEntries() const { return favoritesEntries_; }
    const WXCallProviderManagerRef& callProviderManager() const { return callProviderManager_; }

protected:
    PHDashloFavoritesViewController() = default;

private:
    KJFavoritesControllerRef favoritesController_;
    // Has no value until a list is set, which is different from holding a list with no entries.
    // Check for a value before counting or indexing.
    std::optional<std::vector<PCFavoritesEntryRef>> favoritesEntries_;
    WXCallProviderManagerRef callProviderManager_;
};
