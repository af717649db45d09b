/*
 * Bundles the services so that an initialiser takes one argument; copying the struct shares
 * ownership of the same objects. A member left unset is null, as in the reload benchmark, which
 * fills only three.
 */
#pragma once

// The services every sharing screen is given and passes on unchanged to
// the screens it opens.

#include <memory>

#include "fitness/sharing/QYFriendManager.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/sharing/KSFriendListSectionManager.h"

// Forward declarations are enough to hold and copy a shared_ptr; code that calls into these types
// needs their full headers.
class QYAchievementsDataProvider;
class QYWorkoutsListDataProvider;
class QYWorkoutFormattingManager;
class QAUIBadgeImageFactory;

struct QYSharingServices {
    std::shared_ptr<KSFriendListSectionManager> friendListManager;
    std::shared_ptr<QYFriendManager> friendManager;
    std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider;
    std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider;
    std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager;
    std::shared_ptr<KVUIFormattingManager> formattingManager;
    std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory;
};
