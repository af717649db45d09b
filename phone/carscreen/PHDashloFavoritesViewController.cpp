/*
 * Lists the favourite contacts on the car screen and dials a chosen row as an audio call. Entries
 * arrive from the favourites controller, either when the view appears with no list yet or when a
 * change notification comes in. Both routes end in one reload step, which stores the list only if
 * it differs and then refreshes the table at once or marks it for the next appearance. Row count,
 * cells and selection all read that stored list, and a row it does not cover yields a null entry
 * that callers must check.
 */
#include "phone/carscreen/PHDashloFavoritesViewController.h"

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloUtilities.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(PHDashloFavoritesTableViewCell)
KQ_REGISTER_CLASS(PHDashloFavoritesViewController)

namespace {
// Used both to dequeue and to create cells; the two must match or no cell would ever be found for
// reuse.
constexpr const char kCellIdentifier[] = "PHDashloFavoritesTableViewCell";

// Looks the key up in the "Favorites" table and gives an empty string when there is no main
// bundle.
std::string favoritesString(const std::string& key) {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Favorites") : std::string();
}

std::shared_ptr<UXLabel> rowLabel(const UXFontRef& font, float compressionResistance) {
    auto label = PHDashloRowLabel(font);
    label->setContentCompressionResistancePriorityForAxis(compressionResistance, 0);
    return label;
}
}  // namespace

std::shared_ptr<PHDashloFavoritesTableViewCell> PHDashloFavoritesTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHDashloFavoritesTableViewCell>(new PHDashloFavoritesTableViewCell());
    cell->_initDashloCell(style, std::move(reuseIdentifier));
    auto& content = cell->contentView();
    // The priorities decide who yields when a row is too narrow: the name at 250 is shortened
    // first, while the type label at 1000 keeps its full text.
    cell->nameLabel_ = rowLabel(UXFont::systemFontOfSize(16), 250);
    cell->phoneNumberTypeLabel_ = rowLabel(UXFont::systemFontOfSize(12), 1000);
    cell->avatarView_ = PCAvatarView::initWithFrame({});
    // The avatar starts with an empty frame; left translated, that frame would turn into
    // constraints that clash with the 28-point size set below.
    cell->avatarView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The views must join the content view before activation, because constraints between views
    // need a common ancestor.
    for (const std::shared_ptr<UXView>& view : {std::shared_ptr<UXView>(cell->nameLabel_), std::shared_ptr<UXView>(cell->phoneNumberTypeLabel_),
                                                std::shared_ptr<UXView>(cell->avatarView_)})
        content->addSubview(view);
    auto& name = cell->nameLabel_;
    auto& type = cell->phoneNumberTypeLabel_;
    auto& avatar = cell->avatarView_;
    // The name starts at 54 points: the avatar covers 12 to 40, which leaves a gap of 14. The
    // separator inset in viewDidLoad uses the same 54, so change them together.
    std::vector<UXLayoutConstraintRef> constraints =
        UXLayoutConstraint::constraintsWithVisualFormat("|-54-[nameLabel]", {}, {{"nameLabel", name}});
    // The name's end is an upper bound, not a fixed position: a short name keeps its natural
    // width, and a long one stops 10 points before the type label.
    for (auto c : {name->trailingAnchor().constraintLessThanOrEqualToAnchor(type->leadingAnchor(), -10),
                   type->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -12),
                   name->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
                   type->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
                   avatar->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 12),
                   avatar->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor())})
        constraints.push_back(c);
    constraints.push_back(UXLayoutConstraint::constraintWithAnchors(avatar->widthAnchor(), UXLayoutRelation::Equal, std::nullopt, 1, 28));
    constraints.push_back(UXLayoutConstraint::constraintWithAnchors(avatar->heightAnchor(), UXLayoutRelation::Equal, std::nullopt, 1, 28));
    UXLayoutConstraint::activateConstraints(constraints);
    return cell;
}

// Takes the shared services and starts observing, but loads no entries; the list stays unset until
// the first appearance or change notification. The callback captures nothing and is handed the
// controller as an argument, so it does not keep the controller alive.
std::shared_ptr<PHDashloFavoritesViewController> PHDashloFavoritesViewController::init() {
    auto made = std::shared_ptr<PHDashloFavoritesViewController>(new PHDashloFavoritesViewController());
    made->_initDashloTableController();
    auto services = XNApplicationServices::sharedInstance();
    made->callProviderManager_ = services->callProviderManager();
    made->favoritesController_ = services->favoritesController();
    made->keep(KQNotificationCenter::defaultCenter().addObserver<PHDashloFavoritesViewController>(
        made, KJFavoritesControllerFavoritesEntriesDidChangeNotification, nullptr, nullptr,
        [](PHDashloFavoritesViewController& self, const KQNotification& n) {
            self.handleKJFavoritesControllerFavoritesEntriesDidChangeNotification(n);
        }));
    return made;
}

void PHDashloFavoritesViewController::viewWillAppear(bool animated) {
    PHDashloGenericTableViewController::viewWillAppear(animated);
    // Only an unset list triggers this load. An empty list counts as loaded, and later changes
    // come through the notification.
    if (!favoritesEntries_ && favoritesController_) reloadDataForFavoritesEntries(favoritesController_->favoritesEntries());
}

void PHDashloFavoritesViewController::viewDidLoad() {
    PHDashloGenericTableViewController::viewDidLoad();
    mainTableView()->metrics().separatorInset = {0, 54, 0, 0};
}

// Replaces the stored list if it differs, then calls the handler, if there is one, before
// returning. The handler therefore already sees the new list.
void PHDashloFavoritesViewController::setFavoritesEntriesCompletionHandler(std::optional<std::vector<PCFavoritesEntryRef>> entries,
                                                                         std::function<void(bool changed)> handler) {
    auto same = [&] {
        // Unset and empty are different states, so going from unset to an empty list reports a
        // change.
        if (!entries || !favoritesEntries_) return !entries && !favoritesEntries_;
        if (entries->size() != favoritesEntries_->size()) return false;
        for (size_t i = 0; i < entries->size(); ++i) {
            const auto& a = (*entries)[i];
            const auto& b = (*favoritesEntries_)[i];
            // The same pointer, or two nulls, match without a call to isEqual; one null against an
            // entry is a difference. Order counts: A, B against B, A is a change when A and B are
            // not equal.
            if (a != b && (!a || !b || !a->isEqual(*b))) return false;
        }
        return true;
    };
    // Must be worked out before the move below, which empties the argument being compared.
    const bool changed = !same();
    if (changed) favoritesEntries_ = std::move(entries);
    if (handler) handler(changed);
}

void PHDashloFavoritesViewController::reloadDataForFavoritesEntries(std::vector<PCFavoritesEntryRef> entries) {
    std::weak_ptr<PHDashloFavoritesViewController> weak = self<PHDashloFavoritesViewController>();
    setFavoritesEntriesCompletionHandler(std::move(entries), [weak](bool changed) {
        auto self = weak.lock();
        if (!changed || !self) return;
        // Off screen, the reload is only flagged, so several changes while hidden lead to one flag
        // and not several reloads.
        if (self->viewIsInAppearedState()) {
            if (self->mainTableView()) self->mainTableView()->reloadData();
        } else {
            self->setTableViewReloadIsRequiredOnViewWillAppear(true);
        }
    });
}

// Reads the list from the sender itself; a notification with no object, or one of another type, is
// ignored.
void PHDashloFavoritesViewController::handleKJFavoritesControllerFavoritesEntriesDidChangeNotification(const KQNotification& notification) {
    auto object = notification.strongObject();
    auto controller = std::dynamic_pointer_cast<const KJFavoritesController>(object);
    if (controller) reloadDataForFavoritesEntries(controller->favoritesEntries());
}

// Also switches the empty-list banner, so it follows the list each time the table asks for the
// count. An unset list counts as zero rows.
int64_t PHDashloFavoritesViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    const int64_t count = favoritesEntries_ ? static_cast<int64_t>(favoritesEntries_->size()) : 0;
    setNoContentBannerShown(count == 0);
    return count;
}

// An empty identifier means telephony, as does the phone application's own. Others are matched
// against the known providers, first match winning; null means none was found, and the row then
// shows no type label.
WXCallProviderRef PHDashloFavoritesViewController::providerForFavoritesEntry(const PCFavoritesEntry& entry) const {
    if (!callProviderManager_) return nullptr;
    const std::string& bundle = entry.bundleIdentifier();
    if (bundle.empty() || bundle == WXBundleIdentifierCallwrightApplication) return callProviderManager_->telephonyProvider();
    if (bundle == WXBundleIdentifierOcutelApplication) return callProviderManager_->ocutelProvider();
    for (const auto& provider : callProviderManager_->providers())
        if (provider->bundleIdentifier() == bundle) return provider;
    return nullptr;
}

std::shared_ptr<UXTableViewCell> PHDashloFavoritesViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = kq::as<PHDashloFavoritesTableViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = PHDashloFavoritesTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kCellIdentifier);
    auto entry = favoritesEntryAtIndex(path.row);
    if (!entry) return cell;
    cell->avatarView()->setContact(avatarViewContactForFavoritesEntry(*entry));
    // The initials of the favourite's own name when the store holds no card for it.
    cell->avatarView()->setFallbackName(entry->name());
    cell->nameLabel()->setText(entry->name());
    const bool video = entry->actionType() == PCActionTypeVideoCall;
    // Stays unset when no provider is found, and is still assigned below so that a reused cell
    // drops the previous row's text.
    std::optional<std::string> label;
    // Telephony rows show the label of the contact property, Ocutel rows a fixed audio or video
    // text, and other providers have their name put into a format string.
    if (auto provider = providerForFavoritesEntry(*entry)) {
        if (provider->isTelephonyProvider()) label = entry->localizedContactPropertyLabel();
        else if (provider->isOcutelProvider())
            label = favoritesString(video ? "FAVORITES_ALERT_ACTION_TITLE_OCUTEL_VIDEO" : "FAVORITES_ALERT_ACTION_TITLE_OCUTEL_AUDIO");
        else
            label = KQFormat(favoritesString(video ? "FAVORITES_CALL_PROVIDER_NAME_%@_CALL_TYPE_VIDEO"
                                                   : "FAVORITES_CALL_PROVIDER_NAME_%@_CALL_TYPE_AUDIO"),
                             provider->localizedName());
    }
    cell->phoneNumberTypeLabel()->setText(label);
    return cell;
}

void PHDashloFavoritesViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // The highlight is cleared before dialling, so the row does not stay selected whatever the
    // call does.
    table.deselectRowAtIndexPathAnimated(path, true);
    programmaticallySelectRowAtIndexPath(path);
}

// An audio entry is returned as it is. A video entry gives a new audio entry with the same name,
// property and bundle, leaving the stored one untouched; other action types give null, which stops
// the dial.
PCFavoritesEntryRef PHDashloFavoritesViewController::audioFavoritesEntryForFavoritesEntry(const PCFavoritesEntryRef& entry) const {
    if (!entry) return nullptr;
    if (entry->actionType() == PCActionTypeAudioCall) return entry;
    if (entry->actionType() == PCActionTypeVideoCall)
        return PCFavoritesEntry::initWithNameProperty(entry->name(), entry->contactProperty(), PCActionTypeAudioCall,
                                                      entry->bundleIdentifier());
    return nullptr;
}

void PHDashloFavoritesViewController::programmaticallySelectRowAtIndexPath(UXIndexPath path) {
    KQLogDefault(PHDefaultLog(), "%@", PHDashloIndexPathDescription(path));
    auto entry = favoritesEntryAtIndex(path.row);
    if (!entry) {
        KQLogDefault(PHDefaultLog(), "[WARN] Could not retrieve a favorite at index path (%@).", PHDashloIndexPathDescription(path));
        return;
    }
    // By identifier only: names and numbers stay out of the log.
    KQLogDefault(PHDefaultLog(), "Retrieving an audio favorite for favorite (%{public}@).", entry->contactProperty().identifier);
    auto audio = audioFavoritesEntryForFavoritesEntry(entry);
    if (!audio) {
        KQLogError(PHDefaultLog(), "Could not perform dial, the required audio favorite is nil.");
        return;
    }
    // Copied so that the completion owns its text and needs neither the entry nor this controller
    // when it runs.
    const std::string identifier = audio->contactProperty().identifier;
    audio->performActionWithCompletion([identifier](bool started) {
        if (!started)
            KQLogError(PHDefaultLog(), "Could not open the specified favorite (%{public}@) due to an error (%@).", identifier,
                       std::string("the action did not start"));
    });
}

std::optional<std::string> PHDashloFavoritesViewController::titleForNoContentBanner() const {
    return PHDashloLocalizedString("NO FAVORITES");
}

PCContactRef PHDashloFavoritesViewController::avatarViewContactForFavoritesEntry(const PCFavoritesEntry& entry) const {
    // With the keys the avatar reads (names and photo), which the plain entry lookup leaves out.
    return favoritesController_
               ? favoritesController_->contactForFavoritesEntryKeyDescriptors(entry, PCAvatarView::descriptorForRequiredKeys())
               : nullptr;
}

// With three entries, rows 0 to 2 return an entry, while -1, 3 and any row of an unset list return
// null.
PCFavoritesEntryRef PHDashloFavoritesViewController::favoritesEntryAtIndex(int64_t index) const {
    if (!favoritesEntries_ || index < 0 || static_cast<size_t>(index) >= favoritesEntries_->size()) return nullptr;
    return (*favoritesEntries_)[static_cast<size_t>(index)];
}
