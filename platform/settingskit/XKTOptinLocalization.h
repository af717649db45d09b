#pragma once

// Class operations an opt-in page class may answer so that the kit's
// confirmation alert takes its texts from the page's own table: the table's
// name and the path of the bundle that holds it (text answers; the main
// bundle's "Localizable" table when absent).

inline constexpr const char XKTOptinLocalizationStringsFileSelector[] = "optinLocalizationStringsFile";
inline constexpr const char XKTOptinLocalizationBundlePathSelector[] = "optinLocalizationBundle";
