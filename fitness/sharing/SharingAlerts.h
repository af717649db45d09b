#pragma once

// The alerts the sharing screens share: the friend limit, presenting over
// the top of the window's root, and an incoming competition request with
// its whole accept flow.

#include <memory>

#include "fitness/sharing/QYFriendManager.h"
#include "platform/ui/UXAlertController.h"

// "You can share with at most N friends", with one "OK"; not presented.
std::shared_ptr<UXAlertController> FriendLimitAlert();
// Presents from the key window's root, or from what the root presents; when
// that one presents too, from the topmost presented controller not being
// dismissed, so an alert is never asked of a controller that already presents.
void PresentAlertOverRootViewController(const std::shared_ptr<UXAlertController>& alert);
// The request's alert from `presenter`: cancel, accept (preferred) and learn more.
void PresentCompetitionRequestAlert(const std::shared_ptr<UXViewController>& presenter, const KSFriendRef& record,
                                    const std::shared_ptr<QYFriendManager>& friendManager);
