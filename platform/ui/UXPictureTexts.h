#pragma once

// The texts a kind draws itself that a person reads as labels or buttons of their own, for the tree a
// picture writes beside it (UXViewTree.h gives each a text:<role> line): a table's section titles drawn
// where no header or footer view of the section's stands, a navigation controller's bar title, back
// button and items, and its toolbar's items.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GRGeometry.h"

class UXFont;
class UXNavigationController;
class UXTableView;

// Its role ("header", "footer", "title", "back", "item"), the text as drawn (none for an item that shows
// an image or a glyph; a section title a grouped table draws in capitals as the table gives it, measured
// as drawn), the rectangle it is drawn in, its font's size, the room it needs in that
// rectangle's width, whether a line too wide ends in an ellipsis, and whether a person taps it.
struct UXPictureText {
    std::string role;
    std::string text;
    GRRect frame;
    double points = 0;
    GRSize needed;
    bool truncates = false;
    bool control = false;
    // One line in `font`, cut with an ellipsis where too wide.
    static UXPictureText single(std::string role, std::string text, const std::shared_ptr<const UXFont>& font, GRRect frame, bool control);
};

// In the table's own drawing coordinates ((0, 0) the top-left corner of what it shows).
std::vector<UXPictureText> UXTableViewSectionTitlesForPicture(UXTableView& table);

// What the bar of that kind ("navigation", "toolbar") shows that it draws itself, in the coordinates of
// the controller's root view (a custom view is a view of the tree, not one of these).
std::vector<UXPictureText> UXNavigationControllerBarTextsForPicture(UXNavigationController& navigation, const std::string& bar);
