/*
 * Asks the watch for its profiles once, when the pane is made, and builds the rows from whatever
 * has arrived so far. The list starts as a spinner; a good answer fills profiles_ and reloads,
 * which turns it into profile rows or a footer text. A failed answer raises the alert and leaves
 * the rows alone.
 */
#include "companion/settings/profiles/ZEBProfilesController.h"

#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZEBProfilesController)
KQ_REGISTER_METHOD(ZEBProfilesController, "profileOrganization:", [](ZEBProfilesController& self, const KQArray& args) {
    // Profile rows name this getter by its selector string, so the registered name and the one in
    // specifiers() must stay identical.
    return self.profileOrganization(args.get(0).objectAs<XTSpecifier>());
})

namespace {

std::string text(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBProfilesTable);
}

}  // namespace

std::shared_ptr<ZEBProfilesController> ZEBProfilesController::init() {
    auto pane = std::shared_ptr<ZEBProfilesController>(new ZEBProfilesController());
    pane->_initListController();
    pane->jusManager_ = JUSManager::initWithQueue(KQQueue::main());
    // Made off the main queue (to read its rows) the pane asks nothing.
    if (KQQueue::current() == KQQueue::main()) {
        // The answer may come after the pane is gone; the weak reference then lets it drop.
        std::weak_ptr<ZEBProfilesController> weak = pane;
        pane->jusManager_->getProfilesInfo([weak](std::optional<KQDictionary> info, KQErrorRef error) {
            if (auto self = weak.lock()) self->handleProfilesInfoError(info, error);
        });
    }
    return pane;
}

std::vector<ZEBWatchProfile> ZEBProfilesController::profilesFromInfo(const KQDictionary& info) {
    std::vector<ZEBWatchProfile> out;
    for (const auto& value : info[kJUSProfilesKey].arrayValue()) {
        const KQDictionary profile = value.dictionaryValue();
        const std::string identifier = profile[kJUSProfileIdentifierKey].stringValue();
        // The row identifier is built from this value, so an entry lacking it is skipped. A
        // missing name is tolerated: identifier "a" with an empty name is listed as "a".
        if (identifier.empty()) continue;
        std::string name = profile[kJUSProfileNameKey].stringValue();
        out.push_back({identifier, name.empty() ? identifier : std::move(name),
                       profile[kJUSProfileOrganizationKey].stringValue()});
    }
    return out;
}

std::string ZEBProfilesController::rowIdentifierForProfile(const ZEBWatchProfile& profile) {
    return "profile." + profile.identifier;
}

void ZEBProfilesController::handleProfilesInfoError(const std::optional<KQDictionary>& info, const KQErrorRef& error) {
    // Set on failure too, unlike answered_, which marks a usable answer and is what specifiers()
    // goes by.
    hasFetchedProfiles_ = true;
    if (!info || error) {
        XKTPresentTrovikUnreachableServiceAlertLeavingPage(std::dynamic_pointer_cast<UXViewController>(shared_from_this()),
                                                           "Profiles Loading");
        return;
    }
    answered_ = true;
    profiles_ = profilesFromInfo(*info);
    reloadSpecifiers();
}

KQValue ZEBProfilesController::profileOrganization(const XTSpecifierRef& row) const {
    // Reads back the dictionary that specifiers() attached to the row; a null row gives an empty
    // value.
    return row ? row->userInfo().dictionaryValue()["organization"] : KQValue();
}

std::vector<XTSpecifierRef> ZEBProfilesController::specifiers() {
    navigationItem()->setTitle(text("PROFILES_TITLE"));
    // Rows already built are returned as they are. The group is added in every case, so a built
    // list is never empty and this test can tell the two apart.
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    std::vector<XTSpecifierRef> rows;
    // The heading appears only above actual profiles; while waiting, or with none installed, the
    // group has no title.
    auto group = XTSpecifier::groupSpecifierWithName(answered_ && !profiles_.empty() ? text("INSTALLED_PROFILES") : "");
    group->setIdentifier("ProfilesGroup");
    rows.push_back(group);
    if (!answered_) {
        rows.push_back(XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            "", nullptr, {}, {}, nullptr, XTCellType::Spinner, nullptr));
    } else if (profiles_.empty()) {
        group->setPropertyForKey(text("NO_PROFILES"), XTFooterTextGroupKey);
    } else {
        for (const auto& profile : profiles_) {
            auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
                profile.name, shared_from_this(), {}, KQSelector("profileOrganization:"), nullptr, XTCellType::TitleValue,
                nullptr);
            row->setIdentifier(rowIdentifierForProfile(profile));
            row->setUserInfo(KQDictionary{{"organization", profile.organization}});
            rows.push_back(row);
        }
    }
    setSpecifiers(rows);
    return XTListController::specifiers();
}
