#pragma once

// Screens and policies the app delegate makes by class name: each class
// registers its factory under its own name when its library loads. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "health/QVUserActivityManager.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"

class QVProfile;

using QVNamedFactory = std::function<std::shared_ptr<KQObject>(const std::shared_ptr<QVProfile>& profile)>;

// A class's factory; replaces any earlier one of that name.
void QVRegisterNamedFactory(const std::string& className, QVNamedFactory factory);
// Made with the profile; none for a name no class registered.
std::shared_ptr<KQObject> QVMakeNamed(const std::string& className, const std::shared_ptr<QVProfile>& profile);
// Puts `factory` in place of the factory of that name (an empty one: none) and gives back the one it
// replaced, so that a test can put it back.
QVNamedFactory QVExchangeNamedFactory(const std::string& className, QVNamedFactory factory);
