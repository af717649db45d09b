#pragma once

// The app-wide appearance overrides that give the settings and setup screens
// their dark style: one appearance value per row of the table, in order.

#include <string>
#include <vector>

class ZEBAppearanceController {
public:
    static void setupAppearanceOverrides();
    // The rows whose classes are not in this process (skipped), by number.
    static std::vector<int> skippedRows();
};
