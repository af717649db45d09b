#pragma once

// Session steps for settings pages, registered with the session player:
//   {"step": "settingsRows"}                        adds the top page's rows ("root": true: the root list's) to the report as one JSON line:
//                                                   {"page", "title", "rows": [{"id", "name", "cell", "value", "badge"}]}
//   {"step": "settingsSelect", "id": "ROW"}          taps the row of that identifier ("root": true: on the root list)
//   {"step": "settingsBack", "count": 1}            goes back from the top page (that many pages)
//   {"step": "settingsSet", "id": "ROW", "value": v} writes a switch, slider or choice row's value
//   {"step": "settingsType", "id": "ROW", "text": t} types the text into an editable text row, then return
//                                                   (a row that pops on return closes its page); a secure
//                                                   row's text goes into its cell's field only; "return": true
//                                                   also presses the keyboard's return key in the row's field
//   {"step": "settingsSearch", "text": t, "open": 0} searches, adds the result URLs to the report
//                                                   and, with "open", opens that result
//   {"step": "settingsCheck", "id": "ROW", "value": v}   fails unless the row is shown (with that value)
//   {"step": "settingsCheck", "rows": ["A", "B"]}    fails unless these rows show in this order
//   {"step": "settingsCheck", "without": ["C"]}      fails while one of these rows shows
//   {"step": "settingsCheck", "icons": ["D"]}        fails while one of these rows shows the blank icon of an icon still loading
// The app says which page is on top and which search controller is the list's.

#include <functional>
#include <memory>

#include "platform/core/KQValue.h"

class XTListController;
class XTKeyboardNavigationSearchController;

struct XTSessionSettingsPages {
    std::function<std::shared_ptr<XTListController>()> topPage;
    std::function<std::shared_ptr<XTListController>()> rootPage;
    std::function<std::shared_ptr<XTKeyboardNavigationSearchController>()> searchController;
};
void XTSetSessionSettingsPages(XTSessionSettingsPages pages);

// The rows of a page in the report's form.
KQDictionary XTSessionDumpOfPage(XTListController& page);
