#include "phone/shared/Contacts/PHContactsTableViewController.h"

#include "phone/Ringset/Contacts/PCContactStore+Ringset.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(PHContactsTableViewCell)
KQ_REGISTER_CLASS(PHContactsTableViewController)

namespace {
std::string cellIdentifier() { return PHTableViewCell::reuseIdentifierForClassName("PHContactsTableViewCell"); }
}  // namespace

std::shared_ptr<PHContactsTableViewCell> PHContactsTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                            std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHContactsTableViewCell>(new PHContactsTableViewCell());
    cell->commonInit(style, std::move(reuseIdentifier));
    return cell;
}

std::shared_ptr<PHContactsTableViewController> PHContactsTableViewController::initWithContactArrayContactHandles(
    std::vector<PCContactRef> contacts, std::vector<QYHandle> handles) {
    auto list = std::shared_ptr<PHContactsTableViewController>(new PHContactsTableViewController());
    list->_initTableViewController(UXTableViewStyle::Plain);
    list->contacts_ = std::move(contacts);
    list->handles_ = std::move(handles);
    list->formatter_ = PCContactFormatter::init();
    list->formatter_->setStyle(0);
    return list;
}

void PHContactsTableViewController::setContactArrayContactHandles(const std::vector<PCContactRef>& contacts,
                                                                  const std::vector<QYHandle>& handles) {
    contacts_ = contacts;
    handles_ = handles;
}

PCContactRef PHContactsTableViewController::contactAtIndex(int64_t index) const {
    return index >= 0 && index < static_cast<int64_t>(contacts_.size()) ? contacts_[index] : nullptr;
}

std::optional<QYHandle> PHContactsTableViewController::handleAtIndex(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(handles_.size())) return std::nullopt;
    return handles_[index];
}

void PHContactsTableViewController::viewDidLoad() {
    PHTableViewController::viewDidLoad();
    auto table = tableView();
    table->setDataSource(kq::as<PHContactsTableViewController>(shared_from_this()));
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return PHContactsTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        cellIdentifier());
    table->setTableFooterView(UXView::initWithFrame({}));
    table->metrics().separatorInset = PHContactTableViewCell::separatorInsetForContentSizeCategory(
        UXApplication::sharedApplication()->preferredContentSizeCategory());
    std::weak_ptr<UXTableView> weak = table;
    KQQueue::main()->async([weak] {
        if (auto t = weak.lock()) {
            t->reloadData();
            t->setNeedsLayout();
        }
    });
}

std::shared_ptr<UXTableViewCell> PHContactsTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(cellIdentifier());
    auto row = kq::as<PHContactsTableViewCell>(cell);
    auto contact = contactAtIndex(path.row);
    if (!row || !contact) return cell;
    if (!row->avatarViewController()) {
        auto avatar = PCAvatarViewController::initWithSettings(PCAvatarViewControllerSettings::defaultSettings());
        avatar->setDelegate(kq::as<PHContactsTableViewController>(shared_from_this()));
        row->setAvatarViewController(avatar);
    }
    row->avatarViewController()->setContacts({contact});
    std::string title = formatter_->stringFromContact(*contact).value_or("");
    if (title.empty())
        if (auto handle = handleAtIndex(path.row)) title = handle->value;
    if (title.empty()) {
        auto bundle = KQBundle::mainBundle();
        title = bundle ? bundle->localizedStringForKey("UNKNOWN_CALLER", {}, "PHRecents") : std::string();
    }
    row->titleLabel()->setText(title);
    row->titleLabel()->setNumberOfLines(1);
    row->titleLabel()->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    return cell;
}

void PHContactsTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (table.isEditing()) return;
    if (auto contact = contactAtIndex(path.row)) {
        // A contact made up for a number holds every key and no modification date; one read from the
        // store has the date, or was read without that key.
        bool saved = !contact->isKeyAvailable(PCContactModificationDateKey) || contact->modificationDate().has_value();
        auto card = saved ? PHContactViewController::viewControllerForContact(contact)
                          : PHContactViewController::viewControllerForUnknownContact(contact);
        if (card) {
            if (auto handle = handleAtIndex(path.row)) card->setHandle(*handle);
            if (auto nav = navigationController()) nav->pushViewControllerAnimated(card, true);
            card->setAllowsEditing(true);
            card->setAllowsActions(true);
            card->setActions(card->actions() | 128);
            card->setContactStore(PCContactStoreRingset::suggestedContactStore());
        }
    }
    table.deselectRowAtIndexPathAnimated(path, false);
}

std::shared_ptr<UXViewController> PHContactsTableViewController::presentingViewControllerForAvatarViewController(
    PCAvatarViewController&) {
    return kq::as<PHContactsTableViewController>(shared_from_this());
}
