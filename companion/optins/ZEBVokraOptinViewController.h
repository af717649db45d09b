#pragma once

// The voice assistant and dictation pages as far as this phone needs them:
// it has no assistant services, and a service that is not there answers NO
// to every question, so neither page runs and the summary is never their
// stand-in. The flow passes over them by name.

#include <memory>

#include "companion/optins/ZEBOptinViewController.h"

class ZEBVokraOptinViewController : public ZEBOptinViewController, public ZEBUnifiedFYIOptinController {
    KQ_CLASS(ZEBVokraOptinViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBVokraOptinViewController> init();

protected:
    ZEBVokraOptinViewController() = default;
};

class ZEBDictationOptinViewController : public ZEBOptinViewController, public ZEBUnifiedFYIOptinController {
    KQ_CLASS(ZEBDictationOptinViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBDictationOptinViewController> init();

protected:
    ZEBDictationOptinViewController() = default;
};
