#pragma once

// The summary page: one text naming the features whose phone settings
// carry over, in place of the opt-in pages that would ask about them, and
// its coordinator, which asks those pages and does their remaining work.

#include <memory>
#include <string>
#include <vector>

#include "companion/optins/ZEBOptinViewController.h"
#include "platform/ui/UXAttributedString.h"

class ZEBOptinFYIController {
public:
    // The summarised pages, by class name, in the order they are asked.
    static const std::vector<std::string>& summarisedClassNames();
    static bool _wantsUnifiedFYIPane();
    // The snapshot's answer while one is taken, else a fresh one.
    static bool wantsUnifiedFYIPane();
    static void snapshotState();
    static void clearState();
    static void doWorkForSkippedPanes();
    static std::string unifiedFYIDescription();
};

// The voice assistant supports the phone's language on the phone and on the
// active watch (logs what it asked).
bool ZEBVokraSupportsPhoneLanguage();

class ZEBUnifiedOptinFYIViewController : public ZEBOptinViewController {
    KQ_CLASS(ZEBUnifiedOptinFYIViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBUnifiedOptinFYIViewController> init();
    static bool hasTelephonyAndIsMossleaf();
    static bool controllerNeedsToRun();
    // The detail text's key, as the phone's and the watch's configuration choose it.
    static std::string detailKey();

    std::optional<std::string> titleString() override;
    UXAttributedStringRef detailAtrributedString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> okayButtonTitle() override;
    bool wantsLightenBlendedScreen() override { return true; }
    void okayButtonPressed() override;
    double sidePadding() const override;
    double imageDetailPadding() const override;
    double okayButtonTopPadding() const override;

    static constexpr double kBulletFontSize = 14.5;

protected:
    ZEBUnifiedOptinFYIViewController() = default;
};
