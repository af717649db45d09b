#pragma once

// Test face of the health interface kit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UXImage;

struct XJHealthInterfaceTesting {
    // Why a registry text would be refused at load; nullopt when it is sound.
    static std::optional<std::string> checkDisplayTypeRegistryText(const std::string& text);

    // The manual-entry validation answer for a quantity type identifier (or
    // the two workout names below) until reset; nullopt takes it back.
    static constexpr const char* kWorkoutDistance = "workout distance";
    static constexpr const char* kWorkoutEnergy = "workout energy";
    static void setValidationResult(const std::string& identifier, std::optional<int64_t> result);

    // The icon XJAppImageManager answers for an app (nil takes it back).
    static void setAppIcon(const std::string& bundleIdentifier, std::shared_ptr<const UXImage> icon);

    // Every name XJHealthInterfaceImageNamed was asked for since the last reset, in order.
    static std::vector<std::string> imageNamesLookedUp();
    // The icon of a connected gym maker's equipment (nil takes it back), and
    // the widths asked for since the last reset.
    static void setConnectedGymIcon(const std::string& manufacturer, std::shared_ptr<const UXImage> icon);
    static std::vector<double> connectedGymIconWidths();
    // The bytes XJAppImageManager loads from a store address (none takes them
    // back: the address then fails), and every address asked for since the last reset.
    static void setAppImageDataForURL(const std::string& url, std::optional<std::vector<uint8_t>> bytes);
    static std::vector<std::string> appImageURLsLoaded();
};
