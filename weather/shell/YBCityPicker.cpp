/*
 * Runs the search screen on which a user types a place name and picks a city. Typed text goes to a
 * search completer after a pause and, where global search is not supported, to an offline city
 * search at once; both feed one merged row list, which the table and the message label read. Two
 * validation states track the sources and help decide what the label says. A picked row is
 * resolved to a WeatherLocation, by geocoding if need be, and reported to the delegate once the
 * picker has been hidden. Completer and geocoder answers hop to the main queue before they reach
 * the picker.
 */
#include "weather/shell/YBCityPicker.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/weather/WeatherConditionBackground.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(YBCityPickerLocation)
KQ_REGISTER_CLASS(YBLocationPickerCell)
KQ_REGISTER_CLASS(YBTouchButton)
KQ_REGISTER_CLASS(YBCityPickerViewController)

namespace {

constexpr const char* kCellIdentifier = "YBLocationPickerCell";
// Used with a strict less-than: a distance of 4.9 makes two places one, a distance of 5.0 keeps
// both rows.
constexpr double kSamePlaceDistance = 5.0;
constexpr double kSearchDelay = 1.5;
constexpr double kLoadingTextDelay = 0.5;
// The platform's backdrop style and blend mode, passed as they stand.
constexpr int64_t kBackdropStyle = 2030;
constexpr int64_t kOverlayBlendMode = 3;
// Bar heights: the navigation bar and the prompt line above it.
constexpr double kNavigationBarHeight = 44;
constexpr double kPromptHeight = 30;

// Made once per process (each test starts afresh).
struct PickerShared {
    double cellLeadingPadding = 0;
    std::optional<std::string> prompt;
};

PickerShared& shared()
{
    // Allocated once and never deleted, so references handed out stay good until the process ends.
    // The test hook assigns a fresh value into the same object instead of replacing it, which
    // keeps those references usable after a reset.
    static PickerShared* s = [] {
        auto* made = new PickerShared();
        kq::detail::addTestResetHook([made] { *made = PickerShared(); });
        return made;
    }();
    return *s;
}

std::string localized(const std::string& key)
{
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

bool isValidCoordinate(KQLocationCoordinate2D c)
{
    // The finite checks turn away NaN and infinity. The bounds are inclusive, so 90, -180 passes
    // and 90.1, 0 doesn't; 0, 0 counts as valid.
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90 &&
           std::fabs(c.longitude) <= 180;
}

std::shared_ptr<KQLocation> locationAt(KQLocationCoordinate2D coordinate)
{
    // Stamped with the time of the call, so two places made from one coordinate are separate
    // objects; the row merging compares places by distance, not identity.
    return KQLocation::initWithCoordinate(coordinate, 0, 0, -1, KQDate::now());
}

std::shared_ptr<KQLocation> offlineLocation(const KQOfflineCity& city)
{
    return locationAt({double(city.latitude), double(city.longitude)});
}

std::string describe(const YBCityPickerLocationList& rows)
{
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row->description());
    // Two rows give "(A, B)", an empty list gives "()".
    return "(" + KQString::join(names, ", ") + ")";
}

KQErrorRef pickError(const char* what)
{
    return KQError::make(kWeatherErrorDomain, 2, KQDictionary{{KQValue("reason"), KQValue(std::string(what))}});
}

}  // namespace

// MARK: - Rows

std::shared_ptr<YBCityPickerLocation> YBCityPickerLocation::locationWithSearchCompletion(
    const std::shared_ptr<KQLocalSearchCompletion>& completion)
{
    auto row = std::shared_ptr<YBCityPickerLocation>(new YBCityPickerLocation());
    row->searchCompletion_ = completion;
    // The map item is read once, here, and resolveLocation() prefers it to geocoding. A null
    // completion yields a row without a source, which resolveLocation() answers with an error.
    row->searchMapItem_ = completion ? completion->mapItem() : nullptr;
    return row;
}

std::shared_ptr<YBCityPickerLocation> YBCityPickerLocation::locationWithWeatherLocation(
    const std::shared_ptr<WeatherLocation>& location)
{
    auto row = std::shared_ptr<YBCityPickerLocation>(new YBCityPickerLocation());
    row->weatherLocation_ = location;
    return row;
}

std::shared_ptr<YBCityPickerLocation> YBCityPickerLocation::locationWithOfflineCity(const KQOfflineCity& city)
{
    auto row = std::shared_ptr<YBCityPickerLocation>(new YBCityPickerLocation());
    row->offlineCity_ = city;
    return row;
}

std::shared_ptr<KQLocation> YBCityPickerLocation::geoLocation() const
{
    // A completion row gives its own coordinate first and falls back to the map item's placemark.
    // With neither it returns null, and _updateDisplayedLocations() then leaves the row out.
    if (searchCompletion_) {
        if (auto coordinate = searchCompletion_->coordinate()) return locationAt(*coordinate);
        if (searchMapItem_ && searchMapItem_->placemark()) return searchMapItem_->placemark()->location();
        return nullptr;
    }
    if (weatherLocation_) return weatherLocation_->geoLocation();
    if (offlineCity_) return offlineLocation(*offlineCity_);
    return nullptr;
}

std::string YBCityPickerLocation::fullName() const
{
    // The tests run in another order than in geoLocation(), which makes no difference because each
    // factory fills a single kind of source.
    if (offlineCity_) return offlineCity_->displayName;
    if (weatherLocation_) return weatherLocation_->displayName();
    if (searchCompletion_) return searchCompletion_->calloutTitle();
    return {};
}

// MARK: - Cell

std::shared_ptr<YBLocationPickerCell> YBLocationPickerCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                         std::string reuseIdentifier)
{
    auto cell = std::shared_ptr<YBLocationPickerCell>(new YBLocationPickerCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    auto background = UXView::initWithFrame({});
    background->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(142 / 255.0, 142 / 255.0, 142 / 255.0, 0.72));
    cell->setSelectedBackgroundView(background);
    // Drawn as a backdrop overlay where the graphics can afford it.
    cell->selectedBlendMode_ = WeatherGraphicsQuality() >= 1 ? kOverlayBlendMode : 0;
    cell->layer()->setAllowsGroupOpacity(false);
    cell->layer()->setAllowsGroupBlending(false);
    cell->textLabel()->setAdjustsFontForContentSizeCategory(true);
    return cell;
}

UXTextAttributes YBLocationPickerCell::highlightTextAttributes()
{
    // Built on each call instead of cached, so the font follows the text size in force when a row
    // is filled in.
    UXTextAttributes attributes;
    attributes.foregroundColor = UXColor::whiteColor();
    attributes.font = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    return attributes;
}

UXTextAttributes YBLocationPickerCell::grayTextAttributes()
{
    UXTextAttributes attributes;
    attributes.foregroundColor = UXColor::colorWithWhiteAlpha(1, 0.3);
    attributes.font = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    return attributes;
}

void YBLocationPickerCell::setTextHighlightedText(const std::string& text, const std::string& highlight)
{
    // Cells are reused, so empty text has to clear the label or the previous row's name would
    // stay.
    if (text.empty()) {
        textLabel()->setAttributedText(nullptr);
        return;
    }
    // The whole text starts gray and the matching range turns white: "San Jose" searched with
    // "jose" recolours location 4, length 4. Without a match, or with an empty one, the text stays
    // gray throughout.
    auto styled = UXMutableAttributedString::initWithString(text, grayTextAttributes());
    if (auto range = KQLocalizedStandardRangeOfString(text, highlight); range && range->length > 0)
        styled->setAttributesRange(highlightTextAttributes(), {range->location, range->length});
    textLabel()->setAttributedText(styled->immutableCopy());
}

std::string YBLocationPickerCell::_contentString() { return textLabel()->text().value_or(""); }

void YBLocationPickerCell::layoutSubviews()
{
    // The base class goes first because the content view and label frames read below come from its
    // pass.
    UXTableViewCell::layoutSubviews();
    auto content = contentView();
    GRRect frame = textLabel()->frame();
    double padding = YBCityPickerViewController::cellLeadingPadding();
    // The padding is measured from the root view's leading edge, but the label is placed inside
    // the content view. Left to right, the content view's offset is therefore subtracted: padding
    // 60 and a content view at 16 give x 44.
    double x = UXIsRightToLeft() ? content->frame().minX() : padding - content->frame().minX();
    textLabel()->setFrame(GRRect(x, frame.y(), content->bounds().width() - padding, frame.height()));
}

void YBLocationPickerCell::setBackgroundColor(UXColorRef color)
{
    // The content view and the label get the colour too, since either could otherwise cover the
    // cell's with its own.
    UXView::setBackgroundColor(color);
    contentView()->setBackgroundColor(color);
    textLabel()->setBackgroundColor(color);
}

// MARK: - Touch button

std::shared_ptr<YBTouchButton> YBTouchButton::initWithFrame(GRRect frame)
{
    auto button = std::shared_ptr<YBTouchButton>(new YBTouchButton());
    button->_initWithFrame(frame);
    return button;
}

bool YBTouchButton::pointInsideWithEvent(GRPoint point, const UXEvent* event) const
{
    // An unset touch size means the button's normal hit test.
    if (touchSize_.width == 0 && touchSize_.height == 0) return UXButton::pointInsideWithEvent(point, event);
    GRRect b = bounds();
    // Centred on the button and free to reach beyond its bounds: a 20 by 20 button with a touch
    // size of 44 by 44 accepts x from -12 up to, but not including, 32.
    GRRect area(b.midX() - touchSize_.width / 2, b.midY() - touchSize_.height / 2, touchSize_.width,
                touchSize_.height);
    return point.x >= area.minX() && point.x < area.maxX() && point.y >= area.minY() && point.y < area.maxY();
}

std::string YBWeatherDescription(const KQLocation& location)
{
    std::string when =
        KQLocalizedStringFromDate(location.timestamp(), KQDateFormatterStyle::Short, KQDateFormatterStyle::Medium);
    // Reads like "+37.50000000,-122.25000000 +/-65m @ " followed by the time; the plus sign is
    // written out too.
    return KQFormat("%+.8f,%+.8f +/-%.0fm @ %@", location.coordinate().latitude, location.coordinate().longitude,
                    location.horizontalAccuracy(), when);
}

// MARK: - Picker

std::shared_ptr<YBCityPickerViewController> YBCityPickerViewController::init()
{
    auto picker = std::shared_ptr<YBCityPickerViewController>(new YBCityPickerViewController());
    picker->_initWithLayoutNameBundle(std::nullopt, nullptr);
    picker->localSearchCompleter_ = KQLocalSearchCompleter::init();
    picker->localSearchCompleter_->setEntriesType(4);
    // Set in the factory and not in the constructor, because the shared pointer passed here exists
    // only once the object has an owner.
    picker->localSearchCompleter_->setDelegate(picker);
    return picker;
}

YBCityPickerViewController::~YBCityPickerViewController()
{
    // A picker may die before its view loads or any text is typed, so the timer and the search bar
    // can both be null here.
    if (geocoderTimer_) geocoderTimer_->invalidate();
    if (searchField_) searchField_->setDelegate({});
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

// Static, as cells hold no pointer to the picker. The value is shared by the whole process and is
// 0 until viewDidLayoutSubviews() first measures it.
double YBCityPickerViewController::cellLeadingPadding() { return shared().cellLeadingPadding; }

std::weak_ptr<YBCityPickerViewController> YBCityPickerViewController::weakSelf()
{
    // Needs a shared_ptr owner, so neither the constructor nor the destructor may call this:
    // shared_from_this() has no live owner to share with there.
    return kq::as<YBCityPickerViewController>(shared_from_this());
}

void YBCityPickerViewController::loadView()
{
    auto root = UXView::initWithFrame(UXScreen::mainScreen()->bounds());
    setView(root);
    // The platform's backdrop (style 2030) stands behind everything, the root's size.
    backdropView_ = UXView::initWithFrame(root->bounds());
    backdropView_->setTag(kBackdropStyle);
    // Added first so that later subviews draw above it. For the same reason the message label goes
    // in after the table.
    root->addSubview(backdropView_);
    // The prompt has to be set before layout, as topLayoutLength() makes room for it.
    _updatePlaceholderLabel();

    completionTable_ = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Plain);
    completionTable_->setDelegate(weakSelf());
    completionTable_->setDataSource(weakSelf());
    auto& metrics = completionTable_->metrics();
    metrics.showsContentOnTapAndHold = true;
    metrics.estimatedRowHeight = YBLocationPickerCell::height();
    metrics.automaticRowHeight = true;
    metrics.separatorStyle = 0;
    metrics.separatorColor = UXColor::colorWithWhiteAlpha(0.52, 1.0);
    metrics.separatorBlendMode = kOverlayBlendMode;
    completionTable_->setBackgroundColor(UXColor::clearColor());
    completionTable_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return YBLocationPickerCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        kCellIdentifier);
    root->addSubview(completionTable_);

    tablePlaceholderLabel_ = UXLabel::initWithFrame({});
    tablePlaceholderLabel_->setBackgroundColor(UXColor::clearColor());
    tablePlaceholderLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    tablePlaceholderLabel_->setTextColor(UXColor::colorWithWhiteAlpha(1, 0.3));
    tablePlaceholderLabel_->setAdjustsFontSizeToFitWidth(true);
    // A long message may shrink to 12/17, about 0.71, of its font size: 17 points go down to 12
    // before the text is cut off.
    tablePlaceholderLabel_->setMinimumScaleFactor(12.0 / 17.0);
    root->addSubview(tablePlaceholderLabel_);
}

void YBCityPickerViewController::viewDidLoad()
{
    searchField_ = UXSearchBar::initWithFrame({});
    auto& traits = searchField_->traits();
    traits.translucent = true;
    traits.style = UXSearchBarStyle::Minimal;
    traits.clearBackgroundImage = true;
    traits.backdropStyle = kBackdropStyle;
    traits.autocapitalizationType = 1;  // words
    traits.keyboardType = 0;
    traits.keyboardAppearance = 1;      // dark
    traits.autocorrectionType = 1;      // no
    traits.textContentType = "addressCityAndState";
    traits.centersPlaceholder = false;
    searchField_->setDelegate(weakSelf());
    navigationItem()->setTitleView(searchField_);
    // No navigation bar is drawn here: the bar sits at the top of the root
    // view, where the navigation bar would show it, so it can take the keyboard.
    view()->addSubview(searchField_);
    // Held weakly by the button's action: the picker owns its navigation item and, through it, the
    // button, so a strong capture would form a cycle and keep the picker alive.
    std::weak_ptr<YBCityPickerViewController> weak = weakSelf();
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel,
                                                           [weak](UXBarButtonItem&) {
                                                               if (auto self = weak.lock()) self->cancel();
                                                           }),
        false);

    auto& center = KQNotificationCenter::defaultCenter();
    auto main = KQQueue::main();
    // Limited to this bar's own text field, so typing elsewhere starts no search here. The
    // handlers get the picker as a parameter and capture nothing.
    observers_.push_back(center.addObserver<YBCityPickerViewController>(
        weak, UXTextFieldTextDidChangeNotification, searchField_->searchField().get(), nullptr,
        [](YBCityPickerViewController& self, const KQNotification&) { self._searchFieldTextDidChange(); }));
    // Lets scrollViewWillBeginDragging() know whether there is a keyboard to put away. The flag
    // goes up as the keyboard starts to appear and comes down once it is fully hidden.
    observers_.push_back(center.addObserver<YBCityPickerViewController>(
        weak, UXKeyboardWillShowNotification, nullptr, nullptr,
        [](YBCityPickerViewController& self, const KQNotification&) { self.keyboardShowing_ = true; }));
    observers_.push_back(center.addObserver<YBCityPickerViewController>(
        weak, UXKeyboardDidHideNotification, nullptr, nullptr,
        [](YBCityPickerViewController& self, const KQNotification&) { self.keyboardShowing_ = false; }));
    observers_.push_back(center.addObserver<YBCityPickerViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, main,
        [](YBCityPickerViewController& self, const KQNotification&) { self.contentSizeCategoryDidChange(); }));
    _updateCompletionTablePlaceholder();
}

void YBCityPickerViewController::viewWillAppear(bool animated)
{
    UXViewController::viewWillAppear(animated);
    searchField_->becomeFirstResponder();
}

double YBCityPickerViewController::topLayoutLength()
{
    // No bars are drawn here: the status bar's inset, the navigation bar and the prompt line.
    double top = view()->safeAreaInsets().top + kNavigationBarHeight;
    // With an inset of 20 this gives 20 + 44 = 64, or 94 with a prompt.
    return navigationItem()->prompt().empty() ? top : top + kPromptHeight;
}

void YBCityPickerViewController::viewDidLayoutSubviews()
{
    UXViewController::viewDidLayoutSubviews();
    GRRect b = view()->bounds();
    double top = topLayoutLength();
    backdropView_->setFrame(b);
    // In a root 667 high with top at 94, the table gets the remaining 573 and the search bar spans
    // 50 to 94, directly above it.
    completionTable_->setFrame(GRRect(0, top, b.width(), b.height() - top));
    // The search bar spans the navigation bar, which spans the root.
    searchField_->setFrame(GRRect(0, top - kNavigationBarHeight, b.width(), kNavigationBarHeight));
    // Laid out at once because the measurements below need the text field's frame and editing area
    // at the new size.
    searchField_->layoutSubviews();
    const auto& field = searchField_->searchField();
    GRRect editing = searchField_->editingRectForBounds(field->bounds());
    double fieldX = searchField_->frame().x() + field->frame().x();
    // The distance from the leading edge to where typed text begins, which cells and the label use
    // to line up with it. In a root 375 wide, with the field at 8 and an editing area from 30 to
    // 329, it is 8 + 30 = 38 left to right and 375 - 337 = 38 right to left.
    shared().cellLeadingPadding = UXIsRightToLeft() ? b.width() - (fieldX + editing.maxX()) : fieldX + editing.minX();
    GRRect label = tablePlaceholderLabel_->frame();
    // Right to left, x is still the left edge, so the text's width comes off as well: 375 - 38 -
    // 100 = 237 for a loading text 100 wide.
    double x = UXIsRightToLeft() ? b.width() - shared().cellLeadingPadding - placeholderTextLength()
                                 : shared().cellLeadingPadding;
    tablePlaceholderLabel_->setFrame(GRRect(x, top, label.width(), label.height()));
}

double YBCityPickerViewController::placeholderTextLength() const
{
    return UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->widthOfText(localized("VALIDATING_CITY"));
}

void YBCityPickerViewController::contentSizeCategoryDidChange()
{
    // Read before the reload, while it still describes what is on screen. The row list doesn't
    // change here, so the first path stays in range.
    auto visible = completionTable_->indexPathsForVisibleRows();
    completionTable_->reloadData();
    if (!visible.empty()) completionTable_->scrollToRowAtIndexPathAtScrollPositionAnimated(visible.front(), 1, false);
}

// Sets the navigation item's prompt, not tablePlaceholderLabel_. The text is chosen on the first
// call and reused by later pickers, so a change of locale afterwards doesn't alter it.
void YBCityPickerViewController::_updatePlaceholderLabel()
{
    auto& prompt = shared().prompt;
    if (!prompt) {
        prompt = KQLocale::currentLocale()->countryCode() == "GB"
                     ? std::string("Enter town, city, postcode, or airport location")
                     : localized("Enter city, zip code, or airport location");
    }
    navigationItem()->setPrompt(*prompt);
}

// MARK: Showing

void YBCityPickerViewController::didShow() { isShowing_ = true; }

void YBCityPickerViewController::willHide()
{
    // From here on setNetworkReachable() only records changes and starts no search.
    isShowing_ = false;
    _cancelValidation();
    _setAutocompleteValidationState(0);
    _setGeocodeValidationState(0);
    // The bar is missing if the view was never loaded.
    if (searchField_) searchField_->resignFirstResponder();
}

void YBCityPickerViewController::setNetworkReachable(bool reachable)
{
    if (reachable == networkReachable_) return;
    networkReachable_ = reachable;
    if (!isShowing_) return;
    _updateCompletionTablePlaceholder();
    // Regaining the network repeats the completer's search alone; the offline cities stay as they
    // are.
    if (reachable) _executeAutocompleteLocation();
}

void YBCityPickerViewController::cancel()
{
    if (auto d = delegate()) d->cityPickerViewControllerHideLocationPickerAnimatedCompletion(*this, true, nullptr);
    // Stops a pending search, which would otherwise fire after the user has left.
    cancelTimer();
}

UXInterfaceOrientationMask YBCityPickerViewController::supportedInterfaceOrientations() const
{
    auto traits = UXTraitCollection::forWindowSize(UXScreen::mainScreen()->bounds().size);
    return traits.horizontalSizeClass == UXUserInterfaceSizeClass::Regular ? UXInterfaceOrientationMask::All
                                                                            : UXInterfaceOrientationMask::Portrait;
}

// MARK: Typing

void YBCityPickerViewController::_searchFieldTextDidChange()
{
    // A text change that arrives during a drag of the list starts no search and leaves a running
    // timer alone.
    if (completionTable_->isDragging()) return;
    // Each change restarts the wait, so the completer is asked only after a pause in typing:
    // changes at 0 s and 1 s lead to one timed search at 2.5 s.
    cancelTimer();
    if (!searchField_->text().empty()) {
        _executeOfflineCitySearch();
        std::weak_ptr<YBCityPickerViewController> weak = weakSelf();
        geocoderTimer_ = KQTimer::scheduledTimer(kSearchDelay, false, [weak](const KQTimerRef&) {
            if (auto self = weak.lock()) self->geocoderTimerFired();
        });
    } else {
        _cancelValidation();
        _setAutocompleteValidationState(0);
        _setGeocodeValidationState(0);
    }
}

void YBCityPickerViewController::geocoderTimerFired()
{
    cancelTimer();
    _executeOfflineCitySearch();
    _executeAutocompleteLocation();
}

void YBCityPickerViewController::searchBarSearchButtonClicked(UXSearchBar&)
{
    _executeOfflineCitySearch();
    _executeAutocompleteLocation();
}

void YBCityPickerViewController::cancelTimer()
{
    if (geocoderTimer_) geocoderTimer_->invalidate();
    geocoderTimer_.reset();
}

void YBCityPickerViewController::_cancelValidation()
{
    // The timer stops in either case; the stored results are touched only while the picker is
    // showing.
    cancelTimer();
    if (!isShowing_) return;
    setAutocompletedLocations(nullptr);
    offlineLocations_.clear();
}

// MARK: Searching

void YBCityPickerViewController::_executeAutocompleteLocation()
{
    // Marked as under way before the query goes out; either completer callback, result or failure,
    // brings the state to 2.
    _setAutocompleteValidationState(1);
    localSearchCompleter_->setQueryFragment(searchField_->text());
}

void YBCityPickerViewController::completerDidUpdateResults(KQLocalSearchCompleter& completer, bool)
{
    auto rows = std::make_shared<YBCityPickerLocationList>();
    // Completions without a title are left out, as fullName() would give their rows no text.
    for (const auto& completion : completer.results())
        if (completion && !completion->calloutTitle().empty())
            rows->push_back(YBCityPickerLocation::locationWithSearchCompletion(completion));
    std::weak_ptr<YBCityPickerViewController> weak = weakSelf();
    // The picker's lists and table are changed on the main queue only after the rows are built. If
    // the picker has gone by then, the block does nothing.
    KQQueue::main()->async([weak, rows] {
        auto self = weak.lock();
        if (!self) return;
        // The rows go in before the state turns 2. The other way round, the label could announce
        // that nothing was found while results were at hand.
        self->setAutocompletedLocations(rows);
        self->_setAutocompleteValidationState(2);
    });
}

void YBCityPickerViewController::completerDidFailWithError(KQLocalSearchCompleter&, const KQErrorRef& error)
{
    std::weak_ptr<YBCityPickerViewController> weak = weakSelf();
    KQQueue::main()->async([weak, error] {
        auto self = weak.lock();
        if (!self) return;
        KQLogError(YBLogForCategory(4), "Search completer failed with error: %@", error);
        // A failure counts as finished too, so the label can move on from its loading text. Rows
        // from an earlier search stay.
        self->_setAutocompleteValidationState(2);
    });
}

void YBCityPickerViewController::setAutocompletedLocations(std::shared_ptr<const YBCityPickerLocationList> locations)
{
    // Compares pointers, not contents: each result set is a new list and so rebuilds the rows,
    // while clearing a list that is already null does nothing.
    bool changed = locations != autocompletedLocations_;
    autocompletedLocations_ = std::move(locations);
    if (changed) _updateDisplayedLocations();
}

void YBCityPickerViewController::_executeOfflineCitySearch()
{
    ++offlineSearches_;
    _setGeocodeValidationState(1);
    // Where global search is supported, the stored offline cities aren't touched and this call
    // just moves the state on and refreshes the display.
    if (!KQMapsCountryConfiguration::boolForKey(KQMapsSupportsGlobalSearchInWeatherKey, true)) {
        KQLogDefault(YBLogForCategory(3), "Global Search not supported! Using XWCityManager to complete search.");
        auto cities = KQOfflineCityManager::sharedManager().citiesMatchingName(searchField_->text(), true);
        // Stable, so cities of equal name keep the order in which the manager returned them.
        std::stable_sort(cities.begin(), cities.end(),
                         [](const KQOfflineCity& a, const KQOfflineCity& b) { return a.name < b.name; });
        offlineLocations_ = std::move(cities);
    }
    _setGeocodeValidationState(2);
    _updateDisplayedLocations();
    _updateCompletionTablePlaceholder();
}

// The states run from 0 for no search through 1 for one under way to 2 for finished. The label
// depends on them, so each change refreshes it.
void YBCityPickerViewController::_setAutocompleteValidationState(uint64_t state)
{
    autocompleteValidationState_ = state;
    _updateCompletionTablePlaceholder();
}

void YBCityPickerViewController::_setGeocodeValidationState(uint64_t state)
{
    geocodeValidationState_ = state;
    _updateCompletionTablePlaceholder();
}

void YBCityPickerViewController::_updateDisplayedLocations()
{
    displayedLocations_.clear();
    // Looks at the rows accepted so far, so the first of several near places wins. A row without a
    // valid coordinate is passed over in the comparison.
    auto closeToARow = [this](const KQLocation& place) {
        for (const auto& row : displayedLocations_) {
            auto other = row->geoLocation();
            if (other && isValidCoordinate(other->coordinate()) && place.distanceFromLocation(*other) < kSamePlaceDistance)
                return true;
        }
        return false;
    };
    // Completer rows go in first, so when an offline city lies near one of them it is the offline
    // city that is dropped.
    if (autocompletedLocations_)
        for (const auto& row : *autocompletedLocations_) {
            auto place = row->geoLocation();
            if (!place || closeToARow(*place)) continue;
            displayedLocations_.push_back(row);
        }
    size_t front = 0;
    for (const auto& city : offlineLocations_) {
        auto place = offlineLocation(city);
        if (!isValidCoordinate(place->coordinate())) {
            KQLogDefault(YBLogForCategory(3), "Offline City %@ has invalid coordinate %@", city.name, place);
            continue;
        }
        if (closeToARow(*place)) continue;
        // Offline cities go above the completer rows yet keep their own order, which is what the
        // growing index is for: X and then Y put into A, B give X, Y, A, B. Inserting at the very
        // beginning each time would give Y, X.
        displayedLocations_.insert(displayedLocations_.begin() + std::ptrdiff_t(front++),
                                   YBCityPickerLocation::locationWithOfflineCity(city));
    }
    KQLogDefault(YBLogForCategory(3), "Displayed locations: %{private}@", describe(displayedLocations_));
    if (completionTable_) completionTable_->reloadData();
}

// MARK: The message

void YBCityPickerViewController::_updateCompletionTablePlaceholder()
{
    if (!tablePlaceholderLabel_) return;
    // Both sources must have finished before an empty list may be reported as no results.
    bool done = autocompleteValidationState_ == 2 && geocodeValidationState_ == 2;
    bool rows = !displayedLocations_.empty();
    bool waiting = false;
    // A missing network takes precedence over the other messages, but the last line still hides
    // the label when there are rows to show.
    if (!networkReachable_) {
        tablePlaceholderLabel_->setText(localized("Network unavailable."));
        tablePlaceholderLabel_->sizeToFit();
        shrinkPlaceholderLabelIfNeeded();
    } else if (searchField_ && !searchField_->text().empty() && !rows) {
        if (done) {
            tablePlaceholderLabel_->setText(localized("No results found."));
        } else {
            waiting = true;
            // The label keeps its present text until the delayed block runs, and the hidden state
            // below is worked out from that text.
            scheduleLoadingPlaceholderText();
        }
        tablePlaceholderLabel_->sizeToFit();
        shrinkPlaceholderLabelIfNeeded();
    } else {
        tablePlaceholderLabel_->setText(std::nullopt);
    }
    // Called for each outcome but waiting, where a late loading text would overwrite the message
    // just chosen.
    if (!waiting) cancelLoadingPlaceholderText();
    bool empty = tablePlaceholderLabel_->text().value_or("").empty();
    tablePlaceholderLabel_->setHidden(empty || rows);
}

void YBCityPickerViewController::scheduleLoadingPlaceholderText()
{
    std::weak_ptr<YBCityPickerViewController> weak = weakSelf();
    // The block acts only if the generation is still the one captured here, so a queued block has
    // no effect once the number has moved on.
    uint64_t generation = loadingPlaceholderGeneration_;
    KQQueue::main()->after(kLoadingTextDelay, [weak, generation] {
        auto self = weak.lock();
        if (self && self->loadingPlaceholderGeneration_ == generation) self->_showLoadingPlaceholderText();
    });
}

void YBCityPickerViewController::_showLoadingPlaceholderText()
{
    cancelLoadingPlaceholderText();
    tablePlaceholderLabel_->setText(localized("VALIDATING_CITY"));
    tablePlaceholderLabel_->sizeToFit();
    // Checked again because rows may have arrived since the block was queued.
    tablePlaceholderLabel_->setHidden(!displayedLocations_.empty());
    shrinkPlaceholderLabelIfNeeded();
}

void YBCityPickerViewController::shrinkPlaceholderLabelIfNeeded()
{
    GRRect frame = tablePlaceholderLabel_->frame();
    // sizeToFit() made the label as high as its text; here it takes the row height, scaled for the
    // current text size.
    double height = UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(
        YBLocationPickerCell::height());
    frame = GRRect(frame.x(), frame.y(), frame.width(), height);
    double rootWidth = view()->bounds().width();
    if (UXIsRightToLeft()) {
        // The overhang is cut at the left edge while the right edge stays put: x -20 with width
        // 300 becomes x 0 with width 280.
        if (frame.minX() < 0) frame = GRRect(0, frame.y(), frame.width() + frame.minX(), frame.height());
    } else if (frame.maxX() > rootWidth) {
        // Cut at the right edge: x 38 with width 400 in a root 375 wide becomes 337 wide, and the
        // text then shrinks to fit within the label's minimum scale.
        frame = GRRect(frame.x(), frame.y(), rootWidth - frame.minX(), frame.height());
    }
    tablePlaceholderLabel_->setFrame(frame);
}

// MARK: The list

int64_t YBCityPickerViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t)
{
    return int64_t(displayedLocations_.size());
}

std::shared_ptr<UXTableViewCell> YBCityPickerViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                           UXIndexPath path)
{
    auto cell = kq::as<YBLocationPickerCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    // A path outside the current list gets the cell back unfilled instead of reading past the end.
    if (!cell || path.row < 0 || size_t(path.row) >= displayedLocations_.size()) return cell;
    cell->setTextHighlightedText(displayedLocations_[size_t(path.row)]->fullName(), searchField_->text());
    return cell;
}

void YBCityPickerViewController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell,
                                                                          UXIndexPath)
{
    // The cast reaches the picker cell's own setter, which clears the content view and the label
    // as well.
    if (auto* row = dynamic_cast<YBLocationPickerCell*>(&cell)) row->setBackgroundColor(UXColor::clearColor());
    else cell.setBackgroundColor(UXColor::clearColor());
}

void YBCityPickerViewController::scrollViewWillBeginDragging(UXTableView&)
{
    // An empty list leaves the keyboard up; dragging puts it away only when there are rows it
    // could cover.
    if (keyboardShowing_ && !displayedLocations_.empty()) searchField_->resignFirstResponder();
}

bool YBCityPickerViewController::textFieldShouldBeginEditing(UXSearchBar&)
{
    // Refuses focus while a finger is on the list, so a touch there can't bring the keyboard back.
    // Before the table exists, editing is allowed.
    return !completionTable_ || !completionTable_->isTracking();
}

// MARK: Picking

void YBCityPickerViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path)
{
    if (path.row < 0 || size_t(path.row) >= displayedLocations_.size()) return;
    // Keeps the row itself, not just its path: new results can rebuild the list while geocoding
    // runs, and the index might then mean another row.
    auto row = displayedLocations_[size_t(path.row)];
    std::weak_ptr<YBCityPickerViewController> weak = weakSelf();
    resolveLocation(row, [weak, path, row](const std::shared_ptr<WeatherLocation>& location, const KQErrorRef& error) {
        if (auto self = weak.lock()) self->finishPick(path, row, location, error);
    });
}

void YBCityPickerViewController::resolveLocation(
    const std::shared_ptr<YBCityPickerLocation>& row,
    std::function<void(const std::shared_ptr<WeatherLocation>&, const KQErrorRef&)> done)
{
    // The map item comes first because it needs no geocoding. If it yields no location, the pick
    // fails here without trying the completion.
    if (const auto& item = row->searchMapItem()) {
        auto location = WeatherLocation::initWithMapItem(*item);
        // Rows with a map item, a weather location or an offline city call done before this method
        // returns, while geocoded rows call it later on the main queue. A caller has to cope with
        // both.
        done(location, location ? nullptr : pickError("map item without a place"));
        return;
    }
    if (const auto& completion = row->searchCompletion()) {
        // Takes the first match and ignores the rest. No matches give null, which both geocoding
        // attempts treat as a failure.
        auto first = [](const std::vector<std::shared_ptr<KQMapItem>>& items) -> std::shared_ptr<WeatherLocation> {
            return items.empty() ? nullptr : WeatherLocation::initWithMapItem(*items.front());
        };
        KQMapGeocoder::geocodeSearchCompletion(completion, [completion, done, first](const auto& items,
                                                                                     const KQErrorRef& error) {
            // The items and the error are copied into the block, since the references passed to
            // the callback may not outlive it.
            KQQueue::main()->async([completion, done, first, items, error] {
                auto location = error ? nullptr : first(items);
                if (location) return done(location, nullptr);
                // The geocoder can find nothing without reporting an error, so one is made here;
                // done then has a reason whenever it gets no location.
                KQErrorRef failure = error ? error : pickError("no place found");
                auto coordinate = completion->coordinate();
                if (!coordinate || !isValidCoordinate(*coordinate)) return done(nullptr, failure);
                // A second attempt, by coordinate, after the completion itself led to no place.
                // From here on the second attempt's error is the one reported.
                KQMapGeocoder::geocodeCoordinate(*coordinate, [done, first](const auto& again, const KQErrorRef& second) {
                    KQQueue::main()->async([done, first, again, second] {
                        auto retried = second ? nullptr : first(again);
                        if (retried) return done(retried, nullptr);
                        KQErrorRef failed = second ? second : pickError("no place found");
                        KQLogError(YBLogForCategory(0), "Geocode Error: %@", failed);
                        done(nullptr, failed);
                    });
                });
            });
        });
        return;
    }
    if (const auto& weatherLocation = row->weatherLocation()) {
        done(weatherLocation, nullptr);
        return;
    }
    if (const auto& city = row->offlineCity()) {
        WeatherLocation::Fields fields;
        fields.city = city->name;
        fields.country = city->countryName;
        fields.timeZone = city->timeZoneName;
        fields.countryAbbreviation = city->localeCode;
        fields.coordinate = {double(city->latitude), double(city->longitude)};
        fields.locationID = city->classicIdentifier;
        // The location gets the name without its country, whereas the row in the list shows
        // displayName.
        fields.displayName = city->displayNameWithoutCountry;
        done(WeatherLocation::initWithFields(std::move(fields)), nullptr);
        return;
    }
    // Reached by a row with no source at all. done still runs, so the caller can finish the pick
    // and deselect the row.
    done(nullptr, pickError("row without a source"));
}

void YBCityPickerViewController::finishPick(UXIndexPath path, const std::shared_ptr<YBCityPickerLocation>& row,
                                            const std::shared_ptr<WeatherLocation>& location, const KQErrorRef& error)
{
    if (location) {
        // The pick is reported from the completion of the hiding, not before. The delegate is
        // looked up afresh then, as it or the picker may have gone in the meantime.
        std::weak_ptr<YBCityPickerViewController> weak = weakSelf();
        if (auto d = delegate())
            d->cityPickerViewControllerHideLocationPickerAnimatedCompletion(*this, true, [weak, location] {
                auto self = weak.lock();
                if (!self) return;
                if (auto d = self->delegate()) d->cityPickerViewControllerDidPickLocation(*self, location);
            });
        KQLogDefault(YBLogForCategory(3), "Selected location %{private}@", location);
    } else {
        // A failure is only logged and the picker isn't hidden, so another row can be chosen.
        KQLogError(YBLogForCategory(3), "Failed to add location %{private}@ with error: %@", row, error);
    }
    // Runs after success and failure alike, so the picked row doesn't stay highlighted.
    completionTable_->deselectRowAtIndexPathAnimated(path, true);
}
