/*
 * Shows a table with joinable conversations in section 0 and recent audio calls in section 1, and
 * dials or joins when a row is selected. Calls come from the recents controller through
 * setRecentCalls, which filters and merges them and updates the unread count, badge and empty
 * banner. Conversations come from the conversation manager and are kept as UUIDs in row order,
 * changed by the insert and remove methods together with the table's rows. Manager callbacks and
 * the first background fetch hop to the main queue before they touch either list.
 */
#include "phone/carscreen/PHDashloRecentsViewController.h"

#include <algorithm>

#include "phone/PHBadge.h"
#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloUtilities.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(PHDashloRecentsTableViewCell)
KQ_REGISTER_CLASS(PHDashloRecentsOngoingMultiwayTableViewCell)
KQ_REGISTER_CLASS(PHDashloRecentsViewController)

namespace {
constexpr int32_t kDialFailedReason = 17;

// Turns one visual format string into its constraints and appends them without activating them, so
// a caller can activate its whole set at once. A "|" in the format means the superview's edge, so
// the views must already be in their superview.
void add(std::vector<UXLayoutConstraintRef>& into, const std::string& format, const std::map<std::string, std::shared_ptr<UXView>>& views) {
    for (auto& c : UXLayoutConstraint::constraintsWithVisualFormat(format, {}, views)) into.push_back(c);
}

UXImageRef outgoingCallImage() {
    // Loaded once per process, as a template image.
    static UXImageRef image = [] {
        // A failed load is remembered too: the static then holds null for the life of the process
        // and the image is not asked for again.
        auto loaded = UXImageCallwrightAdditions::phImageNamed("RecentOutgoingCall");
        return loaded ? UXImage::imageWithRenderingMode(loaded, 2) : nullptr;
    }();
    return image;
}
}  // namespace

// MARK: - Cells

std::shared_ptr<PHDashloRecentsTableViewCell> PHDashloRecentsTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                      std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHDashloRecentsTableViewCell>(new PHDashloRecentsTableViewCell());
    cell->_initDashloCell(style, std::move(reuseIdentifier));
    auto& content = cell->contentView();
    cell->dateLabel_ = PHDashloRowDateLabel();
    cell->nameLabel_ = PHDashloRowLabel(UXFont::systemFontOfSizeWeight(16, UXFontWeight::Bold), UXColor::whiteColor());
    cell->phoneNumberTypeLabel_ = PHDashloRowLabel(UXFont::systemFontOfSize(12), UXColor::whiteColor());
    cell->stackView_ = PHDashloRowStack({cell->phoneNumberTypeLabel_});
    content->addSubview(cell->dateLabel_);
    content->addSubview(cell->nameLabel_);
    content->addSubview(cell->stackView_);
    const std::map<std::string, std::shared_ptr<UXView>> views{{"dateLabel", cell->dateLabel_}, {"nameLabel", cell->nameLabel_}};
    std::vector<UXLayoutConstraintRef> constraints;
    add(constraints, "[dateLabel]-12-|", views);
    add(constraints, "|-35-[nameLabel]", views);
    // Kept in a member because configureCellForCall moves the name's baseline later, depending on
    // whether the row has a second line.
    cell->nameConstraint_ = cell->nameLabel_->lastBaselineAnchor().constraintEqualToAnchor(content->topAnchor(), 20);
    // The name may grow until 5 points before the date, never under it. The stack hangs from the
    // name's leading edge, so both lines of text start at the same 35 points.
    for (auto c : {cell->dateLabel_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
                   cell->nameLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(cell->dateLabel_->leadingAnchor(), -5),
                   cell->nameConstraint_,
                   cell->stackView_->lastBaselineAnchor().constraintEqualToAnchor(content->bottomAnchor(), -7.5),
                   cell->stackView_->leadingAnchor().constraintEqualToAnchor(cell->nameLabel_->leadingAnchor())})
        constraints.push_back(c);
    UXLayoutConstraint::activateConstraints(constraints);
    return cell;
}

void PHDashloRecentsTableViewCell::setShowsOutgoingCallIcon(bool shows) {
    // Cells are reused, so this is called for each row shown; an unchanged value costs nothing,
    // and the icon view is built the first time a row needs it. After that it is hidden and shown
    // again, not removed.
    if (shows == showsOutgoingCallIcon_) return;
    showsOutgoingCallIcon_ = shows;
    if (shows && !outgoingIcon_) {
        auto image = outgoingCallImage();
        outgoingIcon_ = UXImageView::initWithImage(image);
        outgoingIcon_->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto& content = contentView();
        content->addSubview(outgoingIcon_);
        // The icon is a template image and takes its colour from the tint, here set on the content
        // view that holds it.
        content->setTintColor(UXColor::whiteColor());
        std::vector<UXLayoutConstraintRef> constraints{outgoingIcon_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor())};
        // The icon starts at 12 and the name at 35, so an image up to 23 points wide fits in front
        // of the name without moving it. If the image failed to load, the size is zero and the
        // view takes no room.
        add(constraints, "|-(12)-[OutgoingCallIconImageView]", {{"OutgoingCallIconImageView", outgoingIcon_}});
        // An image view has no content size of its own here: the mark is as large as its image.
        const GRSize size = image ? image->size() : GRSize{};
        constraints.push_back(outgoingIcon_->widthAnchor().constraintEqualToConstant(size.width));
        constraints.push_back(outgoingIcon_->heightAnchor().constraintEqualToConstant(size.height));
        UXLayoutConstraint::activateConstraints(constraints);
    }
    if (outgoingIcon_) outgoingIcon_->setHidden(!shows);
}

std::shared_ptr<PHDashloRecentsOngoingMultiwayTableViewCell> PHDashloRecentsOngoingMultiwayTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHDashloRecentsOngoingMultiwayTableViewCell>(new PHDashloRecentsOngoingMultiwayTableViewCell());
    cell->_initDashloCell(style, std::move(reuseIdentifier));
    auto& content = cell->contentView();
    cell->joinImage_ = UXImageView::initWithImage(
        UXImageCallwrightAdditions::phDashloImageNamedInBundle("dashlo_ocutel_join_button", KQBundle::mainBundle()));
    cell->joinImage_->setTranslatesAutoresizingMaskIntoConstraints(false);
    cell->nameLabel_ = PHDashloRowLabel(UXFont::systemFontOfSizeWeight(16, UXFontWeight::Bold), UXColor::systemGreenColor());
    cell->descriptionLabel_ = PHDashloRowLabel(UXFont::systemFontOfSize(12), UXColor::whiteColor());
    // The second line is the same for every conversation, so it is set once here and
    // configureCellForOngoingConversation fills in the name alone. For the same reason the name's
    // baseline can stay at 20.
    cell->descriptionLabel_->setText(PHDashloLocalizedString("OCUTEL_ONGOING_MULTIWAY_DESCRIPTION"));
    cell->stackView_ = PHDashloRowStack({cell->descriptionLabel_});
    content->addSubview(cell->joinImage_);
    content->addSubview(cell->nameLabel_);
    content->addSubview(cell->stackView_);
    cell->nameConstraint_ = cell->nameLabel_->lastBaselineAnchor().constraintEqualToAnchor(content->topAnchor(), 20);
    std::vector<UXLayoutConstraintRef> constraints{
        cell->nameConstraint_,
        cell->joinImage_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
        UXLayoutConstraint::constraintWithAnchors(cell->joinImage_->heightAnchor(), UXLayoutRelation::Equal, std::nullopt, 1, 32),
        UXLayoutConstraint::constraintWithAnchors(cell->joinImage_->widthAnchor(), UXLayoutRelation::Equal, std::nullopt, 1, 32),
        cell->nameLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(cell->joinImage_->leadingAnchor(), -5),
        cell->stackView_->lastBaselineAnchor().constraintEqualToAnchor(content->bottomAnchor(), -7.5),
        cell->stackView_->leadingAnchor().constraintEqualToAnchor(cell->nameLabel_->leadingAnchor()),
    };
    const std::map<std::string, std::shared_ptr<UXView>> views{{"joinCallImageView", cell->joinImage_}, {"nameLabel", cell->nameLabel_}};
    add(constraints, "[joinCallImageView]-12-|", views);
    add(constraints, "|-35-[nameLabel]", views);
    UXLayoutConstraint::activateConstraints(constraints);
    return cell;
}

// MARK: - Controller

std::shared_ptr<PHDashloRecentsViewController> PHDashloRecentsViewController::init() {
    auto made = std::shared_ptr<PHDashloRecentsViewController>(new PHDashloRecentsViewController());
    made->_initDashloTableController();
    // The providers and stores are handed over before the background block further down is queued,
    // because that block calls recentCalls() on this controller.
    auto services = XNApplicationServices::sharedInstance();
    made->recentsController_ = XNRecentsController::init();
    made->recentsController_->setCallProviderManager(services->callProviderManager());
    made->recentsController_->setContactStore(services->contactStore());
    made->recentsController_->setMetadataCache(services->metadataCache());
    made->conversationManager_ = WXConversationManager::init();
    // Delegate and observer registration need a shared pointer to the controller, so they are done
    // in this factory and not in the constructor.
    made->conversationManager_->addDelegateQueue(std::static_pointer_cast<WXConversationManagerDelegate>(made), KQQueue::main());
    auto& center = KQNotificationCenter::defaultCenter();
    // Passing the recents controller as the sender limits this observer to changes of our own
    // instance; the call status observer below accepts any sender.
    made->keep(center.addObserver<PHDashloRecentsViewController>(
        made, PHRecentsControllerRecentCallsDidChangeNotification, made->recentsController_.get(), nullptr,
        [](PHDashloRecentsViewController& self, const KQNotification& n) { self.handleRecentsControllerRecentCallsDidChangeNotification(n); }));
    made->keep(center.addObserver<PHDashloRecentsViewController>(
        made, WXCallCenterCallStatusChangedNotification, nullptr, nullptr,
        [](PHDashloRecentsViewController& self, const KQNotification& n) { self.handleWXCallCenterCallStatusChangedNotification(n); }));
    std::weak_ptr<PHDashloRecentsViewController> weak = made;
    auto controller = made->recentsController_;
    // Fetches the first list off the main thread so that creating the controller does not wait for
    // it. The block holds the recents controller strongly but this object weakly, so the fetch can
    // finish after the screen is gone. Back on the main queue the result is used just when
    // recentCalls_ is still null; otherwise viewWillAppear or a change notification has already
    // set a list, which this older one must not replace.
    KQQueue::global(KQQoS::UserInitiated)->async([weak, controller] {
        auto calls = controller->recentCalls();
        auto copy = std::make_shared<std::vector<QYRecentCallRef>>(calls ? *calls : std::vector<QYRecentCallRef>{});
        KQQueue::main()->async([weak, copy] {
            if (auto self = weak.lock(); self && !self->recentCalls_) self->setRecentCalls(copy);
        });
    });
    return made;
}

PHDashloRecentsViewController::~PHDashloRecentsViewController() {
    // Covers the case where the controller is destroyed after appearing but before
    // viewDidDisappear has dropped the observer.
    KQNotificationCenter::defaultCenter().removeObserver(backgroundObserver_);
}

void PHDashloRecentsViewController::viewDidLoad() {
    PHDashloGenericTableViewController::viewDidLoad();
    auto& table = mainTableView();
    // Both factories must be registered before the table asks for rows, under the same identifiers
    // that tableViewCellForRowAtIndexPath dequeues with.
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return PHDashloRecentsTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        PHDashloGenericTableViewCell::reuseIdentifierFor<PHDashloRecentsTableViewCell>());
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return PHDashloRecentsOngoingMultiwayTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        PHDashloGenericTableViewCell::reuseIdentifierFor<PHDashloRecentsOngoingMultiwayTableViewCell>());
    // The 35 equals the leading distance of the name labels in both cells; change them together to
    // keep separators and text aligned.
    table->metrics().separatorInset = {0, 35, 0, 0};
    std::weak_ptr<PHDashloRecentsViewController> weak = self<PHDashloRecentsViewController>();
    // Conversations that were active before registration are picked up here, while later changes
    // arrive through the delegate methods. The hop to the main queue is needed because the insert
    // changes the UUID list and the table.
    conversationManager_->registerWithCompletionHandler([weak] {
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->insertJoinableConversationsIfNecessary(self->conversationManager_->activeConversations());
        });
    });
}

void PHDashloRecentsViewController::viewWillAppear(bool animated) {
    PHDashloGenericTableViewController::viewWillAppear(animated);
    // If the background fetch has not delivered yet, the list is loaded synchronously so that the
    // screen does not appear without data. An empty result still counts as loaded, since
    // setRecentCalls stores an empty vector and not null.
    if (!recentCalls_) {
        auto calls = recentsController_->recentCalls();
        setRecentCalls(std::make_shared<std::vector<QYRecentCallRef>>(calls ? *calls : std::vector<QYRecentCallRef>{}));
    }
    auto& center = KQNotificationCenter::defaultCenter();
    // Dropping the old token first keeps a single background observer even if this runs twice
    // without a viewDidDisappear in between.
    center.removeObserver(backgroundObserver_);
    backgroundObserver_ = center.addObserver<PHDashloRecentsViewController>(
        self<PHDashloRecentsViewController>(), UXApplicationDidEnterBackgroundNotification, nullptr, nullptr,
        [](PHDashloRecentsViewController& self, const KQNotification& n) { self.applicationDidEnterBackgroundNotification(n); });
}

void PHDashloRecentsViewController::viewDidDisappear(bool animated) {
    PHDashloGenericTableViewController::viewDidDisappear(animated);
    recentsController_->markRecentAudioCallsAsRead();
    KQNotificationCenter::defaultCenter().removeObserver(backgroundObserver_);
    backgroundObserver_.reset();
}

// The observer for this exists between viewWillAppear and viewDidDisappear, so going to the
// background marks calls as read just when this list was being shown.
void PHDashloRecentsViewController::applicationDidEnterBackgroundNotification(const KQNotification&) {
    recentsController_->markRecentAudioCallsAsRead();
}

int64_t PHDashloRecentsViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // While conversations are suppressed the UUID list may still have entries, but the table is
    // told there are none. The insert and remove methods check the same setting, so that they do
    // not announce rows this count leaves out.
    if (section == 0) return shouldSuppressMultiwayRecentCalls() ? 0 : static_cast<int64_t>(joinableConversationUUIDs_.size());
    return recentCalls_ ? static_cast<int64_t>(recentCalls_->size()) : 0;
}

std::shared_ptr<UXTableViewCell> PHDashloRecentsViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.section == 0) {
        auto cell = kq::as<PHDashloRecentsOngoingMultiwayTableViewCell>(
            table.dequeueReusableCellWithIdentifier(PHDashloGenericTableViewCell::reuseIdentifierFor<PHDashloRecentsOngoingMultiwayTableViewCell>()));
        // A row past the end of the UUID list still returns its dequeued cell, but without filling
        // it in.
        if (cell && path.row >= 0 && static_cast<size_t>(path.row) < joinableConversationUUIDs_.size())
            configureCellForOngoingConversation(*cell, conversationWithUUID(joinableConversationUUIDs_[static_cast<size_t>(path.row)]));
        return cell;
    }
    auto cell = kq::as<PHDashloRecentsTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PHDashloGenericTableViewCell::reuseIdentifierFor<PHDashloRecentsTableViewCell>()));
    if (cell) configureCellForCall(*cell, recentCallAtIndex(path.row));
    return cell;
}

// Without a call, or without an item for it, the cell is left as it was dequeued. Otherwise each
// field is written again, including the icon's off state, because a reused cell still carries the
// values of its last row.
void PHDashloRecentsViewController::configureCellForCall(PHDashloRecentsTableViewCell& cell, const QYRecentCallRef& call) {
    if (!call) return;
    auto item = recentsController_->itemForRecentCall(call);
    if (!item) return;
    cell.dateLabel()->setDate(item->date());
    cell.nameLabel()->setText(item->localizedTitle());
    cell.nameLabel()->setTextColor(UXColor::whiteColor());
    cell.phoneNumberTypeLabel()->setText(item->localizedSubtitle());
    // Cancelled calls carry the outgoing mark as well as connected outgoing ones.
    cell.setShowsOutgoingCallIcon(call->callStatus() == kQYCallStatusConnectedOutgoing || call->callStatus() == kQYCallStatusCancelled);
    // With a second line the name's baseline sits 20 points from the top; without one it drops by
    // 8.5 to 28.5, as there is nothing below it to make room for.
    cell.nameLabelVerticalLayoutConstraint()->setConstant(cell.phoneNumberTypeLabel()->text() ? 20 : 28.5);
}

void PHDashloRecentsViewController::configureCellForOngoingConversation(PHDashloRecentsOngoingMultiwayTableViewCell& cell,
                                                                        const WXConversationRef& conversation) {
    if (!conversation) return;
    if (auto name = conversation->displayName()) cell.nameLabel()->setText(*name);
}

void PHDashloRecentsViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    programmaticallySelectRowAtIndexPath(path);
}

// Taps come through here too, after the row is deselected, so both ways of selecting behave the
// same. Section 0 joins a conversation and any other section dials.
void PHDashloRecentsViewController::programmaticallySelectRowAtIndexPath(UXIndexPath path) {
    KQLogDefault(PHDefaultLog(), "programmaticallySelectRowAtIndexPath:%@", PHDashloIndexPathDescription(path));
    if (path.section == 0) return joinConversationAtIndexPath(path);
    // A row beyond the list has no call; the recents controller is not asked to dial nothing.
    if (auto call = recentCallAtIndex(path.row)) recentsController_->performDialRequestForRecentCall(*call);
}

void PHDashloRecentsViewController::joinConversationAtIndexPath(UXIndexPath path) {
    if (path.row < 0 || static_cast<size_t>(path.row) >= joinableConversationUUIDs_.size()) return;
    const KQUUID uuid = joinableConversationUUIDs_[static_cast<size_t>(path.row)];
    // A row stores just the UUID, and the conversation is looked up at the moment of the tap,
    // since it may have ended while its row was still on screen.
    auto conversation = conversationWithUUID(uuid);
    if (!conversation) {
        KQLogError(PHDefaultLog(), "Not joining conversation %{public}@: it is no longer active", uuid.UUIDString());
        return;
    }
    // State 0 is the one state in which a conversation is offered for joining here. In any other
    // state the in-call screen is opened and no join request is sent.
    if (conversation->state() != 0) {
        WXOpenURL(WXOcutelShowInCallUIURL);
        return;
    }
    auto request = WXJoinConversationRequest::initWithConversationUUID(conversation->UUID());
    request->setWantsStagingArea(false);
    request->setVideoEnabled(false);
    WXCallCenter::sharedInstance()->launchAppForJoinRequest(request);
}

// Must count the same way as tableViewNumberOfRowsInSection. With no calls and two suppressed
// conversations the table is empty, so the total is 0 and the banner shows. Each path that changes
// either list ends by calling this.
void PHDashloRecentsViewController::updateNoContentBanner() {
    size_t total = recentCalls_ ? recentCalls_->size() : 0;
    if (!shouldSuppressMultiwayRecentCalls()) total += joinableConversationUUIDs_.size();
    setNoContentBannerShown(total == 0);
}

std::optional<std::string> PHDashloRecentsViewController::titleForNoContentBanner() const {
    return PHDashloLocalizedString("NO RECENTS");
}

std::optional<std::string> PHDashloRecentsViewController::badgeString() const { return PHBadgeString(true, unreadCallCount_); }

// Asked again at each use and not stored in this class. The answer has to stay the same between a
// row insertion and the row count the table then requests, or the two will not agree.
bool PHDashloRecentsViewController::shouldSuppressMultiwayRecentCalls() {
    return KQPreferences::sharedInstance()->valueForKey(PHDashloOcutelPreferencesDomain, PHDashloSuppressMultiwayRecentCallsKey).boolValue();
}

// Searches the manager's current active conversations, so a null result means that the
// conversation is not active now. Callers must check for it.
WXConversationRef PHDashloRecentsViewController::conversationWithUUID(const KQUUID& uuid) const {
    WXConversationRef found;
    for (const auto& conversation : conversationManager_->activeConversations())
        if (conversation->UUID() == uuid) found = conversation;
    return found;
}

void PHDashloRecentsViewController::insertJoinableConversationsIfNecessary(const std::vector<WXConversationRef>& conversations) {
    if (shouldSuppressMultiwayRecentCalls()) return;
    std::weak_ptr<PHDashloRecentsViewController> weak = self<PHDashloRecentsViewController>();
    // The block borrows the caller's vector by reference, so it has to run before this method
    // returns; the completion may come later and therefore holds just a weak pointer.
    auto apply = [this, &conversations] {
        std::vector<UXIndexPath> inserted;
        for (const auto& conversation : conversations) {
            if (!conversation || conversation->state() != 0) continue;
            // The list is searched again for each conversation, after earlier ones were appended,
            // so a UUID that occurs twice in the input still gets one row.
            if (std::find(joinableConversationUUIDs_.begin(), joinableConversationUUIDs_.end(), conversation->UUID()) !=
                joinableConversationUUIDs_.end())
                continue;
            // The row is the list's size before the append. With two rows present and three
            // conversations given, one of them already listed, the new paths are rows 2 and 3.
            inserted.push_back({0, static_cast<int64_t>(joinableConversationUUIDs_.size())});
            joinableConversationUUIDs_.push_back(conversation->UUID());
        }
        if (inserted.empty()) return;
        std::string paths;
        for (const auto& p : inserted) paths += PHDashloIndexPathDescription(p);
        KQLogDefault(PHDefaultLog(), "Inserting rows for joinable multiway conversations: %@", paths);
        if (mainTableView()) mainTableView()->insertRowsAtIndexPathsWithRowAnimation(inserted, UXTableViewRowAnimation::Automatic);
    };
    auto done = [weak](bool) {
        if (auto self = weak.lock()) self->updateNoContentBanner();
    };
    // The UUID list changes inside the batch, so the table sees the old count before it and the
    // new count after it, matching the inserted rows. Before the view has a table the list is
    // simply filled, and the rows are read from it once the table loads.
    if (mainTableView()) mainTableView()->performBatchUpdatesCompletion(apply, done);
    else {
        apply();
        done(true);
    }
}

void PHDashloRecentsViewController::removeJoinableConversation(const WXConversationRef& conversation) {
    if (!conversation) return;
    auto it = std::find(joinableConversationUUIDs_.begin(), joinableConversationUUIDs_.end(), conversation->UUID());
    if (it == joinableConversationUUIDs_.end()) return;
    const UXIndexPath path{0, static_cast<int64_t>(it - joinableConversationUUIDs_.begin())};
    // The entry is erased even while suppressed, so an ended conversation does not come back as a
    // row when the setting is turned off.
    if (shouldSuppressMultiwayRecentCalls() || !mainTableView()) {
        // The table reports no conversation rows while they are suppressed: no row to delete, the list changes and reloads.
        joinableConversationUUIDs_.erase(it);
        if (mainTableView()) mainTableView()->reloadData();
        updateNoContentBanner();
        return;
    }
    std::weak_ptr<PHDashloRecentsViewController> weak = self<PHDashloRecentsViewController>();
    // List and table change in the same batch so that the row count drops by exactly the deleted
    // row. For A, B, C, removing B uses row 1 and C then moves up to it. The block carries the
    // index and not the iterator, and nothing may change the list in between.
    mainTableView()->performBatchUpdatesCompletion(
        [this, path] {
            KQLogDefault(PHDefaultLog(), "Removing multiway row: %@", PHDashloIndexPathDescription(path));
            joinableConversationUUIDs_.erase(joinableConversationUUIDs_.begin() + path.row);
            mainTableView()->deleteRowsAtIndexPathsWithRowAnimation({path}, UXTableViewRowAnimation::Automatic);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->updateNoContentBanner();
        });
}

void PHDashloRecentsViewController::conversationManagerStateChangedForConversation(WXConversationManager&,
                                                                                  const WXConversationRef& conversation) {
    std::weak_ptr<PHDashloRecentsViewController> weak = self<PHDashloRecentsViewController>();
    // The block keeps the conversation alive but not the controller. The state is read when the
    // block runs, so a conversation that changed again in the meantime is handled by its latest
    // state.
    KQQueue::main()->async([weak, conversation] {
        auto self = weak.lock();
        if (!self) return;
        if (conversation->state() != 0) self->removeJoinableConversation(conversation);
        else self->insertJoinableConversationsIfNecessary({conversation});
    });
}

void PHDashloRecentsViewController::conversationManagerRemovedActiveConversation(WXConversationManager&,
                                                                                const WXConversationRef& conversation) {
    std::weak_ptr<PHDashloRecentsViewController> weak = self<PHDashloRecentsViewController>();
    // No state check is needed here: a conversation that is no longer active loses its row
    // whatever its state, and one that had no row is ignored.
    KQQueue::main()->async([weak, conversation] {
        if (auto self = weak.lock()) self->removeJoinableConversation(conversation);
    });
}

void PHDashloRecentsViewController::setRecentCalls(std::shared_ptr<std::vector<QYRecentCallRef>> calls) {
    // Stops only when handed the very list already stored. A null argument goes on and stores an
    // empty list, which marks the calls as loaded.
    if (calls && calls == recentCalls_) return;
    auto kept = std::make_shared<std::vector<QYRecentCallRef>>();
    uint64_t unread = 0;
    QYRecentCallRef last;
    for (const auto& call : calls ? *calls : std::vector<QYRecentCallRef>{}) {
        if (!call || call->mediaType() != QYMediaType::Audio) continue;
        // Each call is compared with the first call of the current run, not with the one just
        // before it, and a call that merges adds no row. It still counts as unread: an unread call
        // with three occurrences followed by an unread one with none that merges into it gives one
        // row and a count of 4.
        if (!last || !recentsController_->coalesceRecentCallWithRecentCall(*last, *call)) {
            last = call;
            kept->push_back(call);
        }
        // A row the call history coalesced already stands for each of its calls.
        if (!call->read()) unread += std::max<uint64_t>(1, call->callOccurrences().size());
    }
    // Stored before the banner and badge are updated, because the banner reads the size of the new
    // list and the badge string reads the new count.
    recentCalls_ = kept;
    KQLogDefault(PHDefaultLog(), "Dashlo Recents setting unread count to %lu", static_cast<unsigned long>(unread));
    unreadCallCount_ = unread;
    updateNoContentBanner();
    updateBadgeString();
}

void PHDashloRecentsViewController::handleRecentsControllerRecentCallsDidChangeNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "Handling %@ with self.viewIsInAppearedState: %d", notification.name, viewIsInAppearedState() ? 1 : 0);
    auto calls = recentsController_->recentCalls();
    // The new list must be in place before the reload, since the table takes its row count and
    // calls from recentCalls_. Off screen, the reload is put off until the view next appears, but
    // the badge and banner are already up to date.
    setRecentCalls(std::make_shared<std::vector<QYRecentCallRef>>(calls ? *calls : std::vector<QYRecentCallRef>{}));
    if (viewIsInAppearedState()) {
        if (mainTableView()) mainTableView()->reloadData();
    } else {
        setTableViewReloadIsRequiredOnViewWillAppear(true);
    }
}

// Gives null for a negative index, one past the end, or a list not yet loaded;
// configureCellForCall and the dialling path both rely on that.
QYRecentCallRef PHDashloRecentsViewController::recentCallAtIndex(int64_t index) const {
    if (!recentCalls_ || index < 0 || static_cast<size_t>(index) >= recentCalls_->size()) return nullptr;
    return (*recentCalls_)[static_cast<size_t>(index)];
}

void PHDashloRecentsViewController::handleWXCallCenterCallStatusChangedNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    auto call = std::dynamic_pointer_cast<const WXCall>(notification.strongObject());
    // The sender may be something other than a call, in which case the cast gives null and the
    // notification is ignored.
    if (!call || call->disconnectedReason() != kDialFailedReason) return;
    KQLogDefault(PHDefaultLog(), "Call status changed for call with dial failed: %@", call->description());
    // Looks through the active conversations again after such a failure; those already listed are
    // skipped, so repeated notifications add no duplicate rows.
    insertJoinableConversationsIfNecessary(conversationManager_->activeConversations());
}
