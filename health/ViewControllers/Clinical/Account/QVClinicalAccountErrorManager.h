#pragma once

// Tells the user once per error episode that a health-records account lost
// its connection, and offers to log in again. Which accounts were told lives
// in the health daemon's defaults under "AccountsWithErrorPresentedKey".
// Main queue only.

#include <functional>
#include <memory>
#include <vector>

#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char QVClinicalAccountsWithErrorPresentedKey[] = "AccountsWithErrorPresentedKey";

class QVClinicalAccountErrorManager {
public:
    // Returns at once. Passes run one after another: each reads the record
    // only after the previous pass wrote it.
    static void presentErrorsIfNecessaryForAccounts(const std::vector<XJClinicalAccountRef>& accounts,
                                                    const std::shared_ptr<XJHealthStore>& healthStore,
                                                    const std::shared_ptr<QVClinicalSourcesDataProvider>& provider);
    static void reloginAccount(const XJClinicalAccountRef& account, const std::shared_ptr<QVClinicalSourcesDataProvider>& provider);
    static void _dismissReloginViewController(const KQNotification& notification);
    static void _handleSingleAccountNeedsRelogin(const XJClinicalAccountRef& account,
                                                 const std::shared_ptr<QVClinicalSourcesDataProvider>& provider);
    static void _handleMultipleAccountsNeedRelogin();
    static std::shared_ptr<UXViewController> _topViewController();

    // The app's main window: the app delegate installs the provider as it makes its window.
    static void setWindowProvider(std::function<std::shared_ptr<UXWindow>()> provider);
    // The record's dictionary of account identifiers; empty for a missing,
    // malformed or foreign archive.
    static KQDictionary _presentedAccountsFromArchive(const KQValue& value);
};
