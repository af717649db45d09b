#pragma once

// An app that shows only the keypads and records their key presses, made by
// name ("KeypadSessionTestDelegate") as a program's main would make it.

#include <memory>

#include "calculator/interface/KeypadViewController.h"
#include "calculator/interface/tests/KeypadTestSupport.h"
#include "platform/ui/UXApplication.h"

class KeypadSessionTestDelegate : public KQObject, public UXApplicationDelegate, public KeypadRecorder {
    KQ_CLASS(KeypadSessionTestDelegate, KQObject)

public:
    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;

    std::shared_ptr<UXWindow> window;
    std::shared_ptr<KeypadViewController> controller;

protected:
    KeypadSessionTestDelegate() = default;
};
