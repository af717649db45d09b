/*
 * Declares a page for the main switches, a page that edits the relay number and a page that edits
 * a list of replies. The relay page has no getter or setter for the number, because its row
 * targets the parent page, which must therefore offer the relay methods of RTTSettingsController.
 * The reply page works on row specifiers: edits change rows first, and saveReplies() then turns
 * the rows into the stored list.
 */
#pragma once

// The RTT pages of the accessibility pane: software RTT, sending at once,
// the relay number and the canned replies, all kept by the RTT library's
// watch settings rather than in preference keys.

#include <memory>
#include <string>
#include <vector>

#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXTextFieldReturn.h"

// The specifier arguments are unnamed because each accessor serves one fixed setting; they are
// there to fit the selector form that rows call.
class RTTSettingsController : public XTListController {
    KQ_CLASS(RTTSettingsController, XTListController)

public:
    static std::shared_ptr<RTTSettingsController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    bool rttEnabled(const XTSpecifierRef&);
    void setRTTEnabledForSpecifier(const KQValue& value, const XTSpecifierRef&);
    bool shouldSendImmediately(const XTSpecifierRef&);
    void setSendImmediatelyForSpecifier(const KQValue& value, const XTSpecifierRef&);
    // Falls back to the phone's relay number, and keeps it.
    std::string rttRelayNumber(const XTSpecifierRef&);
    // Also called from the relay page's field, through its selector and not directly.
    void setRTTRelayNumberSpecifier(const KQValue& value, const XTSpecifierRef&);

protected:
    RTTSettingsController() = default;
};

class RTTRelayController : public XTListController {
    KQ_CLASS(RTTRelayController, XTListController)

public:
    static std::shared_ptr<RTTRelayController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void viewWillDisappear(bool animated) override;
    void suspend() override;
    bool shouldSelectResponderOnAppearance() const override { return true; }
    // Its text field holds the keyboard.
    bool canBeShownFromSuspendedState() override { return false; }

protected:
    RTTRelayController() = default;

private:
    // Shared by viewWillDisappear() and suspend(), the two ways this page handles being left.
    void endEditing();
};

// Each reply's field has this page as its delegate, so its return key ends editing.
class RTTCannedMessagesController : public XTEditableListController,
                                    public UXTextFieldDelegate,
                                    public UXTextFieldReturnDelegate {
    KQ_CLASS(RTTCannedMessagesController, XTEditableListController)

public:
    static std::shared_ptr<RTTCannedMessagesController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void viewWillAppear(bool animated) override;
    void setEditingAnimated(bool editing, bool animated) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool textFieldShouldReturn(UXTextField& field) override;
    // Ends editing in the given field first, then calls returnPressedAtEnd() for whatever still
    // has focus in the key window.
    void _returnKeyPressed(UXTextField& field);
    void returnPressedAtEnd();

    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Accepts only Delete on a reply row. Whether the result is saved at once depends on the edit
    // mode.
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                      UXIndexPath path) override;
    bool tableViewCanMoveRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewMoveRowAtIndexPathToIndexPath(UXTableView& table, UXIndexPath from, UXIndexPath to) override;

    // Returns a row without text that is not yet in the list; the caller sets its text and inserts
    // it.
    XTSpecifierRef newCannedReplySpecifier();
    void setCustomReplySpecifier(const KQValue& value, const XTSpecifierRef& row);
    // Returns an empty value for a null row.
    KQValue customReply(const XTSpecifierRef& row);
    void addNewReply(const XTSpecifierRef& button);
    // Collects from the rows on the page, while cannedReplies() below reads what is stored.
    std::vector<std::string> cannedRepliesFromSpecifiers();
    std::vector<std::string> cannedReplies() const;
    void saveReplies();
    const XTSpecifierRef& addNewSpecifier() const { return addNewSpecifier_; }

protected:
    RTTCannedMessagesController() = default;

private:
    // Null until specifiers() first builds the list, and replaced whenever the list is built
    // again. It marks the place where new replies go in.
    XTSpecifierRef addNewSpecifier_;
};
