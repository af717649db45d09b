#pragma once

// The Profiles pane of General: the configuration profiles installed on the
// active watch, asked once per pane through the watch system-settings
// client. A watch without profiles shows a text saying so; one that does not
// answer gets the unreachable-watch alert, whose dismissal leaves the pane.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/settingskit/XTListController.h"

inline constexpr const char ZEBProfilesTable[] = "Profiles";

struct ZEBWatchProfile {
    std::string identifier;
    std::string name;
    std::string organization;
};

class ZEBProfilesController : public XTListController {
    KQ_CLASS(ZEBProfilesController, XTListController)

public:
    static std::shared_ptr<ZEBProfilesController> init();

    void handleProfilesInfoError(const std::optional<KQDictionary>& info, const KQErrorRef& error);
    std::vector<XTSpecifierRef> specifiers() override;
    // The organisation a profile row shows beside its name.
    KQValue profileOrganization(const XTSpecifierRef& row) const;

    bool hasFetchedProfiles() const { return hasFetchedProfiles_; }
    const std::vector<ZEBWatchProfile>& profiles() const { return profiles_; }

    // Profiles as the watch lists them: entries without an identifier are dropped.
    static std::vector<ZEBWatchProfile> profilesFromInfo(const KQDictionary& info);
    static std::string rowIdentifierForProfile(const ZEBWatchProfile& profile);

protected:
    ZEBProfilesController() = default;

private:
    bool hasFetchedProfiles_ = false;
    bool answered_ = false;
    JUSManagerRef jusManager_;
    std::vector<ZEBWatchProfile> profiles_;
};
