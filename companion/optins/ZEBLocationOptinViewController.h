/*
 * Declares both pages and the constants that their tests and answers share. The static members can
 * be asked before a page exists, which is how the registrations decide whether to create one, and
 * the route page calls two of them on the location page. The instance overrides supply text and
 * images and turn button presses into a stored choice.
 */
#pragma once

// The location page asks whether location services should be on (phone and
// watch; a YES also lets the watch faces use location); the workout route
// page asks whether workouts may record their route.

#include <memory>

#include "companion/optins/ZEBOptinViewController.h"

// The two bundles carry separate authorisation statuses: the location page grants this one along
// with a yes, and the route page sets the workout one from its own answer.
inline constexpr const char ZEBWatchFacesLocationBundle[] = "/System/Share/LocationBundles/OrvaneWatchFaces.bundle";
inline constexpr const char ZEBWatchWorkoutLocationBundle[] = "/System/Share/LocationBundles/OrvaneWatchWorkout.bundle";
// Looked up on the active watch; a watch that lacks it never gets the route page.
inline constexpr const char ZEBCapabilityWorkoutRoute[] = "7664BE48-77C3-48E5-BEE7-7EB383BA163C";
inline constexpr const char ZEBParentalControlsDomain[] = "com.orvane.plinthor";
// Holds an array of capability names; the entry "location" is the one that blocks both pages.
inline constexpr const char ZEBParentalControlsCapabilitiesKey[] = "PZParentalControlsCapabilities";

class ZEBLocationOptinViewController : public ZEBOptinViewController, public ZEBUnifiedFYIOptinController {
    KQ_CLASS(ZEBLocationOptinViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBLocationOptinViewController> init();

    static bool locationServicesEnabled();
    static bool locationRestricted();
    static bool controllerNeedsToRun();
    static bool wantsUnifiedFYI();
    static void doWorkForSkippedPane();
    // Authorises the watch-faces bundle while it is undetermined and location is on.
    static void authorizeLocationForWatchFaces();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    std::optional<std::string> learnMoreButtonTitle() override;
    bool wantsLightenBlendedScreen() override { return true; }
    void suggestedButtonPressed() override;
    // A decline skips the confirmation alert and is applied at once, unlike a yes.
    void alternateButtonPressed() override { applyConfirmedOptin(false); }
    // The single place where the location answer takes effect, for a confirmed yes and for a
    // direct decline, so side effects of the choice belong here.
    void applyConfirmedOptin(bool choice) override;
    void learnMoreButtonPressed() override;

protected:
    // Protected so that pages are made through init(), which also sets the style.
    ZEBLocationOptinViewController() = default;
};

class ZEBFitnessRouteOptinViewController : public ZEBOptinViewController {
    KQ_CLASS(ZEBFitnessRouteOptinViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBFitnessRouteOptinViewController> init();
    static bool controllerNeedsToRun();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    bool wantsLightenBlendedScreen() override { return true; }
    // Both buttons end in selectedOptinChoice, so the two answers differ only in the status that
    // is stored.
    void suggestedButtonPressed() override { selectedOptinChoice(true); }
    void alternateButtonPressed() override { selectedOptinChoice(false); }
    void selectedOptinChoice(bool choice) override;
    void selectedAboutDetail() override {}

protected:
    ZEBFitnessRouteOptinViewController() = default;
};
