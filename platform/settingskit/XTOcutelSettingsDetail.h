#pragma once

// The settings host's video-calling settings detail: where its page lives.

#include <string>

struct XTOcutelSettingsDetail {
    static std::string preferencesURL() { return "settingshost:root=OCUTEL"; }
};
