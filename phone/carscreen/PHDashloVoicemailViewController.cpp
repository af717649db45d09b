/*
 * Lists the voicemails on the car screen and opens the player for one of them. The rows are read
 * afresh from the shared PHDashloVoicemailManager in each table callback, so a row index holds
 * only for the list of that moment and is checked before use. When the manager reports a change,
 * the table is reloaded at once if it is showing, or marked for reload at its next appearance, and
 * the tab's badge is renewed. A selected row and a play notification both lead to pushPlayer,
 * which prepares the player before showing it. The cell shifts its name line according to whether
 * it has a subtitle.
 */
#include "phone/carscreen/PHDashloVoicemailViewController.h"

#include "phone/PhoneApplication.h"
#include "phone/PhoneBaseViewController.h"
#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloManager.h"
#include "phone/carscreen/PHDashloUtilities.h"
#include "phone/carscreen/PHDashloVoicemailPlayerViewController.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "phone/voicemail-views/VMVoicemail+Contacts.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCPhoneNumberMatching.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(PHDashloVoicemailTableViewCell)
KQ_REGISTER_CLASS(PHDashloVoicemailViewController)

namespace {
constexpr const char kCellIdentifier[] = "PHDashloVoicemailCell";
}  // namespace

// The message's own display name: the contact's name, else its sender's number as it is shown; empty
// only without a number.
std::string PHDashloVoicemailDisplayName(const VMVoicemail& voicemail, const PCContactStoreRef& store) {
    // The empty result tells the callers to show UNKNOWN in place of a name.
    if (voicemail.senderDestinationID().empty()) return {};
    return displayNameUsingContactStore(voicemail, store);
}

std::optional<std::string> PHDashloVoicemailDisplayLabel(const VMVoicemail& voicemail, const PCContactStoreRef& store) {
    std::string label = displayLabelUsingContactStore(voicemail, store);
    // An empty label becomes no label, which setSubtitleString takes as a request to remove the
    // subtitle line.
    if (label.empty()) return std::nullopt;
    return label;
}

// MARK: - Cell

std::shared_ptr<PHDashloVoicemailTableViewCell> PHDashloVoicemailTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHDashloVoicemailTableViewCell>(new PHDashloVoicemailTableViewCell());
    cell->_initDashloCell(style, std::move(reuseIdentifier));
    auto& content = cell->contentView();
    cell->dateLabel_ = PHDashloRowDateLabel();
    cell->nameLabel_ = PHDashloRowLabel(UXFont::systemFontOfSizeWeight(16, UXFontWeight::Bold));
    auto dot = UXImageCallwrightAdditions::phDashloImageNamed("dashlo_voicemail_unread_indicator");
    cell->indicatorColor_ = UXCarTealColor();
    cell->indicatorHighlightedColor_ = UXColor::blackColor();
    cell->unreadIndicator_ = UXImageView::initWithImage(UXImageFlatImageWithColor(dot, cell->indicatorColor_));
    cell->unreadIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The stack joins the row empty. It is constrained and given a label only when a subtitle is
    // set.
    cell->stackView_ = PHDashloRowStack();
    for (const std::shared_ptr<UXView>& v : {std::shared_ptr<UXView>(cell->dateLabel_), std::shared_ptr<UXView>(cell->nameLabel_),
                                             std::shared_ptr<UXView>(cell->unreadIndicator_), std::shared_ptr<UXView>(cell->stackView_)})
        content->addSubview(v);
    const std::map<std::string, std::shared_ptr<UXView>> views{{"dateLabel", cell->dateLabel_}, {"nameLabel", cell->nameLabel_}};
    std::vector<UXLayoutConstraintRef> constraints;
    // These formats are horizontal: the date ends 12 before the trailing edge and the name starts
    // 35 after the leading one, which leaves room for the unread dot centered at 17.5.
    for (const char* format : {"[dateLabel]-12-|", "|-35-[nameLabel]"})
        for (auto& c : UXLayoutConstraint::constraintsWithVisualFormat(format, {}, views)) constraints.push_back(c);
    // Kept in a member because setSubtitleString moves it: 28.5 from the top when the name stands
    // alone, 20 when a subtitle sits below it.
    cell->nameBaseline_ = cell->nameLabel_->lastBaselineAnchor().constraintEqualToAnchor(content->topAnchor(), 28.5);
    // The last constraint is an upper limit: a long name must stop 10 before the date instead of
    // running beneath it, while a short one keeps its own width.
    for (auto c : {cell->dateLabel_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
                   cell->unreadIndicator_->centerXAnchor().constraintEqualToAnchor(content->leadingAnchor(), 17.5),
                   cell->nameBaseline_, cell->unreadIndicator_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
                   cell->nameLabel_->rightAnchor().constraintLessThanOrEqualToAnchor(cell->dateLabel_->leftAnchor(), -10)})
        constraints.push_back(c);
    UXLayoutConstraint::activateConstraints(constraints);
    return cell;
}

void PHDashloVoicemailTableViewCell::setRepresentedVoicemail(VMVoicemailRef voicemail) {
    voicemail_ = std::move(voicemail);
    if (!voicemail_) return;
    std::string name = PHDashloVoicemailDisplayName(*voicemail_, PhoneApplication::contactStore());
    nameLabel_->setText(name.empty() ? PHDashloLocalizedString("UNKNOWN") : name);
    dateLabel_->setDate(voicemail_->date());
    // The dot marks unread messages only. A reused cell may have it hidden from its previous
    // message, so it is set both ways.
    unreadIndicator_->setHidden(voicemail_->isRead());
    updatePendingState();
}

void PHDashloVoicemailTableViewCell::updatePendingState() {
    // Pending means that the message's data has not arrived. Such rows come from the online list,
    // as the manager drops them while offline.
    if (voicemail_) setPendingState(!voicemail_->isDataAvailable());
}

void PHDashloVoicemailTableViewCell::setPendingState(bool pending) {
    // The pending text takes the place of the number's label. Once the data is there, the label
    // comes back, or the line disappears if there is none.
    if (pending) setSubtitleString(PHDashloLocalizedString("DOWNLOAD_PENDING"));
    else if (voicemail_) setSubtitleString(PHDashloVoicemailDisplayLabel(*voicemail_, PhoneApplication::contactStore()));
}

void PHDashloVoicemailTableViewCell::setSubtitleString(std::optional<std::string> subtitle) {
    if (subtitle && !subtitle->empty()) {
        // A label already in place only changes its text, so neither a second label nor a second
        // set of constraints is added.
        if (subtitleLabel_) {
            subtitleLabel_->setText(*subtitle);
            return;
        }
        subtitleLabel_ = PHDashloRowLabel(UXFont::systemFontOfSize(12));
        subtitleLabel_->setText(*subtitle);
        stackView_->addArrangedSubview(subtitleLabel_);
        auto& content = contentView();
        UXLayoutConstraint::activateConstraints(std::vector<UXLayoutConstraintRef>{
            stackView_->leftAnchor().constraintEqualToAnchor(nameLabel_->leftAnchor()),
            stackView_->lastBaselineAnchor().constraintEqualToAnchor(content->bottomAnchor(), -7.5)});
        // The name moves up by 8.5, from 28.5 to 20, to make room for the second line.
        nameBaseline_->setConstant(20);
        return;
    }
    // Without a subtitle line the name is already at its single-line position, so there is nothing
    // to undo.
    if (!subtitleLabel_) return;
    nameBaseline_->setConstant(28.5);
    subtitleLabel_->removeFromSuperview();
    // Whether this pointer is set tells the code above if the row has a subtitle. It must be
    // cleared so that the next subtitle builds a new label.
    subtitleLabel_.reset();
}

// MARK: - List

std::shared_ptr<PHDashloVoicemailViewController> PHDashloVoicemailViewController::init() {
    auto made = std::shared_ptr<PHDashloVoicemailViewController>(new PHDashloVoicemailViewController());
    made->_initDashloTableController();
    // Registered at creation and not in viewDidLoad, so a request to play a message is heard even
    // if this tab has never been opened.
    made->keep(KQNotificationCenter::defaultCenter().addObserver<PHDashloVoicemailViewController>(
        made, PHDashloVoicemailViewControllerPlayVoicemailEventNotification, nullptr, nullptr,
        [](PHDashloVoicemailViewController& self, const KQNotification& n) { self.voicemailViewControllerPlayVoicemailEventNotification(n); }));
    return made;
}

void PHDashloVoicemailViewController::viewDidLoad() {
    PHDashloGenericTableViewController::viewDidLoad();
    // This observer waits for the view because its handler works on the table, which has nothing
    // to refresh before it is loaded.
    keep(KQNotificationCenter::defaultCenter().addObserver<PHDashloVoicemailViewController>(
        self<PHDashloVoicemailViewController>(), PHDashloVoicemailManagerChangedNotification, nullptr, nullptr,
        [](PHDashloVoicemailViewController& self, const KQNotification& n) { self.voicemailManagerChangedNotification(n); }));
    // The inset of 35 equals the name's leading distance in the cell, so the separators start
    // below the names and leave the dot's column free.
    mainTableView()->metrics().separatorInset = {0, 35, 0, 0};
    mainTableView()->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return PHDashloVoicemailTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        kCellIdentifier);
}

void PHDashloVoicemailViewController::viewDidAppear(bool animated) {
    PHDashloGenericTableViewController::viewDidAppear(animated);
    // On return from the player the row that opened it is still selected, and it fades out here.
    if (auto selected = mainTableView()->indexPathForSelectedRow()) mainTableView()->deselectRowAtIndexPathAnimated(*selected, true);
}

void PHDashloVoicemailViewController::voicemailManagerChangedNotification(const KQNotification& notification) {
    // The manager re-posts on the thread that told it: the table and the badge are the main queue's.
    std::weak_ptr<PHDashloVoicemailViewController> weak = self<PHDashloVoicemailViewController>();
    // The name is copied because the block may run after the notification it was given by
    // reference has gone.
    const std::string name = notification.name;
    WXDispatchMainIfNecessary([weak, name] {
        auto self = weak.lock();
        // The list may have been released before the block reaches the main queue.
        if (!self) return;
        KQLogDefault(PHDefaultLog(), "Handling %@ with self.viewIsInAppearedState: %d", name, self->viewIsInAppearedState() ? 1 : 0);
        // While the list is out of sight the reload is only noted, and several changes in that
        // time lead to one reload.
        if (self->viewIsInAppearedState()) self->mainTableView()->reloadData();
        else self->setTableViewReloadIsRequiredOnViewWillAppear(true);
        // The tab bar can show the badge while another tab is open, so it is renewed whether or
        // not the list is visible.
        self->tabBarItem()->setBadgeValue(self->badgeString());
    });
}

void PHDashloVoicemailViewController::pushPlayer(const VMVoicemailRef& voicemail, bool animated) {
    auto player = PHDashloVoicemailPlayerViewController::init();
    // This must come before the push: it loads the view and the audio, and the player's first
    // viewDidAppear then starts playing what was loaded.
    player->setRepresentedVoicemail(voicemail);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(player, animated);
}

void PHDashloVoicemailViewController::voicemailViewControllerPlayVoicemailEventNotification(const KQNotification& notification) {
    // A missing identifier is ignored, -1 only brings this tab forward, and another value is taken
    // as the identifier of the message to play.
    KQValue value = notification.userInfo.get(kPHDashloVoicemailViewControllerVoicemailIDKey);
    if (value.isNil()) return;
    // The tab is selected before the message is looked up, so the user lands on the list even if
    // the message no longer exists.
    if (auto tabs = kq::as<UXTabBarController>(parentViewController()))
        tabs->setSelectedViewController(self<PHDashloVoicemailViewController>());
    // Tested as a signed number before the unsigned read below, where -1 would turn into a huge
    // identifier.
    if (value.isNumber() && value.integerValue() == -1) return;
    auto manager = PHDashloVoicemailManager::sharedVoicemailManager();
    auto voicemail = manager->voicemailWithID(value.unsignedValue());
    if (!voicemail) return;
    // The push is not animated, since the request did not come from a row the user has just
    // touched.
    if (voicemail->isDataAvailable()) return pushPlayer(voicemail, false);
    // A message still waiting for its data cannot be played, so the list goes to its top instead.
    // The check for an empty list is needed because row 0 has to exist for the scroll.
    if (!manager->voicemails().empty() && mainTableView())
        mainTableView()->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 0}, 1, false);
}

int64_t PHDashloVoicemailViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    const auto count = static_cast<int64_t>(PHDashloVoicemailManager::sharedVoicemailManager()->voicemails().size());
    // Setting the banner where the rows are counted keeps the two in agreement after each reload,
    // including one that empties the list.
    setNoContentBannerShown(count == 0);
    return count;
}

std::shared_ptr<UXTableViewCell> PHDashloVoicemailViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = kq::as<PHDashloVoicemailTableViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    // Covers a table that hands back no cell, or one of another type, so the calls below always
    // have a cell to work on.
    if (!cell) cell = PHDashloVoicemailTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kCellIdentifier);
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    // A row beyond a list that shrank meanwhile has no message: the cell stays unconfigured.
    auto voicemails = PHDashloVoicemailManager::sharedVoicemailManager()->voicemails();
    if (path.row >= 0 && static_cast<size_t>(path.row) < voicemails.size()) cell->setRepresentedVoicemail(voicemails[static_cast<size_t>(path.row)]);
    return cell;
}

void PHDashloVoicemailViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Touches take the same path as selections made by code, so logging, range check and highlight
    // are the same for both.
    programmaticallySelectRowAtIndexPath(path);
}

void PHDashloVoicemailViewController::programmaticallySelectRowAtIndexPath(UXIndexPath path) {
    KQLogDefault(PHDefaultLog(), "programmaticallySelectRowAtIndexPath:%@", PHDashloIndexPathDescription(path));
    auto voicemails = PHDashloVoicemailManager::sharedVoicemailManager()->voicemails();
    // The list is read again and may have shrunk since the row was drawn. A row that is gone does
    // nothing and leaves the highlight as it is.
    if (path.row < 0 || static_cast<size_t>(path.row) >= voicemails.size()) return;
    const auto& voicemail = voicemails[static_cast<size_t>(path.row)];
    if (voicemail->isDataAvailable()) {
        pushPlayer(voicemail, true);
    } else {
        // By identifier and flags only: the caller's number stays out of the log.
        KQLogDefault(PHDefaultLog(), "Did not select voicemail as it was still pending %@",
                     KQFormat("<VMVoicemail %llu flags %u>", static_cast<unsigned long long>(voicemail->identifier()), voicemail->flags()));
    }
    // With hardware controls the selection is replaced by a highlight on the same row, so the user
    // keeps their place in the list. With touch the selection stays until viewDidAppear clears it.
    if (PHDashloUtilities::activeInterfaceMechanismIsHardware() && mainTableView()) {
        mainTableView()->deselectRowAtIndexPathAnimated(path, false);
        mainTableView()->_highlightRowAtIndexPathAnimatedScrollPosition(path, false, 0);
    }
}

std::optional<std::string> PHDashloVoicemailViewController::titleForNoContentBanner() const {
    // Shown when tableViewNumberOfRowsInSection finds no messages.
    return PHDashloLocalizedString("NO VOICEMAIL");
}

std::optional<std::string> PHDashloVoicemailViewController::badgeString() const {
    // The text is worked out from the phone's own tab at each call, so a caller has to ask again
    // after a change.
    return PHDashloVoicemailManager::sharedVoicemailManager()->badgeString();
}
