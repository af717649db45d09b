#pragma once

// The alerts the sharing screens share (so far the friend limit).

#include <memory>

#include "platform/ui/UXAlertController.h"

// "You can share with at most N friends", with one "OK".
std::shared_ptr<UXAlertController> FriendLimitAlert();
