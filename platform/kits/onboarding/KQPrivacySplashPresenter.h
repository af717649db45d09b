#pragma once

// The onboarding framework's privacy splash presenter, as apps find it by
// class name: a presenter per splash identifier, told its look and the page
// it shows over, then presented. What the splash says is the framework's;
// here each presentation is recorded (identifier, dark mode, presenting page).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

inline constexpr const char KQPrivacySplashPresenterClassName[] = "KQPrivacySplashPresenter";

class KQPrivacySplashPresenter : public KQObject {
    KQ_CLASS(KQPrivacySplashPresenter, KQObject)

public:
    // A presenter of no splash; it makes the presenters of splashes.
    static std::shared_ptr<KQPrivacySplashPresenter> init();
    std::shared_ptr<KQPrivacySplashPresenter> presenterForPrivacySplashWithIdentifier(const std::string& identifier) const;

    const std::string& identifier() const { return identifier_; }
    bool darkMode() const { return darkMode_; }
    void setDarkMode(bool darkMode) { darkMode_ = darkMode; }
    // Held weakly: the page owns its presentations, not the other way round.
    void setPresentingViewController(const std::shared_ptr<KQObject>& page) { presenting_ = page; }
    // Nothing happens without a presenting page.
    void present();

protected:
    KQPrivacySplashPresenter() = default;

private:
    std::string identifier_;
    bool darkMode_ = false;
    std::weak_ptr<KQObject> presenting_;
};

namespace KQPrivacySplashTesting {

struct Presentation {
    std::string identifier;
    bool darkMode = false;
    std::string presentingClass;
};
std::vector<Presentation> presentations();

}  // namespace KQPrivacySplashTesting
