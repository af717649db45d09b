#pragma once

// Test face of the complication settings: what the watch sent.

#include <optional>
#include <string>
#include <vector>

#include "platform/stores/complications/YDWSettingsManager.h"

struct YDWSettingsManagerTesting {
    struct Seed {
        Seed(std::string identifier, std::optional<std::string> name = std::nullopt, bool active = false,
             std::optional<std::string> appBundleIdentifier = std::nullopt,
             std::optional<std::string> handmoteIdentifier = std::nullopt)
            : identifier(std::move(identifier)), name(std::move(name)), active(active),
              appBundleIdentifier(std::move(appBundleIdentifier)), handmoteIdentifier(std::move(handmoteIdentifier)) {}
        std::string identifier;
        std::optional<std::string> name;
        bool active = false;
        std::optional<std::string> appBundleIdentifier;
        std::optional<std::string> handmoteIdentifier;
    };
    // Writes the settings file (replacing it) and posts the change notification.
    static void setDefinitions(const std::vector<Seed>& definitions);
    // Removes the file (the watch has sent nothing) and posts the change notification.
    static void removeSettings();
    // The identifiers in the stored file, in order, with their included state.
    static std::vector<std::pair<std::string, bool>> storedDefinitions();
};
