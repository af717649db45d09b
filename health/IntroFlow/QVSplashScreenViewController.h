#pragma once

// The app's "what's new" screen. Its initialiser gives no screen, so the
// splash step shows nothing; the content is kept ready all the same.

#include <cstdint>
#include <memory>

#include "platform/kits/healthinterface/XJSplashScreenViewController.h"

inline constexpr int64_t QVSplashScreenVersion = 1;

class QVSplashScreenViewController : public XJSplashScreenViewController {
    KQ_CLASS(QVSplashScreenViewController, XJSplashScreenViewController)
public:
    static std::shared_ptr<QVSplashScreenViewController> initForSplashScreenVersion(int64_t version);
    static std::shared_ptr<QVSplashScreenViewController> splashScreenForSplashScreenVersion(int64_t version) {
        return XJSplashScreenViewController::splashScreenForSplashScreenVersion<QVSplashScreenViewController>(version);
    }
    void viewDidLoad() override;

protected:
    QVSplashScreenViewController() = default;
};
