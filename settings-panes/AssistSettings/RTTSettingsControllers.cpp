/*
 * Builds three settings pages whose values live in RTTVeskaSettings, reached through
 * watchSettings(), not in the pages themselves. Rows are specifiers that name their getters and
 * setters as selector strings, and the registrations here map those strings to C++ methods. The
 * relay page has no storage methods of its own: its field calls back into the page that opened it.
 * The canned-reply page keeps each text as a property on its row, and saving means collecting the
 * rows in order and writing the whole list. Deletes and moves made in edit mode reach the settings
 * when that mode ends.
 */
#include "settings-panes/AssistSettings/RTTSettingsControllers.h"

#include <algorithm>

#include "platform/kits/accessibility/RTTSettings.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXTextInputTraits.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/AssistSettings/AccessibilityZizaziSettings.h"

namespace {

constexpr char kTable[] = "RTTSettings";
// Property under which a reply row carries its text; rows without a string here are not counted as
// replies.
constexpr char kReplyKey[] = "cannedResponse";
constexpr int64_t kNumberPadKeyboard = 4;

std::shared_ptr<RTTVeskaSettings> watchSettings() { return RTTVeskaSettings::sharedInstance(); }

// Gives null for a null cell as well as for one that is not an editable text cell, so callers need
// a single check.
std::shared_ptr<UXTextField> textFieldOf(const std::shared_ptr<UXTableViewCell>& cell) {
    auto text = std::dynamic_pointer_cast<XTEditableTextCell>(cell);
    return text ? text->textField() : nullptr;
}

}  // namespace

// The RTT page.

KQ_REGISTER_CLASS(RTTSettingsController)
KQ_REGISTER_METHOD(RTTSettingsController, "rttEnabled:", [](RTTSettingsController& self, const KQArray& args) {
    return KQValue(self.rttEnabled(args.get(0).objectAs<XTSpecifier>()));
})
KQ_REGISTER_METHOD(RTTSettingsController, "setRTTEnabled:forSpecifier:", [](RTTSettingsController& self, const KQArray& args) {
    self.setRTTEnabledForSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
    return KQValue();
})
KQ_REGISTER_METHOD(RTTSettingsController, "shouldSendImmediately:", [](RTTSettingsController& self, const KQArray& args) {
    return KQValue(self.shouldSendImmediately(args.get(0).objectAs<XTSpecifier>()));
})
KQ_REGISTER_METHOD(RTTSettingsController, "setSendImmediately:forSpecifier:",
                   [](RTTSettingsController& self, const KQArray& args) {
                       self.setSendImmediatelyForSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                       return KQValue();
                   })
KQ_REGISTER_METHOD(RTTSettingsController, "rttRelayNumber:", [](RTTSettingsController& self, const KQArray& args) {
    // This selector and setRTTRelayNumber:specifier: are also spelled out in
    // RTTRelayController::specifiers(), so a rename has to be made in both places.
    return KQValue(self.rttRelayNumber(args.get(0).objectAs<XTSpecifier>()));
})
KQ_REGISTER_METHOD(RTTSettingsController, "setRTTRelayNumber:specifier:", [](RTTSettingsController& self, const KQArray& args) {
    self.setRTTRelayNumberSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
    return KQValue();
})

std::shared_ptr<RTTSettingsController> RTTSettingsController::init() {
    // The constructor is protected, which rules out make_shared. Setup runs once a shared_ptr owns
    // the page, because shared_from_this() works only from then on.
    auto page = std::shared_ptr<RTTSettingsController>(new RTTSettingsController());
    page->_initListController();
    return page;
}

std::vector<XTSpecifierRef> RTTSettingsController::specifiers() {
    // A list already built is returned as it is, so the filter below takes effect only when the
    // list is built anew.
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget(kTable, std::static_pointer_cast<KQObject>(shared_from_this()));
    // With software TTY off, its row and its group are dropped together, so no empty group is left
    // behind. Rows with other keys, or with no key, stay.
    if (!watchSettings()->TTYSoftwareEnabled())
        std::erase_if(rows, [](const XTSpecifierRef& row) {
            std::string key = row->propertyForKey(XTKeyNameKey).stringValue();
            return key != "softwareTTY" && key != "softwareTTYGroup";
        });
    mutableSpecifiers() = rows;
    return rows;
}

bool RTTSettingsController::rttEnabled(const XTSpecifierRef&) { return watchSettings()->TTYSoftwareEnabled(); }

void RTTSettingsController::setRTTEnabledForSpecifier(const KQValue& value, const XTSpecifierRef&) {
    watchSettings()->setTTYSoftwareEnabled(value.boolValue());
    // Which rows specifiers() keeps depends on the switch just written, so the reload has to
    // follow the write.
    reloadSpecifiers();
}

bool RTTSettingsController::shouldSendImmediately(const XTSpecifierRef&) { return watchSettings()->ttyShouldBeRealtime(); }

void RTTSettingsController::setSendImmediatelyForSpecifier(const KQValue& value, const XTSpecifierRef&) {
    watchSettings()->setTtyShouldBeRealtime(value.boolValue());
}

// A getter that can write. A stored number wins, so once one is kept, later changes to the number
// in RTTSettings no longer show here. If both are empty, an empty string is stored and the
// fallback is tried again on the next read. For the same reason, storing an empty number brings
// the fallback back.
std::string RTTSettingsController::rttRelayNumber(const XTSpecifierRef&) {
    std::string number = watchSettings()->preferredRelayNumber();
    if (!number.empty()) return number;
    number = RTTSettings::sharedInstance()->preferredRelayNumber();
    watchSettings()->setPreferredRelayNumber(number);
    return number;
}

void RTTSettingsController::setRTTRelayNumberSpecifier(const KQValue& value, const XTSpecifierRef&) {
    // Typed numbers are formatted before they are stored, whereas the fallback in rttRelayNumber()
    // is stored just as RTTSettings returns it.
    watchSettings()->setPreferredRelayNumber(RTTFormattedPhoneNumber(value.stringValue()));
}

// The relay editor.

KQ_REGISTER_CLASS(RTTRelayController)

std::shared_ptr<RTTRelayController> RTTRelayController::init() {
    auto page = std::shared_ptr<RTTRelayController>(new RTTRelayController());
    page->_initListController();
    return page;
}

std::vector<XTSpecifierRef> RTTRelayController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto group = XTSpecifier::emptyGroupSpecifier();
    // The footer text hangs on an otherwise empty group, which therefore has to come before the
    // field in the list.
    group->setPropertyForKey(KQValue(settingsLocString("TTY_RELAY_FOOTER", kTable)), XTFooterTextGroupKey);
    // The number lives on the RTT page, which opened this one.
    auto field = XTTextFieldSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        "", std::dynamic_pointer_cast<KQObject>(parentController()), "setRTTRelayNumber:specifier:", "rttRelayNumber:",
        nullptr, XTCellType::EditText, nullptr);
    field->setIdentifier("RELAY_NUMBER_FIELD");
    mutableSpecifiers() = {group, field};
    return mutableSpecifiers();
}

std::shared_ptr<UXTableViewCell> RTTRelayController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // The base class builds the cell, and only cells with a text field are then adjusted; others
    // pass through unchanged.
    auto cell = XTListController::tableViewCellForRowAtIndexPath(table, path);
    if (auto field = textFieldOf(cell)) {
        field->setKeyboardType(kNumberPadKeyboard);
        UXTextFieldSetInputTraits(*field, {.returnKeyType = UXReturnKeyTypeDone,
                                           .autocorrectionType = UXTextAutocorrectionTypeNo,
                                           .autocapitalizationType = UXTextAutocapitalizationTypeSentences});
        field->setAdjustsFontSizeToFitWidth(true);
        field->setClearButtonMode(UXTextField::ViewMode::Always);
    }
    return cell;
}

// Takes the keyboard from whatever holds it in this page's window. Without a window or a first
// responder it does nothing, so it may be called at any time once the view exists.
void RTTRelayController::endEditing() {
    auto window = view()->window();
    if (auto responder = window ? window->firstResponder() : nullptr) responder->resignFirstResponder();
}

void RTTRelayController::viewWillDisappear(bool animated) {
    XTListController::viewWillDisappear(animated);
    endEditing();
}

// Leaving the app does not have to pass through viewWillDisappear(), so editing is ended here too.
void RTTRelayController::suspend() { endEditing(); }

// The canned replies.

KQ_REGISTER_CLASS(RTTCannedMessagesController)
KQ_REGISTER_METHOD(RTTCannedMessagesController, "setCustomReply:specifier:",
                   [](RTTCannedMessagesController& self, const KQArray& args) {
                       self.setCustomReplySpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                       return KQValue();
                   })
KQ_REGISTER_METHOD(RTTCannedMessagesController, "customReply:", [](RTTCannedMessagesController& self, const KQArray& args) {
    return self.customReply(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(RTTCannedMessagesController, "addNewReply:", [](RTTCannedMessagesController& self, const KQArray& args) {
    self.addNewReply(args.get(0).objectAs<XTSpecifier>());
    return KQValue();
})

std::shared_ptr<RTTCannedMessagesController> RTTCannedMessagesController::init() {
    auto page = std::shared_ptr<RTTCannedMessagesController>(new RTTCannedMessagesController());
    page->_initListController();
    return page;
}

// Lays the rows out as group, replies in stored order, then the add button. Two replies give group
// 0, replies 1 and 2, button 3; addNewReply() relies on the button coming last.
std::vector<XTSpecifierRef> RTTCannedMessagesController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto group = XTSpecifier::groupSpecifierWithID("CANNED_REPLIES_GROUP");
    group->setName(settingsLocString("RTT_CANNED_TEXT_TITLE", kTable));
    group->setPropertyForKey(KQValue(settingsLocString("RTT_CANNED_TEXT_FOOTER", kTable)), XTFooterTextGroupKey);
    std::vector<XTSpecifierRef> rows{group};
    for (const auto& reply : watchSettings()->cannedResponses()) {
        // Reply rows share one getter and one setter and differ only in this property, which is
        // set before the row joins the list.
        auto row = newCannedReplySpecifier();
        row->setPropertyForKey(KQValue(reply), kReplyKey);
        rows.push_back(row);
    }
    // Kept as a member so that addNewReply() can find the button's current index after rows were
    // added, removed or moved.
    addNewSpecifier_ = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        settingsLocString("RTT_CANNED_TEXT_ADD", kTable), std::static_pointer_cast<KQObject>(shared_from_this()), {}, {},
        nullptr, XTCellType::Button, nullptr);
    addNewSpecifier_->setIdentifier("RTT_CANNED_TEXT_ADD");
    // The button has no getter or setter; a tap arrives through this selector, which must match
    // the registered name.
    addNewSpecifier_->setButtonAction("addNewReply:");
    rows.push_back(addNewSpecifier_);
    mutableSpecifiers() = rows;
    return rows;
}

void RTTCannedMessagesController::viewWillAppear(bool animated) {
    XTEditableListController::viewWillAppear(animated);
    // The first argument is the hidden flag, so this shows the edit button each time the page
    // appears.
    setEditingButtonHiddenAnimated(false, false);
}

XTSpecifierRef RTTCannedMessagesController::newCannedReplySpecifier() {
    return XTTextFieldSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        "", std::static_pointer_cast<KQObject>(shared_from_this()), "setCustomReply:specifier:", "customReply:", nullptr,
        XTCellType::EditText, nullptr);
}

void RTTCannedMessagesController::setCustomReplySpecifier(const KQValue& value, const XTSpecifierRef& row) {
    if (!row) return;
    // The row must hold the new text before saveReplies() runs, since that reads the rows and not
    // the value passed in.
    row->setPropertyForKey(KQValue(value.stringValue()), kReplyKey);
    saveReplies();
}

KQValue RTTCannedMessagesController::customReply(const XTSpecifierRef& row) {
    return row ? row->propertyForKey(kReplyKey) : KQValue();
}

void RTTCannedMessagesController::addNewReply(const XTSpecifierRef&) {
    // The new row has no text property yet, so cannedRepliesFromSpecifiers() leaves it out until
    // setCustomReplySpecifier() gives it one. Nothing is saved here.
    auto row = newCannedReplySpecifier();
    int64_t at = indexOfSpecifier(addNewSpecifier_);
    // Inserting at the button's index pushes the button down: with the button at 3, the new row
    // becomes 3 and the button 4. If the button is not in the list, the row goes to the end.
    insertSpecifierAtIndexAnimated(row, at < 0 ? int64_t(rows().size()) : at, true);
    // The new reply takes the keyboard at once.
    auto path = indexPathForSpecifier(row);
    // The table may have no cell for the new row, for instance when it is scrolled out of sight.
    // The row then stays, but no field takes focus.
    auto field = path ? textFieldOf(table()->cellForRowAtIndexPath(*path)) : nullptr;
    if (!field) return;
    field->becomeFirstResponder();
    // Nothing has been typed yet, so the text-change notification is posted by hand for the new
    // field.
    KQNotificationCenter::defaultCenter().postNotificationName(UXTextFieldTextDidChangeNotification, field.get());
}

std::shared_ptr<UXTableViewCell> RTTCannedMessagesController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                           UXIndexPath path) {
    auto cell = XTEditableListController::tableViewCellForRowAtIndexPath(table, path);
    if (auto field = textFieldOf(cell)) {
        UXTextFieldSetInputTraits(*field, {.returnKeyType = UXReturnKeyTypeDone,
                                           .autocapitalizationType = UXTextAutocapitalizationTypeSentences});
        // Set each time a cell is handed out, so a reply's field reports its return key to
        // textFieldShouldReturn() here.
        field->setDelegate(std::dynamic_pointer_cast<UXTextFieldDelegate>(shared_from_this()));
        field->setClearButtonMode(UXTextField::ViewMode::WhileEditing);
    }
    return cell;
}

bool RTTCannedMessagesController::textFieldShouldReturn(UXTextField& field) {
    _returnKeyPressed(field);
    return true;
}

void RTTCannedMessagesController::_returnKeyPressed(UXTextField& field) {
    // A field in a cell may edit outside any window; it ends too.
    field.resignFirstResponder();
    // Runs second, to catch a responder in the key window other than the field that was just
    // released.
    returnPressedAtEnd();
}

void RTTCannedMessagesController::returnPressedAtEnd() {
    // Looks at the application's key window, not at this page's own window as setEditingAnimated()
    // does.
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (auto responder = window ? window->firstResponder() : nullptr) responder->resignFirstResponder();
}

// The row order becomes the saved order, which is how a move is kept. The group and the button
// have no reply text and drop out. Duplicates stay, and so does a reply cleared to an empty
// string, since that is still a string.
std::vector<std::string> RTTCannedMessagesController::cannedRepliesFromSpecifiers() {
    std::vector<std::string> replies;
    for (const auto& row : rows())
        if (KQValue reply = row->propertyForKey(kReplyKey); reply.isString()) replies.push_back(reply.stringValue());
    return replies;
}

// Reads the stored list, which can differ from cannedRepliesFromSpecifiers() while deletes or
// moves in edit mode are not yet saved.
std::vector<std::string> RTTCannedMessagesController::cannedReplies() const { return watchSettings()->cannedResponses(); }

// Replaces the whole stored list, so the rows must be complete when this is called.
void RTTCannedMessagesController::saveReplies() { watchSettings()->setCannedResponses(cannedRepliesFromSpecifiers()); }

void RTTCannedMessagesController::setEditingAnimated(bool editing, bool animated) {
    auto window = view()->window();
    // The focused field is released before the mode changes, and so before saveReplies() below
    // reads the rows.
    if (auto responder = window ? window->firstResponder() : nullptr) responder->resignFirstResponder();
    // Read before the base class changes the mode. Only a step from editing to not editing saves;
    // entering edit mode, or a repeated call with false, does not.
    bool wasEditing = isEditing();
    XTEditableListController::setEditingAnimated(editing, animated);
    if (wasEditing && !editing) saveReplies();
}

// Only reply rows, the ones with an EditText cell, can be deleted; the add button and an index
// with no row get None.
UXTableViewCellEditingStyle RTTCannedMessagesController::tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    return row && row->cellType() == XTCellType::EditText ? UXTableViewCellEditingStyle::Delete
                                                          : UXTableViewCellEditingStyle::None;
}

void RTTCannedMessagesController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style,
                                                                              UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row || style != UXTableViewCellEditingStyle::Delete || row->cellType() != XTCellType::EditText) return;
    removeSpecifierAnimated(row, true);
    // A delete outside edit mode has no later save to wait for, so it is written at once. In edit
    // mode, setEditingAnimated() saves when the mode ends.
    if (!isEditing()) saveReplies();
}

bool RTTCannedMessagesController::tableViewCanMoveRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    return isEditing() && row && (row->cellType() == XTCellType::EditText || row->cellType() == XTCellType::Switch);
}

void RTTCannedMessagesController::tableViewMoveRowAtIndexPathToIndexPath(UXTableView&, UXIndexPath from, UXIndexPath to) {
    // Index paths become positions in the flat list, in which the group counts as a row too.
    int64_t source = indexForIndexPath(from), destination = indexForIndexPath(to);
    auto list = rows();
    int64_t count = int64_t(list.size());
    if (source < 0 || source >= count || destination < 0 || destination >= count) return;
    auto row = list[size_t(source)];
    list.erase(list.begin() + source);
    // The destination is the index after removal. Moving 1 to 3 in [G, A, B, C, +] first gives [G,
    // B, C, +], then [G, B, C, A, +]. A destination of count - 1 is the end of the shortened list,
    // so the check above is enough.
    list.insert(list.begin() + destination, row);
    // Changes only the list on the page. Moves are allowed only in edit mode, so the new order is
    // saved when that mode ends.
    setSpecifiers(list);
}
