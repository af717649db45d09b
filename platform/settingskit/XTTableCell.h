#pragma once

// Cells of the settings kit, made by the list for each row: the base cell
// (texts, checked state, icons, lazily loaded app icons), the control cell
// (a switch or slider that writes through the row) and the editable text
// cell. Header and footer views; the hyperlink footer.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/KQQueue.h"
#include "platform/settingskit/XTSpecifier.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXTableView.h"

class XTTableCell : public UXTableViewCell {
    KQ_CLASS(XTTableCell, UXTableViewCell)

public:
    static std::shared_ptr<XTTableCell> initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle style,
                                                                              std::string reuseIdentifier,
                                                                              const XTSpecifierRef& specifier);
    // Texts and state from the row; `value` is the row's current value.
    virtual void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value);
    const XTSpecifierRef& specifier() const { return specifier_; }

    bool isChecked() const { return checked_; }
    // A row of a radio group: the checkmark accessory, unless the row names its own (XTAccessoryKey, a
    // UXTableViewCellAccessoryType number), which it keeps.
    virtual void setChecked(bool checked);

    // The icon shown: set, or the lazy icon once loaded, else none.
    const UXImageRef& icon() const { return icon_; }
    void setIcon(UXImageRef icon);
    // A 29-point rounded square in the placeholder grey that keeps the text aligned while an icon loads.
    static UXImageRef blankIcon();
    // The row's XTLazyIconAppID icon from the icon provider; the blank icon until it answers.
    virtual UXImageRef getLazyIcon();
    // Shown while getLazyIcon answers nothing.
    virtual UXImageRef lazyIconPlaceholder() { return blankIcon(); }
    using IconProvider = std::function<UXImageRef(const std::string& appID)>;
    static void setLazyIconProvider(IconProvider provider);
    // XTLazyIconAppID; else the row's identifier when it names XTBundleHasIconKey; empty otherwise.
    std::string lazyIconIdentifier() const;
    // Cells that load off the main thread: the queue their getLazyIcon runs on.
    static KQQueueRef iconLoadingQueue();
    // The icon-loading queue's answer has been shown (tests).
    bool iconLoaded() const { return iconLoaded_; }

protected:
    XTTableCell() = default;
    // A cell that shows the placeholder, runs getLazyIcon on the icon-loading
    // queue (never the main thread) and sets its answer on the main queue
    // while it still shows that row (XTLinkCell).
    virtual bool loadsLazyIconsAsynchronously() const { return false; }
    void _initWithSpecifier(UXTableViewCellStyle style, std::string reuseIdentifier, const XTSpecifierRef& specifier);

private:
    XTSpecifierRef specifier_;
    void loadLazyIconOffMainThread(const XTSpecifierRef& specifier);
    bool checked_ = false;
    bool iconLoaded_ = false;
    std::optional<UXTableViewCellAccessoryType> rowAccessory_;
    UXImageRef icon_;
};

// A switch or slider row: the control's changes go to the row's setter (or
// the page's preference write, through `writer`). A slider shows the row's
// end images (XTSliderLeftImageKey, XTSliderRightImageKey) beside its track.
class XTControlTableCell : public XTTableCell {
    KQ_CLASS(XTControlTableCell, XTTableCell)

public:
    using Writer = std::function<void(const KQValue& value, const XTSpecifierRef& specifier)>;
    static std::shared_ptr<XTControlTableCell> initWithSpecifierWriter(const XTSpecifierRef& specifier, Writer writer);
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    // A slider row with no title of its own (its group names it) spans the row, 15 in from each edge.
    void layoutSubviews() override;
    const std::shared_ptr<UXControl>& control() const { return control_; }
    std::shared_ptr<UXSwitch> switchControl() const { return std::dynamic_pointer_cast<UXSwitch>(control_); }
    std::shared_ptr<UXSlider> slider() const { return std::dynamic_pointer_cast<UXSlider>(control_); }

protected:
    XTControlTableCell() = default;
    // Subclasses' initialisers call this after construction.
    void _initControlCell(const XTSpecifierRef& specifier, Writer writer);

private:
    std::shared_ptr<UXControl> control_;
    Writer writer_;
};

// An editable text row; each change is written through the row. Its title
// stands at the left and the field after it, up to the row's end (at most
// 200 wide, never over the title); a row without a title is all field.
class XTEditableTextCell : public XTTableCell {
    KQ_CLASS(XTEditableTextCell, XTTableCell)

public:
    static std::shared_ptr<XTEditableTextCell> initWithSpecifierWriter(const XTSpecifierRef& specifier,
                                                                       XTControlTableCell::Writer writer);
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    void layoutSubviews() override;
    const std::shared_ptr<UXTextField>& textField() const { return field_; }

protected:
    XTEditableTextCell() = default;

private:
    std::shared_ptr<UXTextField> field_;
    XTControlTableCell::Writer writer_;
};

// A section header or footer view made from its group row.
class XTHeaderFooterView {
public:
    virtual ~XTHeaderFooterView() = default;
    virtual double preferredHeightForWidth(double width) = 0;
    // A view made by class name (XTHeaderCellClassGroupKey) hears its group here.
    virtual void configureWithSpecifier(const XTSpecifierRef&) {}
};

// A footer whose text carries one link: XTFooterHyperlinkViewTitleKey (text),
// XTFooterHyperlinkViewLinkRangeKey ("{loc, len}" in UTF-16 units),
// XTFooterHyperlinkViewTargetKey (held weakly) and
// XTFooterHyperlinkViewActionKey (a selector name, performed with the view).
// A malformed range, or one past the text, gives a footer without a link.
// It shows its text as the table shows a footer title (font, colour, inset,
// wrapped), the link in the link colour (the list's footer link colour, else
// the tint it inherits), centred when the group's XTFooterAlignmentGroupKey
// is 1.
class XTFooterHyperlinkView : public UXView, public XTHeaderFooterView {
    KQ_CLASS(XTFooterHyperlinkView, UXView)

public:
    static std::shared_ptr<XTFooterHyperlinkView> initWithSpecifier(const XTSpecifierRef& group);
    const std::string& text() const { return text_; }
    // (location, length) of the link; none without a valid one.
    std::optional<std::pair<size_t, size_t>> linkRange() const { return range_; }
    std::shared_ptr<KQObject> target() const { return target_.lock(); }
    const KQSelector& action() const { return action_; }
    // The link's colour; none: the tint the view inherits.
    void setLinkColor(UXColorRef color);
    const std::shared_ptr<class UXLabel>& textLabel() const { return label_; }
    // A tap on the link: performs the action on the target; false when
    // there is no link or the target is gone.
    bool _tapLink();
    double preferredHeightForWidth(double width) override;
    void layoutSubviews() override;
    // Its text is the title it shows.
    std::optional<std::string> _pictureTitle() const override;

protected:
    XTFooterHyperlinkView() = default;

private:
    void showText();

    std::string text_;
    std::optional<std::pair<size_t, size_t>> range_;
    std::weak_ptr<KQObject> target_;
    KQSelector action_;
    UXColorRef linkColor_;
    bool centred_ = false;
    std::shared_ptr<class UXLabel> label_;
};

// "{loc, len}" as (loc, len); none when malformed.
std::optional<std::pair<size_t, size_t>> XTRangeFromString(const std::string& text);
