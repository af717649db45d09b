#pragma once

// Tables, headless: a table asks its data source for sections, rows and
// cells, tells its delegate of selections, edits and moves, and records
// every row and section update (the test face reads `updates`). Cells are
// made on request and kept until the next reload or update.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXIndexPath.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXView.h"

enum class UXTableViewStyle : int64_t { Plain = 0, Grouped = 1 };
enum class UXTableViewCellStyle : int64_t { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class UXTableViewCellEditingStyle : int64_t { None = 0, Delete = 1, Insert = 2 };
// A detail button (a circled "i") is a tap target of its own: the table tells its delegate
// (`tableViewAccessoryButtonTappedForRowWithIndexPath`) rather than selecting the row.
enum class UXTableViewCellAccessoryType : int64_t {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3,
    DetailButton = 4,
};
// How a cell shows that it is selected (3: the default highlight).
enum class UXTableViewCellSelectionStyle : int64_t { None = 0, Blue = 1, Gray = 2, Default = 3 };
// Bits of a cell's state mask: the edit control, the delete confirmation.
inline constexpr uint64_t UXTableViewCellStateShowingEditControlMask = 1;
inline constexpr uint64_t UXTableViewCellStateShowingDeleteConfirmationMask = 2;
// A row height the row's own layout decides.
inline constexpr double UXTableViewAutomaticDimension = -1;

enum class UXTableViewRowAnimation : int64_t { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100 };

class UXTableViewCell : public UXView {
    KQ_CLASS(UXTableViewCell, UXView)

public:
    static std::shared_ptr<UXTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                         std::string reuseIdentifier);

    UXTableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // The text label's, the detail label's and the image view's contents.
    // A later text replaces the one its label shows, unless the label was given another text of its own.
    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& detailText() const { return detailText_; }
    void setDetailText(std::string text);
    const UXImageRef& image() const { return image_; }
    // A later image replaces the one shown (an icon that comes after its placeholder).
    void setImage(UXImageRef image);
    UXTableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    virtual void setAccessoryType(UXTableViewCellAccessoryType type) { accessoryType_ = type; }
    // The view that draws the accessory type: none while the type is None.
    std::shared_ptr<UXView> _builtInAccessoryView();
    // The accessory is a detail button a finger can tap (no control stands in its place).
    bool _showsDetailButton() const;
    // A control shown in place of the accessory (a switch, a slider).
    const std::shared_ptr<UXView>& accessoryView() const { return accessoryView_; }
    virtual void setAccessoryView(std::shared_ptr<UXView> view);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // The built-in text and detail labels, inside the content view (all made
    // on first use). A subtitle cell's labels take the body and subheadline
    // text styles.
    const std::shared_ptr<UXView>& contentView();
    const std::shared_ptr<class UXLabel>& textLabel();
    const std::shared_ptr<class UXLabel>& detailTextLabel();
    // Colours the built-in text and detail labels take as appearance values (a settings list's palette):
    // now, and when they are made; a colour set on a label itself wins. Nil leaves a label as it is.
    void _setBuiltInLabelAppearanceColors(UXColorRef text, UXColorRef detail);
    // The selected or highlighted row's colour, in place of the light grey (a dark palette's own).
    void _setSelectionAppearanceColor(UXColorRef color) { selectionColor_ = std::move(color); }
    const UXColorRef& _selectionAppearanceColor() const { return selectionColor_; }
    // After a text-size change: built-in labels whose font has a text style
    // take that style's current size (traits kept).
    virtual void _updateForCurrentSizeCategory();
    UXTableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UXTableViewCellSelectionStyle style) { selectionStyle_ = style; }
    const std::shared_ptr<UXView>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<UXView> view) { selectedBackgroundView_ = std::move(view); }
    // The content view fills the cell.
    void layoutSubviews() override;
    // Before a cell made for one row is handed out for another.
    virtual void prepareForReuse() {}
    // The text label's alpha (a dimmed row).
    double textAlpha() const { return textAlpha_; }
    void setTextAlpha(double alpha) { textAlpha_ = alpha; }
    // The built-in image view, inside the content view, made on first use.
    const std::shared_ptr<class UXImageView>& imageView();
    // Editing: the table passes its state to its cells; a tap on a delete
    // control shows the delete confirmation (its button drawn at the
    // trailing edge) until editing ends.
    bool isEditing() const { return editing_; }
    virtual void setEditingAnimated(bool editing, bool animated);
    bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }
    // Where the row's separator starts and ends; data only.
    const UXEdgeInsets& separatorInset() const { return separatorInset_; }
    void setSeparatorInset(UXEdgeInsets inset) { separatorInset_ = inset; }
    void _setShowingDeleteConfirmation(bool showing);
    // The edit control and delete confirmation bits now; a change of them is
    // announced first to `willTransitionToState` with the new mask.
    uint64_t _stateMask() const;
    virtual void willTransitionToState(uint64_t state) { (void)state; }
    // The table that made the cell, held weakly.
    std::shared_ptr<class UXTableView> _tableView() const { return tableView_.lock(); }
    void _setTableView(const std::shared_ptr<class UXTableView>& table) { tableView_ = table; }
    std::shared_ptr<UXView> _appearanceContainer() const override;
    void _forEachDetachedSubviewForAppearance(const std::function<void(UXView&)>& visit) override;
    // Pictures: the row's background (white in a grouped table) and its
    // selection grey; over the content, the accessory (or accessory view at the
    // trailing edge) and the separator along the bottom.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    void _drawOverSubviewsInContext(UXGraphicsContext& context) override;
    void _forEachDetachedSubviewForPicture(const DetachedSubviewVisitor& visit) override;

protected:
    UXTableViewCell() = default;
    void _initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);

private:
    UXTableViewCellStyle style_ = UXTableViewCellStyle::Default;
    std::string reuseIdentifier_;
    std::string text_;
    std::string detailText_;
    UXImageRef image_;
    UXTableViewCellAccessoryType accessoryType_ = UXTableViewCellAccessoryType::None;
    std::shared_ptr<UXView> accessoryView_;
    std::shared_ptr<UXView> builtInAccessoryView_;
    bool enabled_ = true;
    std::shared_ptr<UXView> contentView_;
    std::shared_ptr<class UXLabel> textLabel_;
    std::shared_ptr<class UXLabel> detailTextLabel_;
    UXColorRef builtInTextColor_, builtInDetailColor_, selectionColor_;
    UXTableViewCellSelectionStyle selectionStyle_ = UXTableViewCellSelectionStyle::Default;
    std::shared_ptr<UXView> selectedBackgroundView_;
    double textAlpha_ = 1.0;
    std::shared_ptr<class UXImageView> imageView_;
    bool editing_ = false;
    bool showingDeleteConfirmation_ = false;
    UXEdgeInsets separatorInset_{0, 15, 0, 0};
    std::weak_ptr<class UXTableView> tableView_;
};

class UXTableView;

class UXTableViewDataSource {
public:
    virtual ~UXTableViewDataSource() = default;
    virtual int64_t numberOfSectionsInTableView(UXTableView&) { return 1; }
    virtual int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) = 0;
    virtual std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t) { return std::nullopt; }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t) { return std::nullopt; }
    virtual bool tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath) { return true; }
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle, UXIndexPath) {}
    virtual bool tableViewCanMoveRowAtIndexPath(UXTableView&, UXIndexPath) { return false; }
    virtual void tableViewMoveRowAtIndexPathToIndexPath(UXTableView&, UXIndexPath, UXIndexPath) {}
};

class UXTableViewDelegate {
public:
    virtual ~UXTableViewDelegate() = default;
    // The row to select in place of a tapped one; none refuses the tap.
    virtual std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) { return path; }
    virtual void tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath) {}
    virtual UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath) {
        return UXTableViewCellEditingStyle::Delete;
    }
    virtual UXIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UXTableView&, UXIndexPath,
                                                                                            UXIndexPath proposed) {
        return proposed;
    }
    // The delete button's title; none for the toolkit's own.
    virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView&, UXIndexPath) {
        return std::nullopt;
    }
    virtual std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView&, int64_t) { return nullptr; }
    // The colour the table draws a section's own header title in (as a delegate recolours the header
    // the table shows); none: the table's own.
    virtual UXColorRef tableViewColorForHeaderTitleInSection(UXTableView&, int64_t) { return nullptr; }
    virtual std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView&, int64_t) { return nullptr; }
    // None: the table's metrics decide.
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) { return std::nullopt; }
    virtual std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath) {
        return std::nullopt;
    }
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView&, UXIndexPath) {}
    // Just before a cell is shown.
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell&, UXIndexPath) {}
    // Once a shown cell no longer shows its row: its row scrolled away, or the rows were reloaded
    // or updated; the index path is the one the cell showed.
    virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(UXTableView&, UXTableViewCell&, UXIndexPath) {}
    // A finger starts dragging the table's content.
    virtual void scrollViewWillBeginDragging(UXTableView&) {}
    // The content came to rest where a drag landed it (UXScrollDragging.h).
    virtual void scrollViewDidEndDecelerating(UXTableView&) {}
    // A section header's height for the table's geometry; none: 0.
    virtual std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) { return std::nullopt; }
    // A section footer's height; none: the footer view's own height, else room for the footer title, else 0.
    virtual std::optional<double> tableViewHeightForFooterInSectionOfTable(UXTableView&, int64_t) { return std::nullopt; }
    // A grouped table asks these as it draws a section's edges: whether its first row has a hairline
    // across its top, and whether its last row has one across its bottom (in place of its inset
    // separator, so no: none there).
    virtual bool tableViewShouldDrawTopSeparatorForSection(UXTableView&, int64_t) { return true; }
    virtual bool tableViewShouldDrawBottomSeparatorForSection(UXTableView&, int64_t) { return true; }
    // The buttons a leading-to-trailing swipe uncovers on a row, first nearest the edge; none: the delete button.
    virtual std::vector<std::shared_ptr<class UXTableViewRowAction>> tableViewTrailingSwipeActionsForRowAtIndexPath(
        UXTableView&, UXIndexPath) {
        return {};
    }
    // A swipe uncovers a row's buttons, and later they go away again (a button was tapped or the
    // swipe was dismissed).
    virtual void tableViewWillBeginEditingRowAtIndexPath(UXTableView&, UXIndexPath) {}
    virtual void tableViewDidEndEditingRowAtIndexPath(UXTableView&, UXIndexPath) {}
};

// One recorded change of the table's rows or sections.
struct UXTableViewUpdate {
    enum class Kind { ReloadData, InsertRows, DeleteRows, ReloadRows, MoveRow, InsertSections, DeleteSections, ReloadSections };
    Kind kind;
    std::vector<UXIndexPath> indexPaths;  // rows (a move: from, to)
    std::vector<int64_t> sections;
    UXTableViewRowAnimation animation = UXTableViewRowAnimation::None;
    bool operator==(const UXTableViewUpdate&) const = default;
};

// How a table shows a section's footer title, for a footer view that shows a text of its own to match it:
// the font and colour, the inset from the table's sides and the room above and below the lines.
UXFontRef UXTableViewFooterTitleFont();
UXColorRef UXTableViewFooterTitleColor();
inline constexpr double UXTableViewTitleInset = 15;
inline constexpr double UXTableViewFooterTitlePadding = 8;

// A section header or footer view of a table (appearance rows name it as a container).
class UXTableViewHeaderFooterView : public UXView {
    KQ_CLASS(UXTableViewHeaderFooterView, UXView)

public:
    static std::shared_ptr<UXTableViewHeaderFooterView> initWithReuseIdentifier(std::string reuseIdentifier);
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Where the view's own content goes; made on first use, it fills the view.
    const std::shared_ptr<UXView>& contentView();
    // The built-in title, made on first use inside the content view.
    const std::shared_ptr<class UXLabel>& textLabel();
    // A view behind the content; it fills the view.
    const std::shared_ptr<UXView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UXView> view);
    // Told by the table while the view is pinned over the rows.
    bool isFloating() const { return floating_; }
    virtual void setFloating(bool floating) { floating_ = floating; }
    void layoutSubviews() override;

protected:
    UXTableViewHeaderFooterView() = default;
    void _initWithReuseIdentifier(std::string reuseIdentifier);

private:
    std::string reuseIdentifier_;
    std::shared_ptr<UXView> backgroundView_;
    bool floating_ = false;
    std::shared_ptr<UXView> contentView_;
    std::shared_ptr<class UXLabel> textLabel_;
};

class UXTableView : public UXScrollView {
    KQ_CLASS(UXTableView, UXScrollView)

public:
    static std::shared_ptr<UXTableView> initWithFrameStyle(GRRect frame, UXTableViewStyle style);

    UXTableViewStyle style() const { return style_; }
    std::shared_ptr<UXTableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UXTableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    std::shared_ptr<UXTableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UXTableViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Asks the data source again; drops the cells made so far.
    void reloadData();
    // A text-size change: rows that size themselves are measured again, once their cells took the new size.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    int64_t numberOfSections() const;
    int64_t numberOfRowsInSection(int64_t section) const;
    // The cell of a row, made by the data source on first request; nil for a row that does not exist.
    std::shared_ptr<UXTableViewCell> cellForRowAtIndexPath(UXIndexPath path);
    // The delegate's custom header and footer views of a section, made on request.
    std::shared_ptr<UXView> headerViewForSection(int64_t section);
    std::shared_ptr<UXView> footerViewForSection(int64_t section);
    std::optional<std::string> titleForFooterInSection(int64_t section);
    std::optional<std::string> titleForHeaderInSection(int64_t section);
    // A cell kind registered for the identifier makes a fresh cell (nothing is
    // reused: cells live until the next reload); else nil, so the data source makes one.
    using CellFactory = std::function<std::shared_ptr<UXTableViewCell>(const std::string& reuseIdentifier)>;
    void registerCellFactoryForCellReuseIdentifier(CellFactory factory, const std::string& identifier)
    {
        cellFactories_[identifier] = std::move(factory);
    }
    std::shared_ptr<UXTableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The same for header and footer views.
    using HeaderFooterFactory = std::function<std::shared_ptr<UXTableViewHeaderFooterView>(const std::string& reuseIdentifier)>;
    void registerHeaderFooterFactoryForReuseIdentifier(HeaderFooterFactory factory, const std::string& identifier)
    {
        headerFooterFactories_[identifier] = std::move(factory);
    }
    std::shared_ptr<UXTableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier);

    // Heights and looks, data only.
    struct Metrics {
        double estimatedRowHeight = 0;
        bool automaticRowHeight = false;
        double rowHeight = 44;  // a row's height where neither the delegate nor an estimate gives one, as on the platform
        // Where the rows' separators start and end.
        UXEdgeInsets separatorInset{0, 15, 0, 0};
        int64_t separatorStyle = 1;  // 0 none
        UXColorRef separatorColor;
        int64_t separatorBlendMode = 0;
        bool showsContentOnTapAndHold = false;
    };
    Metrics& metrics() { return metrics_; }
    // The separators' colour where the metrics give none (an appearance value: the metrics' own wins).
    const UXColorRef& _appearanceSeparatorColor() const { return appearanceSeparatorColor_; }
    void _setAppearanceSeparatorColor(UXColorRef color) { appearanceSeparatorColor_ = std::move(color); }
    // The section index's text and background colours; data only.
    const UXColorRef& sectionIndexColor() const { return sectionIndexColor_; }
    void setSectionIndexColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::SectionIndexColor);
        sectionIndexColor_ = std::move(color);
    }
    const UXColorRef& sectionIndexBackgroundColor() const { return sectionIndexBackgroundColor_; }
    void setSectionIndexBackgroundColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::SectionIndexBackgroundColor);
        sectionIndexBackgroundColor_ = std::move(color);
    }
    // The delegate's height, else automatic or none by the metrics.
    double heightForRowAtIndexPath(UXIndexPath path);
    // The delegate's estimate, else the metrics'.
    double estimatedHeightForRowAtIndexPath(UXIndexPath path);
    // The row of a cell the table made and still shows.
    std::optional<UXIndexPath> indexPathForCell(const UXTableViewCell& cell) const;
    // The rows on screen: every row, unless the table lays out visible rows
    // only; then the rows whose rectangle meets the visible area (the bounds).
    std::vector<UXIndexPath> indexPathsForVisibleRows() const;
    // Off by default (every row counts as shown and no cell is reused). On:
    // cells are asked for visible rows only (`cellForRowAtIndexPath` answers
    // nil off screen), and a cell whose row left the screen, or every cell at a
    // reload or update, waits to be handed out again by
    // `dequeueReusableCellWithIdentifier` for its reuse identifier.
    bool laysOutVisibleRowsOnly() const { return visibleRowsOnly_; }
    void setLaysOutVisibleRowsOnly(bool on) { visibleRowsOnly_ = on; }
    // A table's rows scroll vertically however few they are, so bars inset them.
    bool _scrollsVertically() const override { return true; }
    // Moves the content and asks for the cells of the rows that became visible.
    void _scrollToContentOffset(GRPoint offset);
    // Asks for the cell of every visible row, as a real table does when it lays out.
    void _layoutVisibleRows();
    // The driver's drag: tracking and dragging on (telling the delegate), or both off.
    void _setDragging(bool dragging) override;
    // A view shown behind the rows (an empty state).
    const std::shared_ptr<UXView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UXView> view);
    // The views above the first section and below the last (an empty footer
    // hides the trailing separators), each as tall as its own frame and as
    // wide as the table.
    const std::shared_ptr<UXView>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<UXView> view);
    const std::shared_ptr<UXView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UXView> view);
    // The views the table holds outside its tree (made rows, header and footer views) take appearance values
    // and trait changes as subviews do; one the table takes while it is in a window takes the values then.
    void _forEachDetachedSubviewForAppearance(const std::function<void(UXView&)>& visit) override;
    void _applyAppearanceToHeldView(UXView& view);
    // Takes the view as one it shows outside its tree: it holds it for appearance values and tint.
    void _hold(UXView& view);
    // How often an outermost batch ended with no row or section change: a
    // real table then measures its rows again (a row whose content grew).
    int64_t _rowRemeasureCount() const { return remeasureCount_; }

    // Row and section changes are checked as a real table checks them, at the
    // end of the outermost batch or at once outside one: for every section,
    // rows before − deleted + inserted must equal the data source's rows after
    // (and likewise for sections), else KQInternalInconsistencyException. The
    // counts "before" are those of the last reload, the first cell asked for
    // or the last checked change; a table that never loaded checks nothing.
    void beginUpdates();
    void endUpdates();
    // One batch: the updates between begin and end, then the completion told
    // the batch finished (no animation runs here, so always true and at once).
    void performBatchUpdatesCompletion(const std::function<void()>& updates, std::function<void(bool finished)> completion);
    void insertRowsAtIndexPathsWithRowAnimation(const std::vector<UXIndexPath>& paths, UXTableViewRowAnimation animation);
    void deleteRowsAtIndexPathsWithRowAnimation(const std::vector<UXIndexPath>& paths, UXTableViewRowAnimation animation);
    void reloadRowsAtIndexPathsWithRowAnimation(const std::vector<UXIndexPath>& paths, UXTableViewRowAnimation animation);
    void moveRowAtIndexPathToIndexPath(UXIndexPath from, UXIndexPath to);
    void insertSectionsWithRowAnimation(const std::vector<int64_t>& sections, UXTableViewRowAnimation animation);
    void deleteSectionsWithRowAnimation(const std::vector<int64_t>& sections, UXTableViewRowAnimation animation);
    void reloadSectionsWithRowAnimation(const std::vector<int64_t>& sections, UXTableViewRowAnimation animation);
    // Every update since the last clear, in order, and whether view
    // animations were on when each was made.
    const std::vector<UXTableViewUpdate>& updates() const { return updates_; }
    const std::vector<bool>& updatesAnimationsEnabled() const { return updatesAnimated_; }
    // For each update, the outermost batch it was made in (batches are numbered from 1 over the
    // table's life; 0 for an update made outside any): updates with one number came in one batch.
    const std::vector<int64_t>& updatesBatches() const { return updatesBatches_; }
    void clearUpdates() {
        updates_.clear();
        updatesAnimated_.clear();
        updatesBatches_.clear();
        batchStart_ = 0;
    }

    bool isEditing() const { return editing_; }
    // Passed on to the cells made so far.
    void setEditingAnimated(bool editing, bool animated);
    // The horizontal margin of the rows' content; data only.
    double _marginWidth() const { return marginWidth_; }
    void _setMarginWidth(double width) { marginWidth_ = width; }
    // Off: taps select nothing.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    // Whether editing selects several rows at once; data only.
    bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleSelectionDuringEditing_; }
    void setAllowsMultipleSelectionDuringEditing(bool allows) { allowsMultipleSelectionDuringEditing_ = allows; }
    // Recorded only: the last row asked for (existing or not) and its position (1 top).
    void scrollToRowAtIndexPathAtScrollPositionAnimated(UXIndexPath path, int64_t position, bool animated);
    std::optional<std::pair<UXIndexPath, int64_t>> lastScrolledRow() const { return scrolledTo_; }
    // Recorded only: the last rectangle asked to be brought to the top of the visible area.
    void _scrollRectToTopAnimated(GRRect rect, bool animated) { (void)animated; scrolledRectToTop_ = rect; }
    std::optional<GRRect> lastRectScrolledToTop() const { return scrolledRectToTop_; }
    // The rectangle of a row (no geometry here: rows stacked by their heights, the automatic ones at their estimate).
    GRRect rectForRowAtIndexPath(UXIndexPath path);
    // The table's header view, then sections stacked as header, rows and
    // footer, then the table's footer view. A header's height is the
    // delegate's (0 without one); a footer's as the delegate says above.
    GRRect rectForHeaderInSection(int64_t section);
    GRRect rectForFooterInSection(int64_t section);
    GRRect _rectForTableHeaderView();
    GRRect _rectForTableFooterView();
    // The row whose rectangle holds a point of the content; none over a header or below the last row.
    std::optional<UXIndexPath> indexPathForRowAtPoint(GRPoint point);
    // A swipe on a row outside editing: the delegate's trailing actions, else the delete button on a row
    // whose editing style is Delete (empty when the row does not exist or offers neither).
    // The delegate hears the swipe begin when buttons are uncovered.
    std::vector<std::shared_ptr<class UXTableViewRowAction>> _swipeTrailingActionsForRow(UXIndexPath path);
    // The uncovered buttons go away: the delegate hears the swipe end.
    void _endSwipeOnRow(UXIndexPath path);
    // A row's editing style as the delegate gives it (Delete without one); None for a row that does not
    // exist or that the data source does not let edit.
    UXTableViewCellEditingStyle _editingStyleForRow(UXIndexPath path);
    // The title of a row's delete button: the delegate's, else the toolkit's own.
    std::string _titleForDeleteConfirmationButtonForRow(UXIndexPath path);
    double _layoutHeightForRow(UXIndexPath path);
    // A row's own height as its cell's constraints give it at the table's width (its content view's
    // fitting height; UXLayoutFitting.h), kept until the rows change or are measured again; none for a
    // cell whose constraints give none, or one not made in a table that lays out visible rows only.
    std::optional<double> _fittedHeightForRowAtIndexPath(UXIndexPath path);
    std::optional<UXIndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(UXIndexPath path) { selected_ = path; }
    void deselectRowAtIndexPathAnimated(UXIndexPath path, bool animated);
    // Rows shown highlighted (the focused row of a hardware-driven screen), in the order highlighted.
    std::vector<UXIndexPath> _indexPathsForHighlightedRows() const { return highlighted_; }
    void _highlightRowAtIndexPathAnimatedScrollPosition(UXIndexPath path, bool animated, int64_t position);
    void _unhighlightRowAtIndexPathAnimated(UXIndexPath path, bool animated);
    // Highlights the first visible row when no row is highlighted; whether it did.
    bool _highlightFirstVisibleRowIfAppropriate();

    // What a person does, used by the test driver: each goes through the
    // delegate and data source as the real table would. False when the row
    // does not exist or the data source refuses.
    bool _selectRow(UXIndexPath path);
    // Refused for a row whose editing style is not `style`.
    bool _commitEditingStyle(UXTableViewCellEditingStyle style, UXIndexPath path);
    // A tap on a row's edit control while the table edits: an insert control commits the insert, a
    // delete control uncovers the delete button (the cell shows its delete confirmation). False when
    // the table does not edit or the row has no control.
    bool _tapEditControl(UXIndexPath path);
    // A tap on the delete button a row's edit control uncovered: commits the delete.
    bool _tapDeleteConfirmationButton(UXIndexPath path);
    bool _moveRow(UXIndexPath from, UXIndexPath proposed);
    // A tap on the row's detail button: the delegate hears of it. False when the row's cell shows none
    // (another accessory, or a control in its place).
    bool _tapAccessoryButton(UXIndexPath path);

    // Pictures: the table's background (grey when grouped) with its section
    // header and footer titles; its background view, section header and
    // footer views, the table's own header and footer views and the visible
    // rows shown over it, each laid out at its rectangle.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    void _forEachDetachedSubviewForPicture(const DetachedSubviewVisitor& visit) override;

protected:
    UXTableView() = default;
    // A drag moves the rows and tells the scroll observer; the delegate hears it begin and come to rest.
    void _dragSetContentOffset(GRPoint offset) override;
    GRSize _dragContentSize() override;
    void _dragWillBegin() override;
    void _dragDidEndDecelerating() override;

private:
    void record(UXTableViewUpdate update);
    bool exists(UXIndexPath path) const;
    std::vector<std::shared_ptr<class UXTableViewRowAction>> _trailingActionsForRow(UXIndexPath path);
    double headerHeightOf(int64_t section);
    double footerHeightOf(int64_t section);
    double tableHeaderHeight() const;
    // Where a section's header starts in the content.
    double sectionTop(int64_t section);
    void _snapshotCounts();
    void _checkChanges(size_t from);
    bool _isVisible(UXIndexPath path) const;
    void _enqueueCells(bool onlyOffScreen);

    UXTableViewStyle style_ = UXTableViewStyle::Plain;
    std::weak_ptr<UXTableViewDataSource> dataSource_;
    std::weak_ptr<UXTableViewDelegate> delegate_;
    std::map<UXIndexPath, std::shared_ptr<UXTableViewCell>> cells_;
    std::map<int64_t, std::shared_ptr<UXView>> footers_;
    // A footer title's measured height, by section, kept while the title and the table's width stay.
    struct FooterTitleHeight {
        std::string title;
        double width = 0;
        double height = 0;
    };
    std::map<int64_t, FooterTitleHeight> footerTitleHeights_;
    std::vector<UXTableViewUpdate> updates_;
    std::vector<bool> updatesAnimated_;
    std::vector<int64_t> updatesBatches_;
    int64_t batchCount_ = 0;
    int updateDepth_ = 0;
    size_t batchStart_ = 0;
    std::optional<std::vector<int64_t>> knownCounts_;
    bool editing_ = false;
    double marginWidth_ = 0;
    bool allowsSelectionDuringEditing_ = false;
    bool allowsMultipleSelectionDuringEditing_ = false;
    bool allowsSelection_ = true;
    std::optional<UXIndexPath> selected_;
    // The row a swipe has uncovered: while it lasts, editing turned on for it edits that row alone.
    std::optional<UXIndexPath> swipedRow_;
    bool _rowShowsEditing(UXIndexPath path) const { return editing_ && (!swipedRow_ || *swipedRow_ == path); }
    std::vector<UXIndexPath> highlighted_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::string, HeaderFooterFactory> headerFooterFactories_;
    std::map<int64_t, std::shared_ptr<UXView>> headers_;
    Metrics metrics_;
    UXColorRef appearanceSeparatorColor_, sectionIndexColor_, sectionIndexBackgroundColor_;
    std::shared_ptr<UXView> backgroundView_;
    std::optional<std::pair<UXIndexPath, int64_t>> scrolledTo_;
    std::optional<GRRect> scrolledRectToTop_;
    bool visibleRowsOnly_ = false;
    std::shared_ptr<UXView> tableHeaderView_;
    std::shared_ptr<UXView> tableFooterView_;
    int64_t remeasureCount_ = 0;
    struct FittedHeight {
        double width;
        std::optional<double> height;
    };
    std::map<UXIndexPath, FittedHeight> fittedHeights_;
    std::set<UXIndexPath> measuring_;
    std::map<std::string, std::vector<std::shared_ptr<UXTableViewCell>>> reusableCells_;
};
