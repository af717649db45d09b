#pragma once

// The city picker: a search bar in the navigation bar, a prompt, Cancel, and
// a list of places that matches the text as the user types. Matches come from
// the maps completer (after a pause of 1.5 s, or the search button) and, in
// regions without global search, from the offline city database (on every
// keystroke). A picked row is resolved to a weather location; the delegate
// hides the picker and then gets the location.

#include "weather/shell/YBTouchButton.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/location/KQMapSearch.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXInterfaceOrientationMask.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSearchBar.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class YBCityPickerViewController;

// Implemented by the container.
class YBCityPickerViewDelegate {
public:
    virtual ~YBCityPickerViewDelegate() = default;
    virtual void cityPickerViewControllerDidPickLocation(YBCityPickerViewController& picker,
                                                         const std::shared_ptr<WeatherLocation>& location) = 0;
    // Hide the picker, then run the completion (when there is one).
    virtual void cityPickerViewControllerHideLocationPickerAnimatedCompletion(YBCityPickerViewController& picker,
                                                                              bool animated,
                                                                              std::function<void()> completion) = 0;
};

// One row of the list, from one of three sources.
class YBCityPickerLocation : public KQObject {
    KQ_CLASS(YBCityPickerLocation, KQObject)

public:
    static std::shared_ptr<YBCityPickerLocation> locationWithSearchCompletion(
        const std::shared_ptr<KQLocalSearchCompletion>& completion);
    static std::shared_ptr<YBCityPickerLocation> locationWithWeatherLocation(
        const std::shared_ptr<WeatherLocation>& location);
    static std::shared_ptr<YBCityPickerLocation> locationWithOfflineCity(const KQOfflineCity& city);

    const std::shared_ptr<KQLocalSearchCompletion>& searchCompletion() const { return searchCompletion_; }
    const std::shared_ptr<KQMapItem>& searchMapItem() const { return searchMapItem_; }
    const std::shared_ptr<WeatherLocation>& weatherLocation() const { return weatherLocation_; }
    const std::optional<KQOfflineCity>& offlineCity() const { return offlineCity_; }

    // The completion's coordinate, else its map item's place; the weather
    // location's; the offline city's (single precision widened); else none.
    std::shared_ptr<KQLocation> geoLocation() const;
    // The offline city's name with its country; the weather location's name; the completion's callout title.
    std::string fullName() const;
    std::string description() const override { return fullName(); }

protected:
    YBCityPickerLocation() = default;

private:
    std::shared_ptr<KQLocalSearchCompletion> searchCompletion_;
    std::shared_ptr<KQMapItem> searchMapItem_;
    std::shared_ptr<WeatherLocation> weatherLocation_;
    std::optional<KQOfflineCity> offlineCity_;
};

using YBCityPickerLocationList = std::vector<std::shared_ptr<YBCityPickerLocation>>;

// A row: the place's name with the search text picked out.
class YBLocationPickerCell : public UXTableViewCell {
    KQ_CLASS(YBLocationPickerCell, UXTableViewCell)

public:
    static constexpr double height() { return 36.0; }
    static std::shared_ptr<YBLocationPickerCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                              std::string reuseIdentifier);
    // White text (the highlight) and white at 0.3, in the current Body font.
    static UXTextAttributes highlightTextAttributes();
    static UXTextAttributes grayTextAttributes();
    void setTextHighlightedText(const std::string& text, const std::string& highlight);
    std::string _contentString();
    void layoutSubviews() override;
    void setBackgroundColor(UXColorRef color);
    // The selected-background view's drawing, data only.
    int64_t _selectedBackgroundBlendMode() const { return selectedBlendMode_; }

protected:
    YBLocationPickerCell() = default;

private:
    int64_t selectedBlendMode_ = 0;
};


// The debug text of a location: "%+.8f,%+.8f +/-%.0fm @ %@" (latitude,
// longitude, horizontal accuracy, timestamp in the short date and medium time styles).
std::string YBWeatherDescription(const KQLocation& location);

class YBCityPickerViewController : public UXViewController,
                                   public UXTableViewDataSource,
                                   public UXTableViewDelegate,
                                   public UXSearchBarDelegate,
                                   public KQLocalSearchCompleterDelegate,
                                   public UXInterfaceOrientationSource,
                                   public UXNavigationControllerDelegate,
                                   public UXNavigationControllerOrientationDelegate {
    KQ_CLASS(YBCityPickerViewController, UXViewController)

public:
    static std::shared_ptr<YBCityPickerViewController> init();
    ~YBCityPickerViewController() override;

    // The leading inset of the row texts, shared by every picker (0 at start).
    static double cellLeadingPadding();

    std::shared_ptr<YBCityPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<YBCityPickerViewDelegate>& delegate) { delegate_ = delegate; }
    void didShow();
    void willHide();
    bool networkReachable() const { return networkReachable_; }
    void setNetworkReachable(bool reachable);
    void cancel();
    // Either search is running.
    bool isLoading() const { return autocompleteValidationState_ == 1 || geocodeValidationState_ == 1; }
    bool isShowing() const { return isShowing_; }
    bool keyboardShowing() const { return keyboardShowing_; }
    bool shouldAutorotate() const { return false; }
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override;
    // The delegate of the navigation controller it is presented in: it answers for the whole stack.
    UXInterfaceOrientationMask navigationControllerSupportedInterfaceOrientations(UXNavigationController&) const override
    {
        return supportedInterfaceOrientations();
    }

    // Parts, for the container and tests.
    const std::shared_ptr<UXSearchBar>& searchField() const { return searchField_; }
    const std::shared_ptr<UXTableView>& completionTable() const { return completionTable_; }
    const std::shared_ptr<UXLabel>& tablePlaceholderLabel() const { return tablePlaceholderLabel_; }
    const YBCityPickerLocationList& displayedLocations() const { return displayedLocations_; }
    const std::shared_ptr<KQLocalSearchCompleter>& localSearchCompleter() const { return localSearchCompleter_; }
    uint64_t autocompleteValidationState() const { return autocompleteValidationState_; }
    uint64_t geocodeValidationState() const { return geocodeValidationState_; }
    bool _hasPendingSearchTimer() const { return geocoderTimer_ != nullptr; }
    // How often the offline database was searched (for tests).
    int _offlineSearchCount() const { return offlineSearches_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void contentSizeCategoryDidChange();
    double placeholderTextLength() const;

    // Table.
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void scrollViewWillBeginDragging(UXTableView& table) override;
    // Search bar.
    bool textFieldShouldBeginEditing(UXSearchBar& bar) override;
    void searchBarSearchButtonClicked(UXSearchBar& bar) override;
    // Completer (off the main queue).
    void completerDidUpdateResults(KQLocalSearchCompleter& completer, bool finished) override;
    void completerDidFailWithError(KQLocalSearchCompleter& completer, const KQErrorRef& error) override;

protected:
    YBCityPickerViewController() = default;

private:
    std::weak_ptr<YBCityPickerViewController> weakSelf();
    void _searchFieldTextDidChange();
    void geocoderTimerFired();
    void cancelTimer();
    void _cancelValidation();
    void _executeAutocompleteLocation();
    void _executeOfflineCitySearch();
    void setAutocompletedLocations(std::shared_ptr<const YBCityPickerLocationList> locations);
    void _setAutocompleteValidationState(uint64_t state);
    void _setGeocodeValidationState(uint64_t state);
    void _updateDisplayedLocations();
    void _updatePlaceholderLabel();
    void _updateCompletionTablePlaceholder();
    void scheduleLoadingPlaceholderText();
    void cancelLoadingPlaceholderText() { ++loadingPlaceholderGeneration_; }
    void _showLoadingPlaceholderText();
    void shrinkPlaceholderLabelIfNeeded();
    double topLayoutLength();
    void resolveLocation(const std::shared_ptr<YBCityPickerLocation>& row,
                         std::function<void(const std::shared_ptr<WeatherLocation>&, const KQErrorRef&)> done);
    void finishPick(UXIndexPath path, const std::shared_ptr<YBCityPickerLocation>& row,
                    const std::shared_ptr<WeatherLocation>& location, const KQErrorRef& error);

    std::shared_ptr<UXLabel> tablePlaceholderLabel_;
    std::shared_ptr<UXSearchBar> searchField_;
    bool isShowing_ = false;
    bool networkReachable_ = true;
    bool keyboardShowing_ = false;
    uint64_t autocompleteValidationState_ = 0;
    uint64_t geocodeValidationState_ = 0;
    KQTimerRef geocoderTimer_;
    std::weak_ptr<YBCityPickerViewDelegate> delegate_;
    std::shared_ptr<UXTableView> completionTable_;
    std::shared_ptr<KQLocalSearchCompleter> localSearchCompleter_;
    YBCityPickerLocationList displayedLocations_;
    std::shared_ptr<const YBCityPickerLocationList> autocompletedLocations_;
    std::vector<KQOfflineCity> offlineLocations_;
    std::shared_ptr<UXView> backdropView_;
    std::vector<KQObserverToken> observers_;
    uint64_t loadingPlaceholderGeneration_ = 0;
    int offlineSearches_ = 0;
};
