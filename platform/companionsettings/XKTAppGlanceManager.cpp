/*
 * Creates the manager and answers each glance lookup with nil, whatever the identifier, loaded or
 * not.
 */
#include "platform/companionsettings/XKTAppGlanceManager.h"

KQ_REGISTER_CLASS(XKTAppGlanceManager)

std::shared_ptr<XKTAppGlanceManager> XKTAppGlanceManager::init() {
    return std::shared_ptr<XKTAppGlanceManager>(new XKTAppGlanceManager());
}

XTSpecifierRef XKTAppGlanceManager::glanceSpecifierForIdentifier(const std::string&) const { return nullptr; }
