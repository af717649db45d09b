/*
 * Fills a what's-new screen when its view loads: a localized title first, then three items, each
 * with a title, an icon and a description. The factory answers none for whichever version is
 * asked.
 */
#include "health/IntroFlow/QVSplashScreenViewController.h"

#include "health/Utilities/QVUtilities.h"

KQ_REGISTER_CLASS(QVSplashScreenViewController)

// The app shows no splash screen of its own: the factory's answer is none.
std::shared_ptr<QVSplashScreenViewController> QVSplashScreenViewController::initForSplashScreenVersion(int64_t) { return nullptr; }

void QVSplashScreenViewController::viewDidLoad() {
    XJSplashScreenViewController::viewDidLoad();
    setTitleText(QVLocalizedString("SPLASH_SCREEN_MAIN_TITLE"));
    // Each row holds title key, image name and description key. The loop below reads them by
    // position, so swapped entries would still compile but look up text under an image's name.
    const char* const items[][3] = {
        {"SPLASH_SCREEN_TITLE_GRAPHS", "splash_screen_graphs", "SPLASH_SCREEN_DESCRIPTION_GRAPHS"},
        {"SPLASH_SCREEN_TITLE_HEART", "splash_screen_heart", "SPLASH_SCREEN_DESCRIPTION_HEART"},
        {"SPLASH_SCREEN_TITLE_NIMBREL", "splash_screen_nimbrel", "SPLASH_SCREEN_DESCRIPTION_NIMBREL"},
    };
    for (const auto& item : items)
        addItem(XJSplashScreenItem::initWithTitleIconImageFullDescription(QVLocalizedString(item[0]), UXImage::imageNamedInBundleScale(item[1], nullptr, 2),
                                                                          QVLocalizedString(item[2])));
}
