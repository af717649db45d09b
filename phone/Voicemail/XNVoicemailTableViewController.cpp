/*
 * Drives a voicemail list: it loads messages, shows them as rows, opens one row at a time for
 * playback, and handles audio routes, calls and the header. Data flows from the voicemail
 * controller through reloadDataIfNeeded into voicemails_, which the row callbacks read by index.
 * Much turns on detailIndexPath_: while it is set, reloads are postponed, editing is refused,
 * other rows are dimmed and bar taps close the row. Playback requests act on the expanded row's
 * message, so a row is expanded before it is played; collapsing it stops the player and catches up
 * on a postponed reload.
 */
#include "phone/Voicemail/XNVoicemailTableViewController.h"

#include <algorithm>

#include "phone/PhoneApplication.h"
#include "phone/Ringset/Contacts/PCContact+Ringset.h"
#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/Voicemail/PHVoicemailNavigationController.h"
#include "phone/Voicemail/VMAccountProvisioningViewController.h"
#include "phone/incall/PHAudioDeviceController.h"
#include "phone/shared/PHDevice.h"
#include "phone/shared/PHPreferences.h"
#include "phone/voicemail-views/MDAudioSession+VoicemailUI.h"
#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "phone/voicemail-views/VMMessageTranscriptViewModel.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/intl/KQSpeechRecognizer.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/stores/telephony/WXMetadataCache.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"

KQ_REGISTER_CLASS(XNVoicemailTableViewController)

namespace {

std::string describe(const std::optional<UXIndexPath>& path) {
    if (!path) return "(none)";
    return KQFormat("<%lld-%lld>", static_cast<long long>(path->section), static_cast<long long>(path->row));
}

std::string describe(const std::vector<UXIndexPath>& paths) {
    std::string out = "(";
    for (size_t i = 0; i < paths.size(); ++i) out += (i ? ", " : "") + describe(std::optional<UXIndexPath>(paths[i]));
    return out + ")";
}

// Each message is dereferenced without a test, so the list must hold no nulls;
// messagesAtIndexPaths, which supplies it, leaves them out.
std::string describe(const std::vector<VMVoicemailRef>& messages) {
    std::string out = "(";
    for (size_t i = 0; i < messages.size(); ++i) out += (i ? ", " : "") + messages[i]->description();
    return out + ")";
}



std::shared_ptr<PhoneApplication> phoneApplication() { return kq::as<PhoneApplication>(UXApplication::sharedApplication()); }

constexpr auto kFlexibleSize =
    static_cast<UXViewAutoresizing>(uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight));

// A phone-number handle of the receiver, made canonical for its country (a receiver stored in national
// form still finds its line), matched against each line's own number.
WXSenderIdentityRef senderIdentityForReceiver(const WXCallProvider& provider, const VMVoicemail& message) {
    const std::string& number = message.receiverDestinationID();
    // With no country, or when the number cannot be converted, canonical is empty and the stored
    // number is used as it stands.
    auto canonical = message.receiverISOCountryCode().empty()
                         ? std::nullopt
                         : KQPhoneNumberE164(number, message.receiverISOCountryCode());
    auto receiver = WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, canonical.value_or(number));
    // Goes through the lines in the provider's order of priority and returns the first match,
    // comparing normalised values on both sides so that the stored spelling alone does not decide.
    // Null means no line matched, and the callers then leave the line out.
    for (const auto& identity : provider.prioritizedSenderIdentities())
        if (identity && identity->handle() && identity->handle()->normalizedValue() == receiver->normalizedValue())
            return identity;
    return nullptr;
}

}  // namespace

// Creation.

void XNVoicemailTableViewController::_initWithNavigationControllerVoicemailController(
    const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller) {
    _initTableViewController(UXTableViewStyle::Plain);
    navigationController_ = navigation;
    voicemailController_ = controller;
    playbackQueue_.clear();
    rowHeightCache_.clear();
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    // The first load is put off to a later turn of the main queue, and the block holds the list
    // weakly, so it does not keep alive a list dropped before then. Within it the order counts:
    // the reload fills allVoicemails_, which the caller-ID request reads, and voicemails_, in
    // which the queued message is looked up.
    KQQueue::main()->async([weak] {
        auto list = weak.lock();
        if (!list) return;
        list->setNeedsReloadData(true);
        list->reloadDataIfNeeded();
        // The caller-ID texts of every message, asked for once.
        if (auto model = list->voicemailController()) {
            if (auto cache = model->metadataCache()) {
                std::vector<WXMetadataDestinationIDRef> ids;
                for (const auto& message : list->allVoicemails_)
                    if (message) ids.push_back(WXMetadataDestinationIDRingset::destinationIDWithVoicemailMessage(*message));
                cache->updateCacheWithDestinationIDs(ids);
            }
        }
        KQLogDefault(PHDefaultLog(), "Finished initial setup of %@", list->className());
        list->playMessageFromPlaybackQueue();
    });
    // Registered for the list's whole life, not just while it is on screen, so a change that
    // arrives when the view is hidden still sets the reload flag.
    observers_.push_back(observe(XNVoicemailControllerMessagesDidChangeNotification, controller.get(),
                                 &XNVoicemailTableViewController::handleXNVoicemailControllerMessagesDidChangeNotification));
}

// Drops the tokens of all three groups, since the list can be destroyed at any stage of its
// appearance. self() can no longer be used here, because the last shared owner is gone;
// removeRecognizers fits, as it only takes apart what exists.
XNVoicemailTableViewController::~XNVoicemailTableViewController() {
    auto& centre = KQNotificationCenter::defaultCenter();
    for (auto* tokens : {&observers_, &appearanceObservers_, &routeObservers_})
        for (const auto& token : *tokens) centre.removeObserver(token);
    removeRecognizers();
}

std::shared_ptr<XNVoicemailTableViewController> XNVoicemailTableViewController::self() {
    return kq::as<XNVoicemailTableViewController>(shared_from_this());
}

// Wraps a member function so that the notification centre holds the list only weakly; a
// notification after the list is gone does nothing. The caller must store the token in one of the
// three groups, or the observer will not be removed with them.
KQObserverToken XNVoicemailTableViewController::observe(const char* name, const KQObject* sender,
                                                        void (XNVoicemailTableViewController::*handler)(const KQNotification&)) {
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    return KQNotificationCenter::defaultCenter().addObserverForName(name, sender, nullptr,
                                                                    [weak, handler](const KQNotification& n) {
                                                                        if (auto list = weak.lock()) ((*list).*handler)(n);
                                                                    });
}

std::shared_ptr<PHVoicemailNavigationController> XNVoicemailTableViewController::voicemailNavigationController() const {
    return navigationController_.lock();
}

// The player comes from the voicemail navigation controller, so it is null once that controller is
// gone; callers test before use.
VMPlayerControllerRef XNVoicemailTableViewController::playerController() const {
    auto navigation = voicemailNavigationController();
    return navigation ? navigation->playerController() : nullptr;
}

VMVoicemailManagerRef XNVoicemailTableViewController::voicemailManager() const {
    auto model = voicemailController();
    return model ? model->voicemailManager() : nullptr;
}

// Index helpers.

VMVoicemailRef XNVoicemailTableViewController::messageAtIndex(int64_t index) const {
    // Row numbers that do not fit the list are answered with null and a log line. With three
    // messages, 0 to 2 are valid while 3 and -1 give null. The sign is tested before the cast to
    // unsigned.
    if (index >= 0 && static_cast<uint64_t>(index) < voicemails_.size()) return voicemails_[static_cast<size_t>(index)];
    KQLogDefault(PHDefaultLog(), "Could not find an item at index %@.", KQValue(index));
    return nullptr;
}

// Compares with isEqual and not by pointer, so an equal message held in another object is found
// too. The first match wins, and the section is always 0. No match, or a null message, gives no
// path.
std::optional<UXIndexPath> XNVoicemailTableViewController::indexPathForMessage(const VMVoicemailRef& message) const {
    if (!message) return std::nullopt;
    for (size_t i = 0; i < voicemails_.size(); ++i)
        if (voicemails_[i] && voicemails_[i]->isEqual(*message)) return UXIndexPath{0, static_cast<int64_t>(i)};
    return std::nullopt;
}

std::vector<UXIndexPath> XNVoicemailTableViewController::indexPathsForMessages(const Messages& messages) const {
    std::vector<UXIndexPath> paths;
    for (const auto& message : messages)
        if (auto path = indexPathForMessage(message)) paths.push_back(*path);
    return paths;
}

XNVoicemailTableViewController::Messages XNVoicemailTableViewController::messagesAtIndexPaths(
    const std::vector<UXIndexPath>& paths) const {
    Messages messages;
    for (const auto& path : paths)
        if (auto message = messageAtIndex(path.row)) messages.push_back(message);
    return messages;
}

// Keeps the input order. An empty test selects nothing, instead of everything.
XNVoicemailTableViewController::Messages XNVoicemailTableViewController::voicemailsPassingTest(const Messages& messages,
                                                                                              const Predicate& test) {
    Messages out;
    for (const auto& message : messages)
        if (test && test(message)) out.push_back(message);
    return out;
}

// The messages are looked up first, because the paths refer to the list before the removal.
// voicemails_ is shortened next, so that the table finds the new row count when it applies the
// deletion. With A, B, C and a path to row 1, messages becomes {B}, voicemails_ becomes A, C, and
// row 1 slides out.
void XNVoicemailTableViewController::performDeleteAtIndexPathsCompletionBlock(const std::vector<UXIndexPath>& paths,
                                                                              RemovalCompletion completion) {
    Messages messages = messagesAtIndexPaths(paths);
    KQLogDefault(PHDefaultLog(), "Performing delete for messages: %@, with corresponding indexPaths: %@", describe(messages),
                 describe(paths));
    std::erase_if(voicemails_, [&](const VMVoicemailRef& held) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const VMVoicemailRef& gone) { return held && gone && held->isEqual(*gone); });
    });
    auto table = tableView();
    // The update block captures by reference and relies on the table running it before this call
    // returns; the completion can come later, after the animation, and so takes copies.
    table->performBatchUpdatesCompletion(
        [&] { table->deleteRowsAtIndexPathsWithRowAnimation(paths, UXTableViewRowAnimation::Left); },
        [completion, messages](bool) {
            if (completion) completion(messages);
        });
}

// Reloads.

bool XNVoicemailTableViewController::tableViewCanPerformReloadData(UXTableView& table) {
    // A reload while a row is open would replace the list under detailIndexPath_, which is only a
    // position and could then name another message. That case is refused here, as are a reload
    // during playback and whatever the base refuses.
    if (!PHTableViewController::tableViewCanPerformReloadData(table) || detailIndexPath_) return false;
    auto player = playerController();
    return !(player && player->isPlaying());
}

void XNVoicemailTableViewController::reloadDataIfNeeded() {
    // Returning here leaves the reload flag set, so the work is postponed and not lost. It is
    // tried again when the view appears, when editing ends, when a row has collapsed and when
    // messages change.
    if (!needsReloadData() || !isViewLoaded() || !tableViewCanPerformReloadData(*tableView())) return;
    auto model = voicemailController();
    Messages all;
    if (model)
        if (auto messages = model->messages()) all = *messages;
    willShowVoicemails(all);
    auto predicate = voicemailPredicate();
    // Without a model or a predicate the list is empty, not unfiltered.
    voicemails_ = model && predicate ? model->messagesPassingTest(predicate) : Messages{};
    allVoicemails_ = all;
    // Both lists are replaced before the table is told, since its row callbacks read voicemails_.
    // The flag is cleared after that, and the check for an emptied sub-list comes last because it
    // concerns the new contents.
    tableView()->reloadData();
    KQLogDefault(PHDefaultLog(), "%@ completed updating voicemail list. current voicemails count: %ld", className(),
                 static_cast<long>(voicemails_.size()));
    setNeedsReloadData(false);
    popViewControllerIfNeeded();
}

// Leaves a sub-list that has become empty. The root list is recognised by being the first
// controller in the stack and stays; a list that is not on screen stays too, so that a change in
// the background does not move the user away from another page.
void XNVoicemailTableViewController::popViewControllerIfNeeded() {
    auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty() || navigation->viewControllers().front().get() == this) return;
    if (!visible_ || hasContentToDisplay()) return;
    // Through the tab's own pop, which lets go of the emptied sub-lists.
    if (auto tab = kq::as<PHVoicemailNavigationController>(navigation))
        tab->popToRootViewControllerAnimated(true);
    else
        navigation->popToRootViewControllerAnimated(true);
}

// View life.

void XNVoicemailTableViewController::loadView() {
    PHTableViewController::loadView();
    auto table = tableView();
    table->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(self()));
    table->metrics().automaticRowHeight = true;
    auto app = UXApplication::sharedApplication();
    table->metrics().separatorInset = XNVoicemailMessageTableViewCell::separatorInsetForContentSizeCategory(
        app ? app->preferredContentSizeCategory() : std::string());
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return XNVoicemailMessageTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        XNVoicemailMessageTableViewCell::reuseIdentifier());
    if (!voicemails_.empty() && respondsToWillShowVoicemails()) willShowVoicemails(allVoicemails_);
    loadTableHeaderView();
}

void XNVoicemailTableViewController::viewDidLoad() {
    PHTableViewController::viewDidLoad();
    // These three observers join observers_ and last until destruction, unlike those added in
    // viewWillAppear, which viewWillDisappear removes again. The header can thus follow the radio
    // and the account state even while another page covers the list.
    observers_.push_back(observe(PHDeviceCellularRadioEnabledDidChangeNotification, PHDevice::currentDevice().get(),
                                 &XNVoicemailTableViewController::handlePHDeviceCellularRadioEnabledDidChangeNotification));
    auto manager = voicemailManager();
    observers_.push_back(observe(VMVoicemailManagerAccountsDidChangeNotification, manager.get(),
                                 &XNVoicemailTableViewController::handleVMVoicemailManagerAccountsDidChangeNotification));
    observers_.push_back(observe(VMVoicemailOnlineStatusChangedNotification, manager.get(),
                                 &XNVoicemailTableViewController::handleVMVoicemailOnlineStatusChangedNotification));
}

void XNVoicemailTableViewController::viewWillAppear(bool animated) {
    PHTableViewController::viewWillAppear(animated);
    appearanceObservers_.push_back(
        observe(UXApplicationDidEnterBackgroundNotification, nullptr, &XNVoicemailTableViewController::didEnterBackground));
    appearanceObservers_.push_back(observe(VMVoicemailTranscribingStatusChangedNotification, nullptr,
                                           &XNVoicemailTableViewController::handleVoicemailTranscriptionStatusChangedNotification));
    // Transcription changes are watched only between appearing and disappearing, so the progress
    // view is brought up to date here, and a reload postponed in the meantime is tried.
    showHideProgressView();
    reloadDataIfNeeded();
}

void XNVoicemailTableViewController::viewDidAppear(bool animated) {
    PHTableViewController::viewDidAppear(animated);
    // Has to be set before the queue is played: playMessage puts a message back in the queue while
    // visible_ is false. A queued message takes precedence over reopening the row that was
    // expanded, as it opens its own row.
    visible_ = true;
    cardController()->setSourceView(view());
    if (!playbackQueue_.empty()) {
        playMessageFromPlaybackQueue();
    } else if (detailIndexPath_) {
        tableViewExpandRowAtIndexPathAnimated(*tableView(), *detailIndexPath_, false);
    }
}

void XNVoicemailTableViewController::viewWillDisappear(bool animated) {
    PHTableViewController::viewWillDisappear(animated);
    // Collapsing also stops playback, cancels a waiting request and stops watching the routes, so
    // none of these goes on behind another page.
    if (detailIndexPath_) tableViewCollapseRowAtIndexPathAnimated(*tableView(), *detailIndexPath_, true);
    hideProgressView();
    auto& centre = KQNotificationCenter::defaultCenter();
    for (const auto& token : appearanceObservers_) centre.removeObserver(token);
    appearanceObservers_.clear();
}

void XNVoicemailTableViewController::viewDidDisappear(bool animated) {
    PHTableViewController::viewDidDisappear(animated);
    visible_ = false;
    if (isEditing()) setEditingAnimated(false, false);
}

bool XNVoicemailTableViewController::isEditing() { return isViewLoaded() && tableView()->isEditing(); }

void XNVoicemailTableViewController::setEditingAnimated(bool editing, bool animated) {
    tableView()->setEditingAnimated(editing, animated);
    if (!editing) reloadDataIfNeeded();
}

// Rows.

int64_t XNVoicemailTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    return static_cast<int64_t>(voicemails_.size());
}

// Colours a row by comparing its path with the expanded one. With row 2 open, rows 0, 1 and 3 get
// the grey and row 2 gets null; with none open, each gets null. Setting null explicitly matters
// because a reused cell may still carry the grey.
void XNVoicemailTableViewController::applyDimming(UXTableViewCell& cell, UXIndexPath path) {
    auto* row = dynamic_cast<KJTableViewCell*>(&cell);
    if (!row) return;
    bool dimmed = detailIndexPath_ && *detailIndexPath_ != path;
    row->setForegroundColor(dimmed ? dimmingColor() : nullptr);
}

std::shared_ptr<UXTableViewCell> XNVoicemailTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                               UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(XNVoicemailMessageTableViewCell::reuseIdentifier());
    auto row = kq::as<XNVoicemailMessageTableViewCell>(cell);
    auto message = row ? messageAtIndex(path.row) : nullptr;
    if (!message) return cell;
    row->setDelegate(std::static_pointer_cast<XNVoicemailMessageTableViewCellDelegate>(self()));
    row->dateLabel()->setDate(message->date());
    row->unreadIndicatorImageView()->setAlpha(message->isRead() ? 0 : 1);
    row->setLocalizedDuration(PHVoicemailFormatTime(message->duration()));
    auto model = voicemailController();
    if (model) {
        row->setLocalizedTitle(model->localizedTitleForMessage(message));
        row->setLocalizedSubtitle(model->localizedSubtitleForMessage(message));
    }
    row->setLocalizedDate(PHVoicemailCellDateFormatter()->stringFromDate(message->date()));
    // Whether the manager transcribes is not known to the client here: the row shows its transcript when it has one.
    row->setShowsTranscriptionView(message->isTranscriptionAvailable());
    auto providers = model ? model->callProviderManager() : nullptr;
    auto telephony = providers ? providers->telephonyProvider() : nullptr;
    // The line's name is of use only when there are lines to tell apart, so it needs a capable
    // device, at least two identities and a message that says which number received it.
    if (PHDevice::isDyadixCapable() && telephony && telephony->prioritizedSenderIdentities().size() >= 2 &&
        !message->receiverDestinationID().empty()) {
        if (auto identity = senderIdentityForReceiver(*telephony, *message))
            row->setLocalizedSenderIdentityTitle(identity->localizedShortName());
    }
    // Both branches set the expansion state, since a reused cell may come from a row in the other
    // state. The change is not animated: the cell is being prepared, not opened by the user.
    if (detailIndexPath_ && *detailIndexPath_ == path) {
        configureCellForDetailAtIndexPath(*row, path);
        row->setExpandedAnimated(true, false);
    } else {
        row->setExpandedAnimated(false, false);
    }
    applyDimming(*row, path);
    return cell;
}

void XNVoicemailTableViewController::tableViewPrefetchRowsAtIndexPaths(UXTableView&, const std::vector<UXIndexPath>& paths) {
    KQLogDefault(PHDefaultLog(), "Prefetching rows at indexPaths: %@", describe(paths));
    if (auto model = voicemailController()) model->loadLocalizedTitlesForMessages(messagesAtIndexPaths(paths));
}

bool XNVoicemailTableViewController::tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return !detailIndexPath_ && path.row >= 0 && static_cast<uint64_t>(path.row) < voicemails_.size();
}

void XNVoicemailTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table,
                                                                                 UXTableViewCellEditingStyle style,
                                                                                 UXIndexPath path) {
    if (style != UXTableViewCellEditingStyle::Delete) return;
    performTableViewDestructiveActionAtIndexPath(path);
    table.setEditingAnimated(false, false);
}

std::optional<double> XNVoicemailTableViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&,
                                                                                               UXIndexPath path) {
    auto found = rowHeightCache_.find(path);
    if (found == rowHeightCache_.end()) return std::nullopt;
    return found->second;
}

void XNVoicemailTableViewController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell,
                                                                              UXIndexPath path) {
    applyDimming(cell, path);
}

// The raw pointer does not keep the cell alive: it is meant for immediate use while the table
// holds the cell, and must not be stored. Null means the table has no message cell for that path
// at the moment.
XNVoicemailMessageTableViewCell* XNVoicemailTableViewController::messageCellAt(UXIndexPath path) {
    auto table = tableView();
    return dynamic_cast<XNVoicemailMessageTableViewCell*>(table->cellForRowAtIndexPath(path).get());
}

// Selecting, expanding and collapsing.

std::optional<UXIndexPath> XNVoicemailTableViewController::tableViewWillSelectRowAtIndexPath(UXTableView& table,
                                                                                            UXIndexPath path) {
    // While a row is open, a tap on a row only closes it, even if it lands on a different row;
    // selecting that one takes a second tap.
    if (detailIndexPath_) {
        tableViewCollapseRowAtIndexPathAnimated(table, *detailIndexPath_, true);
        return std::nullopt;
    }
    return path;
}

void XNVoicemailTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    KQLogDefault(PHDefaultLog(), "didSelectRowAtIndexPath: %@", describe(path));
    if (table.isDecelerating() || table.isEditing() || table.isDragging()) return;
    if (path.row >= 0 && static_cast<uint64_t>(path.row) < voicemails_.size())
        tableViewExpandRowAtIndexPathAnimated(table, path, true);
    table.deselectRowAtIndexPathAnimated(path, false);
}

void XNVoicemailTableViewController::remeasureRows(UXTableView& table, bool animated) {
    // An update with no changes has the table work out its row heights again without making the
    // cells anew.
    auto measure = [&table] {
        table.beginUpdates();
        table.endUpdates();
    };
    if (animated)
        measure();
    else
        UXView::performWithoutAnimation(measure);
}

void XNVoicemailTableViewController::startObservingRoutes() {
    (void)PHAudioDeviceController::sharedAudioDeviceController();
    // Already watching: a second set of observers would run each handler twice per change, as
    // could happen when an open row is expanded again in viewDidAppear.
    if (!routeObservers_.empty()) return;
    routeObservers_.push_back(observe(PHAudioDeviceControllerAudioRoutesChangedNotification, nullptr,
                                      &XNVoicemailTableViewController::handlePHAudioDeviceControllerAudioRoutesChangedNotification));
    routeObservers_.push_back(observe(PHAudioDeviceControllerPickedRouteChangedNotification, nullptr,
                                      &XNVoicemailTableViewController::handlePHAudioDeviceControllerPickedRouteChangedNotification));
}

void XNVoicemailTableViewController::stopObservingRoutes() {
    auto& centre = KQNotificationCenter::defaultCenter();
    for (const auto& token : routeObservers_) centre.removeObserver(token);
    routeObservers_.clear();
}

// Opens a row in a fixed order: get its cell, record it as the open one, lay it out, then animate
// the surroundings. The non-animated form takes the same path with a duration of 0. If no message
// cell can be had, it returns before the list's own state has changed.
void XNVoicemailTableViewController::tableViewExpandRowAtIndexPathAnimated(UXTableView& table, UXIndexPath path,
                                                                          bool animated) {
    KQLogDefault(PHDefaultLog(), "Expanding rowAtIndexPath: %@ animated: %d", describe(path), animated ? 1 : 0);
    auto cell = table.cellForRowAtIndexPath(path);
    // A row outside the visible area has no cell. Scrolling without animation brings it in at
    // once, so the second lookup can find it.
    if (!cell) {
        table.scrollToRowAtIndexPathAtScrollPositionAnimated(path, 2, false);
        cell = table.cellForRowAtIndexPath(path);
    }
    auto row = kq::as<XNVoicemailMessageTableViewCell>(cell);
    if (!row) return;
    startObservingRoutes();
    // Scrolling stays off until the collapse has finished, which keeps the open row in view;
    // collapsing needs its cell. detailIndexPath_ is set before the row is configured and
    // measured, because cell callbacks that the table makes on the way compare their path with it.
    table.setScrollEnabled(false);
    detailIndexPath_ = path;
    double maximumHeight = visibleFrameForTableView(table).size.height - kExpandedHeightReserve;
    if (row->maximumHeightConstraint) row->maximumHeightConstraint->setConstant(maximumHeight);
    configureCellForDetailAtIndexPath(*row, path);
    row->setExpandedAnimated(true, animated);
    // The row builds its constraints anew for the expanded layout: the limit is set on the new one too.
    if (row->maximumHeightConstraint) row->maximumHeightConstraint->setConstant(maximumHeight);
    remeasureRows(table, animated);
    rowHeightCache_[path] = row->frame().size.height;
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    std::weak_ptr<UXTableView> weakTable = kq::as<UXTableView>(table.shared_from_this());
    UXView::animateWithDuration(
        animated ? kAnimationDuration : 0,
        [weak, weakTable, path] {
            auto list = weak.lock();
            auto table = weakTable.lock();
            if (!list || !table) return;
            table->scrollToRowAtIndexPathAtScrollPositionAnimated(path, 1, false);
            table->setBackgroundView(list->backgroundViewForTableView());
            for (const auto& visible : table->indexPathsForVisibleRows()) {
                if (auto shown = table->cellForRowAtIndexPath(visible)) {
                    shown->setSelectionStyle(UXTableViewCellSelectionStyle::None);
                    list->applyDimming(*shown, visible);
                }
            }
            list->_updateUIForMaskViewChange();
        },
        [weak, row, path](bool) {
            auto list = weak.lock();
            if (!list) return;
            auto message = list->messageAtIndex(path.row);
            // Opening an unread message starts playing it, while one already read waits for the
            // play control. The message is looked up again by row, since this completion runs
            // later than the expansion.
            if (message && !message->isRead()) {
                KQLogDefault(PHDefaultLog(), "Found voicemail that needs playback: %@", *message);
                list->playbackControlsDidRequestState(*row->playerControlsView(), 1);
            }
        });
}

// Undoes what expanding set up, with playback stopped first and scrolling given back last. Without
// a cell for the row it returns early and leaves detailIndexPath_ as it is.
void XNVoicemailTableViewController::tableViewCollapseRowAtIndexPathAnimated(UXTableView& table, UXIndexPath path,
                                                                            bool animated) {
    KQLogDefault(PHDefaultLog(), "Collapsing rowAtIndexPath: %@ animated: %d", describe(path), animated ? 1 : 0);
    auto row = kq::as<XNVoicemailMessageTableViewCell>(table.cellForRowAtIndexPath(path));
    if (!row) return;
    stopObservingRoutes();
    KQLogDefault(PHDefaultLog(), "Requesting to stop playback at indexPath: %@", describe(path));
    playbackControlsDidRequestState(*row->playerControlsView(), 0);
    // Cleared before the rows are measured and the bar is updated: the cell callbacks, the bar
    // update and the reload check take an unset path to mean that no row is open.
    detailIndexPath_.reset();
    row->setExpandedAnimated(false, animated);
    remeasureRows(table, animated);
    rowHeightCache_[path] = row->frame().size.height;
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    std::weak_ptr<UXTableView> weakTable = kq::as<UXTableView>(table.shared_from_this());
    UXView::animateWithDuration(
        animated ? kAnimationDuration : 0,
        [weak, weakTable] {
            auto list = weak.lock();
            auto table = weakTable.lock();
            if (!list || !table) return;
            for (const auto& visible : table->indexPathsForVisibleRows()) {
                if (auto shown = table->cellForRowAtIndexPath(visible)) {
                    shown->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
                    if (auto* kit = dynamic_cast<KJTableViewCell*>(shown.get())) kit->setForegroundColor(nullptr);
                }
            }
            table->setBackgroundView(nullptr);
            list->_updateUIForMaskViewChange();
        },
        [weak, weakTable](bool) {
            auto list = weak.lock();
            // The table gets its scrolling back even if the list is gone. A reload refused while
            // the row was open can be tried now, as the path is cleared and the player has been
            // told to stop.
            if (auto table = weakTable.lock()) table->setScrollEnabled(true);
            if (list) list->reloadDataIfNeeded();
        });
}

void XNVoicemailTableViewController::configureCellForDetailAtIndexPath(XNVoicemailMessageTableViewCell& cell,
                                                                       UXIndexPath path) {
    auto message = messageAtIndex(path.row);
    if (!message) return;
    auto controls = cell.playerControlsView();
    controls->setDelegate(std::static_pointer_cast<VMPlayerControlsDelegate>(self()));
    controls->timelineSlider->setDelegate(std::static_pointer_cast<VMPlayerTimelineSliderDelegate>(self()));
    controls->setDuration(message->duration());
    cell.transcriptView()->setViewModel(VMMessageTranscriptViewModel::initWithMessage(*message));
    cell.transcriptView()->setDelegate(std::static_pointer_cast<VMMessageTranscriptViewDelegate>(self()));
    // The row may be the one the table is making now: it is configured directly, not looked up.
    configureAudioButton(&cell);
}

GRRect XNVoicemailTableViewController::visibleFrameForTableView(UXTableView& table) {
    GRRect frame = table.frame();
    double top = 0;
    if (auto navigation = navigationController()) top = navigation->navigationBar()->frame().size.height;
    // With the table at y = 0 and 800 high under a bar of 44, top is 44, y is 44 and the height is
    // 800 - 44 = 756 less kBottomBarAllowance. Without a navigation controller nothing is taken
    // off for a bar.
    double y = frame.origin.y + top;
    return GRRect(frame.origin.x, y, frame.size.width, frame.size.height - y - kBottomBarAllowance);
}

UXColorRef XNVoicemailTableViewController::dimmingColor() {
    auto grey = UXColor::systemMidGrayColor();
    return UXColor::colorWithRedGreenBlueAlpha(grey->red(), grey->green(), grey->blue(), 0.6);
}

std::shared_ptr<UXView> XNVoicemailTableViewController::backgroundViewForTableView() {
    auto view = UXView::initWithFrame(tableView()->bounds());
    view->setBackgroundColor(dimmingColor());
    // The list holds the table, the table holds the backdrop and the backdrop holds the
    // recognizer, so a strong capture of the list would close a circle of owners.
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    view->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
        if (auto list = weak.lock()) list->handleTapGesture();
    }));
    return view;
}

void XNVoicemailTableViewController::handleTapGesture() {
    if (detailIndexPath_) tableViewCollapseRowAtIndexPathAnimated(*tableView(), *detailIndexPath_, true);
}

// Makes the recognizer on first use and keeps it in the caller's slot, so adding it again uses the
// same object until removeRecognizers clears the slot. There is one slot for each of the bar and
// its two buttons, as a recognizer is attached to one view at a time.
const std::shared_ptr<UXTapGestureRecognizer>& XNVoicemailTableViewController::tapRecognizer(
    std::shared_ptr<UXTapGestureRecognizer>& slot) {
    if (!slot) {
        std::weak_ptr<XNVoicemailTableViewController> weak = self();
        slot = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
            if (auto list = weak.lock()) list->_handleNavBarTap(recognizer);
        });
        slot->setDelegate(std::static_pointer_cast<UXGestureRecognizerDelegate>(self()));
    }
    return slot;
}

const std::shared_ptr<UXTapGestureRecognizer>& XNVoicemailTableViewController::navBarGestureRecognizer() {
    return tapRecognizer(navBarRecognizer_);
}

const std::shared_ptr<UXTapGestureRecognizer>& XNVoicemailTableViewController::leftBarButtonItemGestureRecognizer() {
    return tapRecognizer(leftRecognizer_);
}

const std::shared_ptr<UXTapGestureRecognizer>& XNVoicemailTableViewController::rightBarButtonItemGestureRecognizer() {
    return tapRecognizer(rightRecognizer_);
}

void XNVoicemailTableViewController::removeRecognizers() {
    // The view is remembered next to its recognizer, because a bar button's custom view may have
    // been exchanged since; the recognizer has to come off the view it was added to. An empty slot
    // returns at once, so a second drop does nothing.
    auto drop = [](std::shared_ptr<UXTapGestureRecognizer>& recognizer, std::shared_ptr<UXView>& view) {
        if (!recognizer) return;
        recognizer->setDelegate(nullptr);
        if (view) view->removeGestureRecognizer(recognizer);
        recognizer.reset();
        view.reset();
    };
    drop(navBarRecognizer_, navBarRecognizerView_);
    drop(leftRecognizer_, leftRecognizerView_);
    drop(rightRecognizer_, rightRecognizerView_);
}

// Brings the navigation bar in line with detailIndexPath_. While a row is open the bar buttons are
// disabled and taps on the bar, or on a button's custom view, close the row instead; otherwise the
// buttons are enabled and the recognizers come off. Both the expanding and the collapsing
// animation call it after the path has been changed.
void XNVoicemailTableViewController::_updateUIForMaskViewChange() {
    auto item = navigationItem();
    bool expanded = detailIndexPath_.has_value();
    if (item->leftBarButtonItem()) item->leftBarButtonItem()->setEnabled(!expanded);
    if (item->rightBarButtonItem()) item->rightBarButtonItem()->setEnabled(!expanded);
    if (!expanded) {
        removeRecognizers();
        return;
    }
    if (auto navigation = navigationController()) {
        navBarRecognizerView_ = navigation->navigationBar();
        navBarRecognizerView_->addGestureRecognizer(navBarGestureRecognizer());
    }
    if (item->leftBarButtonItem() && item->leftBarButtonItem()->customView()) {
        leftRecognizerView_ = item->leftBarButtonItem()->customView();
        leftRecognizerView_->addGestureRecognizer(leftBarButtonItemGestureRecognizer());
    }
    if (item->rightBarButtonItem() && item->rightBarButtonItem()->customView()) {
        rightRecognizerView_ = item->rightBarButtonItem()->customView();
        rightRecognizerView_->addGestureRecognizer(rightBarButtonItemGestureRecognizer());
    }
    setEditingAnimated(false, visible_);
}

void XNVoicemailTableViewController::_handleNavBarTap(UXGestureRecognizer& recognizer) {
    if (recognizer.state() != UXGestureRecognizerState::Ended) return;
    if (detailIndexPath_) tableViewCollapseRowAtIndexPathAnimated(*tableView(), *detailIndexPath_, true);
}

bool XNVoicemailTableViewController::gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer&, const UXTouch&) const {
    // The recognizer sits on a navigation bar that other pages use as well, so touches count only
    // while this list is on screen.
    return visible_;
}

void XNVoicemailTableViewController::handleUXApplicationDidEnterBackgroundNotification() {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), UXApplicationDidEnterBackgroundNotification);
    if (isViewLoaded() && view()->window() && detailIndexPath_)
        tableViewCollapseRowAtIndexPathAnimated(*tableView(), *detailIndexPath_, false);
}

// Playback.

void XNVoicemailTableViewController::playbackControlsDidRequestState(VMPlayerControlsView&, int64_t state) {
    KQLogDefault(PHDefaultLog(), "Requested state: %ld for playbackControls", static_cast<long>(state));
    // State 2 pauses, 1 plays and 0 stops; other values do nothing but log. The controls view
    // passed in is not used: the message comes from the expanded row.
    auto player = playerController();
    if (state == 2) {
        if (player) player->pause();
    } else if (state == 1) {
        auto message = detailIndexPath_ ? messageAtIndex(detailIndexPath_->row) : nullptr;
        auto url = message ? message->dataURL() : std::nullopt;
        if (!url) return;
        // Only one start may be waiting, so a second request replaces the first instead of adding
        // to it.
        cancelPlaybackRequest();
        std::weak_ptr<XNVoicemailTableViewController> weak = self();
        // The player is started by a cancellable request, not directly, so that a stop during the
        // delay can still prevent it. Resetting playbackRequest_ from inside the block is possible
        // because the scheduled closure holds a reference of its own and keeps the request alive
        // until run() returns.
        auto request = std::make_shared<VMPlaybackRequest>([weak, url] {
            auto list = weak.lock();
            if (!list) return;
            KQLogDefault(PHDefaultLog(), "Executing playback block for URL: %@", url->absoluteString());
            if (auto player = list->playerController()) player->playURL(url);
            list->playbackRequest_.reset();
        });
        playbackRequest_ = request;
        // The session is activated and the chosen route restored before the route is read, as the
        // delay depends on it. The receiver gets kReceiverPlaybackDelay; other routes get 0, and
        // their start still goes through the queue instead of happening in this call.
        activateVoicemailAudioSession(*MDAudioSession::sharedInstance());
        auto routes = PHAudioDeviceController::sharedAudioDeviceController();
        routes->restorePickedRoute();
        unsigned long delay = routes->receiverRouteIsPicked() ? static_cast<unsigned long>(kReceiverPlaybackDelay) : 0;
        KQQueue::main()->after(static_cast<double>(delay), [request] { request->run(); });
        KQLogDefault(PHDefaultLog(), "Scheduled playback request block with delay %lu", delay);
    } else if (state == 0) {
        if (player) player->stop();
        // Stopping the player does not reach a start still in the delay, so that is cancelled
        // separately.
        cancelPlaybackRequest();
    }
}

void XNVoicemailTableViewController::cancelPlaybackRequest() {
    if (!playbackRequest_) return;
    KQLogDefault(PHDefaultLog(), "Cancelling playback request block");
    // Dropping the member alone would not be enough, because the scheduled closure still holds the
    // request and will call run(); cancel() has to come first.
    playbackRequest_->cancel();
    playbackRequest_.reset();
}

// Ends in one of three ways. The message is queued when the list is not on screen or does not
// contain it, dropped when it is null or has no audio data, and otherwise opened and played. A
// queued message gets its next chance when the view appears.
void XNVoicemailTableViewController::playMessage(const VMVoicemailRef& message) {
    if (!isViewLoaded() || !visible_) {
        KQLogDefault(PHDefaultLog(), "Adding message to playback queue since view is not loaded %@", message);
        addMessageToPlaybackQueue(message);
        return;
    }
    if (!message || !message->isDataAvailable()) {
        KQLogDefault(PHDefaultLog(),
                     "Asked to play voicemail %@ but will not as wither the voicemail is nil or data is not available",
                     message);
        return;
    }
    auto path = indexPathForMessage(message);
    if (!path) {
        KQLogDefault(PHDefaultLog(), "Adding message to playback queue since we did not find it in voicemail list %@", message);
        addMessageToPlaybackQueue(message);
        return;
    }
    auto table = tableView();
    // Touches are ignored while rows are swapped, and both steps run without animation so that the
    // new row's cell and detailIndexPath_ are in place for the play request below. A row that is
    // already open is played as it is.
    view()->setUserInteractionEnabled(false);
    if (detailIndexPath_ != path) {
        if (detailIndexPath_) tableViewCollapseRowAtIndexPathAnimated(*table, *detailIndexPath_, false);
        tableViewExpandRowAtIndexPathAnimated(*table, *path, false);
    }
    if (auto* row = messageCellAt(*path)) playbackControlsDidRequestState(*row->playerControlsView(), 1);
    view()->setUserInteractionEnabled(true);
}

// Equal messages are held once, so repeated requests for one message while the list is hidden take
// up one place.
void XNVoicemailTableViewController::addMessageToPlaybackQueue(const VMVoicemailRef& message) {
    if (!message) return;
    bool queued = std::any_of(playbackQueue_.begin(), playbackQueue_.end(),
                              [&](const VMVoicemailRef& held) { return held && held->isEqual(*message); });
    if (queued) {
        KQLogDefault(PHDefaultLog(), "Message already exists in queue: %@ not adding it", message);
        return;
    }
    playbackQueue_.push_back(message);
}

// Takes the most recent request, one per call: with A then B queued, B is played and A waits for
// the next call. It is removed before playMessage runs, because playMessage may queue it again;
// left in, it would be refused as a duplicate and then lost by the pop.
void XNVoicemailTableViewController::playMessageFromPlaybackQueue() {
    if (playbackQueue_.empty()) return;
    auto message = playbackQueue_.back();
    KQLogDefault(PHDefaultLog(), "Found a message: %@ from the playback queue: %@ that needs to be played", message,
                 KQValue(static_cast<int64_t>(playbackQueue_.size())));
    playbackQueue_.pop_back();
    playMessage(message);
}

// Scrubbing is spread over four callbacks: playback pauses at the start, each change seeks, the
// end resumes, and a cancel returns the display to the player's own time.
void XNVoicemailTableViewController::playerTimelineSliderScrubbingDidBegin(VMPlayerTimelineSlider&) {
    if (auto player = playerController()) player->pause();
}

void XNVoicemailTableViewController::playerTimelineSliderScrubbingDidEnd(VMPlayerTimelineSlider&) {
    if (auto player = playerController()) player->play();
}

void XNVoicemailTableViewController::playerTimelineSliderScrubbingDidCancel(VMPlayerTimelineSlider&) {
    if (!detailIndexPath_) return;
    auto* row = messageCellAt(*detailIndexPath_);
    auto player = playerController();
    if (row && player) row->playerControlsView()->setElapsedTime(player->currentTime());
}

void XNVoicemailTableViewController::playerTimelineSliderDidChangeElapsedTime(VMPlayerTimelineSlider&, double elapsedTime) {
    if (auto player = playerController()) player->seekToTime(static_cast<float>(elapsedTime));
}

// Audio route.

bool XNVoicemailTableViewController::shouldSuppressAudioRouteAlertController() const {
    // True only for exactly the handset and the speaker, where one button can switch between them.
    // With a headset as a third route the count is 3 and the list is shown instead.
    auto routes = PHAudioDeviceController::sharedAudioDeviceController();
    return routes->routes().size() == 2 && routes->handsetRouteAvailable() && routes->speakerRouteAvailable();
}

void XNVoicemailTableViewController::configureAudioButtonForRowAtIndexPath(UXIndexPath path) {
    configureAudioButton(messageCellAt(path));
}

// With just handset and speaker the button is a speaker switch and shows as selected while the
// speaker is picked; otherwise it is a plain button for the route list. A null row is accepted, as
// messageCellAt may find none.
void XNVoicemailTableViewController::configureAudioButton(XNVoicemailMessageTableViewCell* row) {
    std::string title = VMVoicemailText("AUDIO");
    bool selected = false;
    if (shouldSuppressAudioRouteAlertController()) {
        title = VMVoicemailText("SPEAKER");
        selected = PHAudioDeviceController::sharedAudioDeviceController()->speakerRouteIsPicked();
    }
    if (!row || !row->toolbar()->audioRouteButton()) return;
    const auto& button = row->toolbar()->audioRouteButton();
    button->setSelected(selected);
    button->setTitleForState(title, UXControlState::Normal);
    button->titleLabel()->sizeToFit();
}

void XNVoicemailTableViewController::tableViewCellAudioRouteButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell&,
                                                                                           UXIndexPath) {
    activateVoicemailAudioSession(*MDAudioSession::sharedInstance());
    auto routes = PHAudioDeviceController::sharedAudioDeviceController();
    // Restored first, because the choice below depends on which route is picked. The button is not
    // changed here: the picked-route notification does that through configureAudioButton while a
    // row is open.
    routes->restorePickedRoute();
    if (!shouldSuppressAudioRouteAlertController()) {
        revealAudioRoutingDeviceListAnimated(true);
        return;
    }
    if (routes->speakerRouteIsPicked())
        routes->pickHandsetRoute();
    else
        routes->pickSpeakerRoute();
}

void XNVoicemailTableViewController::tableViewCellDialRequestButtonTappedForRowWithIndexPath(
    XNVoicemailMessageTableViewCell& cell, UXIndexPath path) {
    auto message = messageAtIndex(path.row);
    if (!message) return;
    // The callback number is preferred and the sender's is used when it is empty; with both empty
    // no call is made.
    const auto& number = message->callbackDestinationID().empty() ? message->senderDestinationID()
                                                                  : message->callbackDestinationID();
    if (number.empty()) return;
    auto model = voicemailController();
    auto providers = model ? model->callProviderManager() : nullptr;
    auto telephony = providers ? providers->telephonyProvider() : nullptr;
    if (!telephony) {
        KQLogError(PHDefaultLog(), "Could not initiate dial request, the telephony call provider is nil.");
        return;
    }
    KQLogDefault(PHDefaultLog(), "Requesting to stop playback to initiate call");
    // Playback stops only once a number and a provider are known, so a request that cannot go
    // ahead leaves the message playing.
    playbackControlsDidRequestState(*cell.playerControlsView(), 0);
    auto request = WXDialRequest::initWithProvider(telephony);
    request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, number));
    if (!message->receiverDestinationID().empty())
        if (auto identity = senderIdentityForReceiver(*telephony, *message))
            request->setLocalSenderIdentityAccountUUID(identity->accountUUID());
    KQLogDefault(PHDefaultLog(), "Initiating voicemail call with dial request %@", request->description());
    if (auto url = request->URL()) UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
}

const std::shared_ptr<PCAvatarCardController>& XNVoicemailTableViewController::cardController() {
    if (!cardController_) {
        cardController_ = PCAvatarCardController::init();
        cardController_->setDelegate(std::weak_ptr<PCAvatarCardControllerDelegate>(self()));
    }
    return cardController_;
}

PCContactRef XNVoicemailTableViewController::unknownContactForMessage(const VMVoicemail& message) {
    if (message.senderDestinationID().empty()) return PCMutableContact::init();
    auto model = voicemailController();
    auto contact = PCMutableContactRingset::contactForHandleIsoCountryCodeMetadataCache(
        WXHandle::handleWithDestinationID(message.senderDestinationID()), message.senderISOCountryCode(),
        model ? model->metadataCache() : nullptr);
    return contact;
}

int64_t XNVoicemailTableViewController::avatarCardControllerPresentationResultForLocation(PCAvatarCardController& card,
                                                                                          GRPoint location) {
    auto table = tableView();
    if (table->isEditing() || table->isDragging() || table->isDecelerating() || detailIndexPath_)
        return PCAvatarCardPresentationResultIgnore;
    // The location is in the view's coordinates and the rows are in the table's, which scroll. The
    // point is therefore converted one way for the lookup, and the cell's frame back the other way
    // for the card.
    auto path = table->indexPathForRowAtPoint(view()->convertPointToView(location, table.get()));
    auto message = path ? messageAtIndex(path->row) : nullptr;
    if (!message) return PCAvatarCardPresentationResultIgnore;
    auto cell = table->cellForRowAtIndexPath(*path);
    card.setHighlightView(cell);
    if (cell) card.setSourceRect(table->convertRectToView(cell->frame(), view().get()));
    auto model = voicemailController();
    PCContactRef contact;
    if (auto found = XNVoicemailController::contactsForMessageInStore(*message, model ? model->contactStore() : nullptr,
                                                                      PCAvatarCardController::descriptorForRequiredKeys());
        found && !found->empty())
        contact = found->front();
    if (!contact) contact = unknownContactForMessage(*message);
    if (!contact) return PCAvatarCardPresentationResultNoCard;
    card.setContact(contact);
    std::optional<std::string> text;
    auto cache = model ? model->metadataCache() : nullptr;
    if (auto destination = WXMetadataDestinationIDRingset::destinationIDWithVoicemailMessage(*message); cache && destination)
        if (auto entry = cache->metadataForDestinationID(*destination))
            text = entry->metadataForProvider<WXGeoLocationMetadataCacheDataProvider>();
    // Set even when there is no text: the card controller is reused, and the text of the previous
    // message could otherwise remain.
    card.setMessage(text);
    return PCAvatarCardPresentationResultShow;
}

void XNVoicemailTableViewController::tableViewCellMoveButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell&,
                                                                                     UXIndexPath path) {
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    UXTransaction::begin();
    // The row is moved only after the collapse animation, since the action may take away the very
    // row being animated. The block has to be set before the collapse begins so that it covers
    // that animation. Lists that can restore do so; the others perform their destructive action.
    UXTransaction::setCompletionBlock([weak, path] {
        auto list = weak.lock();
        if (!list) return;
        if (list->respondsToPerformTableViewRestoreAction())
            list->performTableViewRestoreActionAtIndexPath(path);
        else
            list->performTableViewDestructiveActionAtIndexPath(path);
    });
    tableViewCollapseRowAtIndexPathAnimated(*tableView(), path, true);
    UXTransaction::commit();
}

void XNVoicemailTableViewController::revealAudioRoutingDeviceListAnimated(bool animated) {
    routeListController_ = PHAudioRoutingAlertController::alertControllerWithCallStyleDataSourceDelegate(
        3, std::static_pointer_cast<PHAudioRoutingAlertDataSource>(self()),
        std::static_pointer_cast<PHAudioRoutingAlertDelegate>(self()));
    presentViewControllerAnimatedCompletion(routeListController_, animated, {});
}

void XNVoicemailTableViewController::dismissAudioRoutingDeviceListAnimated(bool animated) {
    // Selecting a route and dismissing the list both end up here, so a second call has to be
    // allowed for: it finds no controller and skips the dismissal. Another page that happens to be
    // presented is not dismissed. The audio session stays active if a message is playing.
    if (routeListController_ && presentedViewController() == routeListController_)
        dismissViewControllerAnimatedCompletion(animated, {});
    routeListController_.reset();
    auto player = playerController();
    if (!(player && player->isPlaying())) deactivateVoicemailAudioSession(*MDAudioSession::sharedInstance());
}

std::vector<WXRouteRef> XNVoicemailTableViewController::routesForAudioRoutingAlertController(PHAudioRoutingAlertController&) {
    return PHAudioDeviceController::sharedAudioDeviceController()->routes();
}

std::string XNVoicemailTableViewController::hideActionTitleForAudioRoutingAlertController(PHAudioRoutingAlertController&) {
    return VMVoicemailUIText("VOICEMAILUI_AUDIO_ROUTE_ALERT_ACTION_TITLE_CANCEL");
}

void XNVoicemailTableViewController::audioRoutingAlertControllerDidSelectRoute(PHAudioRoutingAlertController&,
                                                                              const WXRouteRef& route) {
    if (route) PHAudioDeviceController::sharedAudioDeviceController()->pickRouteWithUID(route->uniqueIdentifier());
    dismissAudioRoutingDeviceListAnimated(true);
}

void XNVoicemailTableViewController::audioRoutingAlertControllerDidDismiss(PHAudioRoutingAlertController&) {
    dismissAudioRoutingDeviceListAnimated(true);
}

// Header.

bool XNVoicemailTableViewController::isAccountProvisioningRequired() const {
    return VMAccountProvisioningViewController::isProvisioningRequired(voicemailManager(), VMProvisioningScope::AnyAccount);
}

std::shared_ptr<VMAccountProvisioningViewController> XNVoicemailTableViewController::accountProvisioningViewController() {
    if (!accountProvisioningViewController_)
        accountProvisioningViewController_ = VMAccountProvisioningViewController::initWithManager(voicemailManager());
    return accountProvisioningViewController_;
}

// Kept as one object, because showTranscriptionModelWarningHeaderIfNecessary compares the table's
// header with it to tell its own warning from other headers.
const std::shared_ptr<XNVoicemailTranscriptionUnavailableView>& XNVoicemailTableViewController::transcriptionUnavailableView() {
    if (!transcriptionUnavailableView_) {
        transcriptionUnavailableView_ = XNVoicemailTranscriptionUnavailableView::init();
        transcriptionUnavailableView_->setAutoresizingMask(kFlexibleSize);
    }
    return transcriptionUnavailableView_;
}

// Chooses one header by priority: service offline, then an account that needs setting up, then the
// transcription warning. It is run again when the online state, the accounts or the text size
// change.
void XNVoicemailTableViewController::loadTableHeaderView() {
    auto manager = voicemailManager();
    std::shared_ptr<UXView> header;
    if (manager && !manager->isOnline()) {
        connectionUnavailableView_ = XNVoicemailConnectionUnavailableView::init();
        connectionUnavailableView_->setAutoresizingMask(kFlexibleSize);
        connectionUnavailableView_->setButtonHidden(!PHDevice::currentDevice()->isCellularRadioEnabled());
        std::weak_ptr<XNVoicemailTableViewController> weak = self();
        connectionUnavailableView_->button->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto list = weak.lock()) list->handleDialVoiceMail();
            },
            UXControlEvents::TouchUpInside);
        header = connectionUnavailableView_;
    }
    auto table = tableView();
    // Set even when null, which takes away the previous header. The transcription check at the end
    // would otherwise find that one still in place and return.
    table->setTableHeaderView(header);
    if (header) {
        layoutTableHeaderView();
        return;
    }
    if (isAccountProvisioningRequired()) {
        table->setTableHeaderView(accountProvisioningViewController()->view());
        layoutTableHeaderView();
        return;
    }
    showTranscriptionModelWarningHeaderIfNecessary();
}

void XNVoicemailTableViewController::layoutTableHeaderView() {
    auto table = tableView();
    auto header = table->tableHeaderView();
    if (!header) return;
    header->setNeedsUpdateConstraints();
    GRRect frame = header->frame();
    // The height is worked out for the current width and written to the frame, and the header is
    // then handed to the table again so that it makes room for the new height. Changing the frame
    // alone would not move the rows.
    frame.size.height = header->sizeThatFits(GRSize(frame.size.width, 0)).height;
    header->setFrame(frame);
    table->setTableHeaderView(header);
}

bool XNVoicemailTableViewController::shouldShowTranscriptionModelWarningHeaderViewForCount(uint64_t count) const {
    auto app = UXApplication::sharedApplication();
    if (app && app->launchedToTest()) return false;
    // The manager's transcription switch is not part of the client: a transcribing manager counts as on.
    auto manager = voicemailManager();
    // Needs an internal install, a transcribing manager and no offline locale at all: a count of 0
    // shows the warning, a count of 1 does not.
    return KQDeviceAnswers::isInternalInstall() && manager && manager->isTranscribing() && count == 0;
}

void XNVoicemailTableViewController::showTranscriptionModelWarningHeaderIfNecessary() {
    if (!KQDeviceAnswers::isInternalInstall()) return;
    auto table = tableView();
    // A header put there for another reason has precedence and is left alone; no request is made
    // then.
    if (table->tableHeaderView() && table->tableHeaderView() != transcriptionUnavailableView_) return;
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    KQSpeechFetchSupportedForcedOfflineLocales([weak](std::optional<std::vector<std::string>> locales, KQErrorRef error) {
        KQQueue::main()->async([weak, locales, error] {
            auto list = weak.lock();
            if (!list) return;
            std::shared_ptr<UXView> header;
            if (locales) {
                if (list->shouldShowTranscriptionModelWarningHeaderViewForCount(locales->size()))
                    header = list->transcriptionUnavailableView();
            } else if (error) {
                KQLogError(PHDefaultLog(), "%@", *error);
            }
            list->tableView()->setTableHeaderView(header);
            list->layoutTableHeaderView();
        });
    });
}

void XNVoicemailTableViewController::handleDialVoiceMail() {
    if (auto app = phoneApplication()) app->dialVoicemail();
}

// Transcription progress.

void XNVoicemailTableViewController::showHideProgressView() {
    auto manager = voicemailManager();
    auto progress = manager ? manager->transcriptionProgress() : nullptr;
    if (progress && !progress->isFinished() && !progressView_) {
        KQLogDefault(PHDefaultLog(), "Showing progress view");
        showProgressView();
    } else {
        KQLogDefault(PHDefaultLog(), "Hiding progress view");
        hideProgressView();
    }
}

void XNVoicemailTableViewController::showProgressView() {
    auto table = tableView();
    table->setContentInset({0, 0, kProgressViewHeight, 0});
    auto tabs = navigationController() ? kq::as<UXTabBarController>(navigationController()->parentViewController()) : nullptr;
    GRRect bar = tabs ? tabs->tabBar()->frame() : GRRect();
    // Placed right above the tab bar: a bar at y = 700 puts its top at 700 - kProgressViewHeight.
    // It is added to the tab controller's view, so it does not scroll with the rows, and
    // hideProgressView has to take it out itself.
    progressView_ = VMMessageTranscriptionProgressView::initWithFrame(
        GRRect(bar.origin.x, bar.origin.y - kProgressViewHeight, bar.size.width, kProgressViewHeight));
    if (auto manager = voicemailManager()) progressView_->progressView->setObservedProgress(manager->transcriptionProgress());
    if (tabs) tabs->view()->addSubview(progressView_);
}

void XNVoicemailTableViewController::hideProgressView() {
    if (isViewLoaded()) tableView()->setContentInset({});
    if (progressView_) progressView_->removeFromSuperview();
    progressView_.reset();
}

// Notifications.

void XNVoicemailTableViewController::handleXNVoicemailControllerMessagesDidChangeNotification(const KQNotification& n) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), n.name);
    // The flag comes first, so that the change is remembered when the reload is refused because a
    // row is open or a message is playing.
    setNeedsReloadData(true);
    reloadDataIfNeeded();
}

void XNVoicemailTableViewController::handleVoicemailTranscriptionStatusChangedNotification(const KQNotification& n) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), n.name);
    showHideProgressView();
    reloadDataIfNeeded();
}

void XNVoicemailTableViewController::handlePHDeviceCellularRadioEnabledDidChangeNotification(const KQNotification& n) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), n.name);
    if (connectionUnavailableView_)
        connectionUnavailableView_->setButtonHiddenAnimated(!PHDevice::currentDevice()->isCellularRadioEnabled(), true);
}

void XNVoicemailTableViewController::handleVMVoicemailOnlineStatusChangedNotification(const KQNotification& n) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), n.name);
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    // Rebuilt on a later turn of the main queue, so the header work does not run inside the
    // posting of the notification.
    KQQueue::main()->async([weak] {
        if (auto list = weak.lock()) list->loadTableHeaderView();
    });
}

void XNVoicemailTableViewController::handleVMVoicemailManagerAccountsDidChangeNotification(const KQNotification& n) {
    handleVMVoicemailOnlineStatusChangedNotification(n);
}

void XNVoicemailTableViewController::handlePHAudioDeviceControllerAudioRoutesChangedNotification(const KQNotification& n) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), n.name);
    if (routeListController_) routeListController_->reload();
}

void XNVoicemailTableViewController::handlePHAudioDeviceControllerPickedRouteChangedNotification(const KQNotification& n) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), n.name);
    if (detailIndexPath_) configureAudioButtonForRowAtIndexPath(*detailIndexPath_);
}

void XNVoicemailTableViewController::handleUXContentSizeCategoryDidChangeNotification(const KQNotification& notification) {
    PHTableViewController::handleUXContentSizeCategoryDidChangeNotification(notification);
    // The recorded heights belong to the old text size and would give wrong estimates.
    rowHeightCache_.clear();
    std::weak_ptr<XNVoicemailTableViewController> weak = self();
    // The notification carries no category here: the application's current one is the new one.
    tableView()->performBatchUpdatesCompletion({}, [weak](bool) {
        auto list = weak.lock();
        if (!list) return;
        list->loadTableHeaderView();
        auto app = UXApplication::sharedApplication();
        if (app)
            list->tableView()->metrics().separatorInset =
                XNVoicemailMessageTableViewCell::separatorInsetForContentSizeCategory(app->preferredContentSizeCategory());
    });
}
