#include "platform/ui/UXLayoutCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

namespace {

// Half a point to spare: frames come from sums of fractions.
constexpr double kSlack = 0.5;
// Of the font's size, the room between a line box's top and its capitals' tops (the sans face's line is
// 1.19 of its size, capitals 0.73 over the baseline, descenders 0.24 under it).
constexpr double kRoomAboveCapitals = 0.18;

// Edges, left top right bottom.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool hasArea() const { return width() > 0 && height() > 0; }
};

Box intersection(const Box& a, const Box& b)
{
    Box r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (r.x1 < r.x0) r.x1 = r.x0;
    if (r.y1 < r.y0) r.y1 = r.y0;
    return r;
}

// More than the slack each way in common.
bool overlaps(const Box& a, const Box& b)
{
    const Box r = intersection(a, b);
    return r.width() > kSlack && r.height() > kSlack;
}

bool inside(const Box& inner, const Box& outer)
{
    return inner.x0 >= outer.x0 - kSlack && inner.y0 >= outer.y0 - kSlack && inner.x1 <= outer.x1 + kSlack &&
           inner.y1 <= outer.y1 + kSlack;
}

std::string number(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Appended piece by piece: gcc's optimiser misreads a sum that starts with a literal (a false -Wrestrict).
std::string boxText(const Box& b)
{
    std::string out(1, '(');
    for (double v : {b.x0, b.y0, b.width(), b.height()}) {
        if (out.size() > 1) out += ", ";
        out += number(v);
    }
    out += ')';
    return out;
}

struct Node {
    int line = 0;
    int depth = 0;
    int parent = -1;
    std::string className;
    std::string bar;  // the kind of a bar line
    std::string drawnRole;  // of a text a view draws as a label or button of its own ("title", "back", "header"...)
    Box frame;
    double alpha = 1;
    bool hidden = false;
    std::optional<std::string> text;
    std::optional<double> font;
    std::optional<std::pair<double, double>> textSize;
    bool truncates = false;
    std::string kind;
    bool clips = false, covers = false;
    double radius = 0;  // of a cover's rounded corners
    std::optional<std::pair<double, double>> offset, content, from, to;
    double insetTop = 0, insetBottom = 0;
    std::optional<double> adjustedTop;  // the content inset's top with the bars' share
    std::optional<int> ink;
    bool empty = false, nothingOwn = false, current = false;
    bool placeholder = false;
    std::optional<std::string> undrawn, title;
    std::vector<std::string> draws;  // the texts it draws itself
    std::optional<int> drawn;  // the current page's pixels past its background
    bool field = false;  // an editable text field
    std::optional<std::string> hint;  // the placeholder an empty field shows

    // Derived.
    double shownAlpha = 1;
    bool hiddenInTree = false;
    Box clip;  // what its ancestors that clip leave, the root's bounds left out
    Box scrollClip;  // what its scroll views leave (scrolling moves content out of sight; nothing else may)
    int cutBy = -1;  // the nearest ancestor that clips it and is no scroll view, when that cuts its frame
    Box visible;  // its frame within that
    bool occluded = false;
    int barLine = -1;  // the bar it is shown in, when under a bar line

    // A text of spaces alone draws nothing.
    bool isLabelWithText() const { return text && text->find_first_not_of(" \t\n") != std::string::npos; }
    // Where its glyphs can lie: its line boxes less the room above the capitals at the top (only
    // accents reach there), so a value set close under its title by the baselines is no overlap.
    Box inkBox() const
    {
        Box b = visible;
        if (font) b.y0 = std::min(b.y1, b.y0 + kRoomAboveCapitals * *font);
        return b;
    }
    bool isContent() const
    {
        return isLabelWithText() || (kind == "image" && !empty) || kind == "control" || kind == "cell" || kind == "header" || kind == "text";
    }
    bool isScroll() const { return offset.has_value(); }
    std::string name() const
    {
        std::string out = bar.empty() ? className : "bar:" + bar;
        // A label by its text, a header or footer view by the title it stands for.
        if (const auto& said = text ? text : title) {
            std::string shown;
            for (char c : *said) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
            if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
            out += (text ? " \"" : " titled \"") + shown + "\"";
        }
        return out + " " + boxText(frame);
    }
};

// Reads "(a, b, …)" numbers.
std::vector<double> numbers(const std::string& value)
{
    std::vector<double> out;
    std::string inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : "";
    std::istringstream in(inner);
    std::string part;
    while (std::getline(in, part, ',')) out.push_back(std::strtod(part.c_str(), nullptr));
    return out;
}

// One line of the tree: its fields by name; false for a line that is no view.
bool parseLine(const std::string& text, Node& node)
{
    size_t indent = text.find_first_not_of(' ');
    if (indent == std::string::npos) return false;
    const size_t space = text.find(' ', indent);
    if (space == std::string::npos || text.compare(space, 8, " frame=(") != 0) return false;
    node.depth = static_cast<int>(indent / 2);
    node.className = text.substr(indent, space - indent);
    if (node.className.rfind("bar:", 0) == 0) node.bar = node.className.substr(4);
    if (node.className.rfind("text:", 0) == 0) node.drawnRole = node.className.substr(5);
    size_t at = space + 1;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        if (equals == std::string::npos) break;
        const std::string key = text.substr(at, equals - at);
        size_t end = equals + 1;
        std::string value;
        if (end < text.size() && text[end] == '"') {
            // A quoted text: \" \\ and \n inside.
            ++end;
            while (end < text.size() && text[end] != '"') {
                if (text[end] == '\\' && end + 1 < text.size()) {
                    ++end;
                    value += text[end] == 'n' ? '\n' : text[end];
                } else {
                    value += text[end];
                }
                ++end;
            }
            ++end;
        } else if (end < text.size() && text[end] == '(') {
            const size_t close = text.find(')', end);
            value = text.substr(end, (close == std::string::npos ? text.size() : close + 1) - end);
            end = close == std::string::npos ? text.size() : close + 1;
        } else {
            const size_t next = text.find(' ', end);
            value = text.substr(end, (next == std::string::npos ? text.size() : next) - end);
            end = next == std::string::npos ? text.size() : next;
        }
        at = end < text.size() ? end + 1 : end;
        if (key == "frame") {
            auto n = numbers(value);
            if (n.size() == 4) node.frame = {n[0], n[1], n[0] + n[2], n[1] + n[3]};
        } else if (key == "alpha") {
            node.alpha = std::strtod(value.c_str(), nullptr);
        } else if (key == "hidden") {
            node.hidden = value == "1";
        } else if (key == "text") {
            node.text = value;
        } else if (key == "font") {
            node.font = std::strtod(value.c_str(), nullptr);
        } else if (key == "textSize") {
            if (auto n = numbers(value); n.size() == 2) node.textSize = std::pair{n[0], n[1]};
        } else if (key == "truncates") {
            node.truncates = value == "1";
        } else if (key == "kind") {
            node.kind = value;
        } else if (key == "clips") {
            node.clips = value == "1";
        } else if (key == "covers") {
            node.covers = value == "1";
        } else if (key == "radius") {
            if (auto n = numbers(value); n.size() == 1) node.radius = n[0];
        } else if (key == "offset") {
            if (auto n = numbers(value); n.size() == 2) node.offset = std::pair{n[0], n[1]};
        } else if (key == "content" && !value.empty() && value.front() == '(') {
            if (auto n = numbers(value); n.size() == 2) node.content = std::pair{n[0], n[1]};
        } else if (key == "from") {
            if (auto n = numbers(value); n.size() == 2) node.from = std::pair{n[0], n[1]};
        } else if (key == "to") {
            if (auto n = numbers(value); n.size() == 2) node.to = std::pair{n[0], n[1]};
        } else if (key == "ink") {
            node.ink = int(std::strtol(value.c_str(), nullptr, 10));
        } else if (key == "empty") {
            node.empty = value == "1";
        } else if (key == "content") {
            if (value == "none") node.nothingOwn = true;
        } else if (key == "current") {
            node.current = value == "1";
        } else if (key == "placeholder") {
            node.placeholder = value == "1";
        } else if (key == "undrawn") {
            node.undrawn = value;
        } else if (key == "title") {
            node.title = value;
        } else if (key == "draws") {
            node.draws.push_back(value);
        } else if (key == "drawn") {
            node.drawn = int(std::strtol(value.c_str(), nullptr, 10));
        } else if (key == "field") {
            node.field = value == "1";
        } else if (key == "hint") {
            node.hint = value;
        } else if (key == "adjusted") {
            if (auto n = numbers(value); n.size() == 4) node.adjustedTop = n[0];
        } else if (key == "inset") {
            if (auto n = numbers(value); n.size() == 4) node.insetTop = n[0], node.insetBottom = n[2];
        }
    }
    return true;
}

class TreeCheck {
public:
    TreeCheck(std::vector<Node> nodes, const std::set<std::string>& keys) : nodes_(std::move(nodes)), keys_(keys) {}

    void run(std::vector<UXLayoutFinding>& findings)
    {
        if (nodes_.empty()) return;
        derive();
        std::vector<UXLayoutFinding> found;
        underBars(found);
        textFits(found);
        labelsOverlap(found);
        insideRoot(found);
        ink(found);
        emptyContent(found);
        coveredPage(found);
        placeholders(found);
        blankPage(found);
        noRoomForContent(found);
        untitledHeaders(found);
        keysShown(found);
        untitledFields(found);
        titledAsItsBackButton(found);
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
        findings.insert(findings.end(), found.begin(), found.end());
    }

private:
    bool isAncestor(int ancestor, int node) const
    {
        for (int at = nodes_[size_t(node)].parent; at >= 0; at = nodes_[size_t(at)].parent)
            if (at == ancestor) return true;
        return false;
    }

    void derive()
    {
        const Box unbounded{-1e12, -1e12, 1e12, 1e12};
        for (size_t i = 0; i < nodes_.size(); ++i) {
            Node& n = nodes_[i];
            if (n.parent < 0) {
                n.shownAlpha = n.alpha;
                n.hiddenInTree = n.hidden;
                n.clip = unbounded;
                n.scrollClip = unbounded;
            } else {
                const Node& p = nodes_[size_t(n.parent)];
                n.shownAlpha = p.shownAlpha * n.alpha;
                n.hiddenInTree = p.hiddenInTree || n.hidden;
                // The root's own bounds are left out: leaving the window is rule 4's to find.
                n.clip = p.clips && p.parent >= 0 ? intersection(p.clip, p.frame) : p.clip;
                n.scrollClip = p.scrollClip;
                if (p.clips && p.parent >= 0 && p.isScroll()) {
                    // Only along the ways it scrolls: a table that never scrolls sideways cuts off what sticks out sideways.
                    const bool across = (p.to && p.from && p.to->first > p.from->first + kSlack) || (p.content && p.content->first > p.frame.width() + kSlack);
                    const bool down = (p.to && p.from && p.to->second > p.from->second + kSlack) || (p.content && p.content->second > p.frame.height() + kSlack);
                    if (across) n.scrollClip.x0 = std::max(n.scrollClip.x0, p.frame.x0), n.scrollClip.x1 = std::min(n.scrollClip.x1, p.frame.x1);
                    if (down) n.scrollClip.y0 = std::max(n.scrollClip.y0, p.frame.y0), n.scrollClip.y1 = std::min(n.scrollClip.y1, p.frame.y1);
                }
                n.barLine = p.bar.empty() ? p.barLine : int(n.parent);
                for (int at = n.parent; at > 0 && n.cutBy < 0; at = nodes_[size_t(at)].parent) {
                    const Node& a = nodes_[size_t(at)];
                    if (a.isScroll()) break;
                    if (a.clips && n.frame.hasArea() && !inside(n.frame, a.frame)) n.cutBy = at;
                }
            }
            if (n.shownAlpha < 0.01) n.hiddenInTree = true;
            n.visible = intersection(n.frame, n.clip);
        }
        // Wholly under an opaque view painted after it (not one it lies in, nor one in it), in what the picture shows.
        for (size_t i = 0; i < nodes_.size(); ++i) {
            Node& n = nodes_[i];
            if (n.hiddenInTree) continue;
            const Box seen = n.visible.hasArea() ? intersection(n.visible, rootBounds()) : n.visible;
            // Nothing covers what lies wholly outside the picture.
            if (n.visible.hasArea() && !seen.hasArea()) continue;
            for (size_t j = i + 1; j < nodes_.size() && !n.occluded; ++j) {
                const Node& cover = nodes_[j];
                if (!cover.covers || cover.hiddenInTree || cover.shownAlpha < 0.99 || isAncestor(int(i), int(j))) continue;
                if (cover.visible.hasArea() && inside(seen, paintedWhole(cover)) && (n.visible.hasArea() || overlapsPoint(n, cover)))
                    n.occluded = true;
            }
        }
    }

    static Box paintedWhole(const Node& cover)
    {
        const Box& v = cover.visible;
        const GRRect whole = UXLayoutCheckCoverPaintedWhole({v.x0, v.y0, v.width(), v.height()}, cover.radius);
        return {whole.minX(), whole.minY(), whole.maxX(), whole.maxY()};
    }

    static bool overlapsPoint(const Node& n, const Node& cover)
    {
        return n.visible.x0 >= cover.visible.x0 && n.visible.x0 <= cover.visible.x1 && n.visible.y0 >= cover.visible.y0 &&
               n.visible.y0 <= cover.visible.y1;
    }

    // The root's own coordinates start at its top-left corner, wherever its frame lies.
    Box rootBounds() const { return {0, 0, nodes_.front().frame.width(), nodes_.front().frame.height()}; }

    // Shows in the picture: not hidden or faded, not cut away, not covered.
    bool shows(const Node& n) const
    {
        if (n.hiddenInTree || n.occluded) return false;
        const Box inPicture = intersection(n.visible, rootBounds());
        // A view of no size shows where it lies.
        if (!n.frame.hasArea())
            return n.frame.x0 >= n.clip.x0 && n.frame.x0 <= n.clip.x1 && n.frame.y0 >= n.clip.y0 && n.frame.y0 <= n.clip.y1;
        return inPicture.hasArea();
    }

    void add(std::vector<UXLayoutFinding>& found, int rule, const Node& n, std::string detail)
    {
        found.push_back({rule, n.line, n.name(), std::move(detail)});
    }

    // Rule 1.
    void underBars(std::vector<UXLayoutFinding>& found)
    {
        // A view under one bar is not named again for another (nested navigation controllers draw theirs in one place).
        std::vector<int> failed;
        for (size_t b = 0; b < nodes_.size(); ++b) {
            const Node& bar = nodes_[b];
            if (bar.bar.empty() || bar.parent < 0 || bar.hiddenInTree) continue;
            const bool top = bar.bar == "navigation";
            // The bar's room: its background and what it shows (a palette below it extends it).
            std::vector<Box> room{bar.frame};
            for (size_t i = b + 1; i < nodes_.size() && nodes_[i].depth > bar.depth; ++i)
                if (nodes_[i].depth == bar.depth + 1 && shows(nodes_[i]) && nodes_[i].frame.hasArea()) room.push_back(nodes_[i].visible);
            const int owner = bar.parent;
            for (size_t i = size_t(owner) + 1; i < nodes_.size() && nodes_[i].depth > nodes_[size_t(owner)].depth; ++i) {
                const Node& n = nodes_[i];
                if (n.barLine >= 0 || !n.bar.empty() || !n.isContent() || !shows(n)) continue;
                if (std::any_of(failed.begin(), failed.end(), [&](int f) { return f == int(i) || isAncestor(f, int(i)); })) continue;
                const Box seen = intersection(n.visible, rootBounds());
                auto under = std::find_if(room.begin(), room.end(), [&](const Box& r) { return overlaps(seen, r); });
                if (under == room.end() || scrolledThere(int(i), owner, top, bar.frame)) continue;
                failed.push_back(int(i));
                if (top && scrolledThere(int(i), owner, top, {0, 0, 0, -1e12}))
                    add(found, 9, n, "under the " + bar.bar + " bar " + boxText(bar.frame) + " (line " + std::to_string(bar.line) +
                                         "), in a scroll view whose content starts under the bar even at rest");
                else
                    add(found, 1, n, "under the " + bar.bar + " bar " + boxText(bar.frame) + " (line " + std::to_string(bar.line) + ")");
            }
        }
    }

    // Whether a scroll view between the bar's owner and the view put it under the bar: at the top,
    // moved up from its rest; at the bottom, with content left to scroll up from under it.
    bool scrolledThere(int node, int owner, bool top, const Box& bar) const
    {
        for (int at = nodes_[size_t(node)].parent; at >= 0 && at != owner; at = nodes_[size_t(at)].parent) {
            const Node& s = nodes_[size_t(at)];
            if (!s.isScroll()) continue;
            // Where its content rests at its start and its end (from its insets when the tree gives no range).
            const double offset = s.offset->second;
            const double start = s.from ? s.from->second : -s.insetTop;
            const double end = s.to ? s.to->second : s.content ? s.content->second + s.insetBottom - s.frame.height() : start;
            // Only a scroll view whose content starts below the bar at its rest scrolls content under it: one
            // whose content starts under the bar even at rest was laid out there.
            // At rest the content's top lies its adjusted inset below the scroll view's top (its own inset
            // where the tree gives no more).
            const double restTop = s.frame.y0 + s.adjustedTop.value_or(s.insetTop);
            if (top && offset > start + kSlack && restTop >= bar.y1 - kSlack) return true;
            if (!top && offset < end - kSlack) return true;
        }
        return false;
    }

    // Rule 2.
    void textFits(std::vector<UXLayoutFinding>& found)
    {
        for (const Node& n : nodes_) {
            if (!n.isLabelWithText() || !shows(n)) continue;
            const double w = n.frame.width(), h = n.frame.height();
            // No width at all is rule 12's (content with no room).
            if (w <= kSlack) continue;
            if (h <= kSlack) {
                add(found, 2, n, "shows a text but has no height");
                continue;
            }
            if (n.cutBy >= 0) {
                // The title of a control the window's edge cuts is named with its control (rule 15).
                if (inControlCutByEdge(n)) continue;
                const Node& cutter = nodes_[size_t(n.cutBy)];
                add(found, 8, n, "its text is cut by " + cutter.name() + " (line " + std::to_string(cutter.line) + "), which clips it");
                continue;
            }
            if (!n.textSize) continue;
            const auto [needW, needH] = *n.textSize;
            const std::string font = n.font ? " in its font (" + number(*n.font) + " points)" : "";
            if (needW > w + kSlack && !n.truncates)
                add(found, 2, n, "its text needs " + number(needW) + " points" + font + ", its frame is " + number(w) + " wide, and it is cut without an ellipsis");
            else if (needH > h + kSlack)
                add(found, 2, n, "its text needs " + number(needH) + " points of height" + font + ", its frame is " + number(h) + " high");
        }
    }

    bool inControlCutByEdge(const Node& n) const
    {
        for (int at = n.parent; at >= 0; at = nodes_[size_t(at)].parent)
            if (nodes_[size_t(at)].kind == "control" && !edgesCutting(at).empty()) return true;
        return false;
    }

    // Rule 3.
    void labelsOverlap(std::vector<UXLayoutFinding>& found)
    {
        std::vector<size_t> labels;
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].isLabelWithText() && shows(nodes_[i])) labels.push_back(i);
        for (size_t a = 0; a < labels.size(); ++a)
            for (size_t b = a + 1; b < labels.size(); ++b) {
                const Node& first = nodes_[labels[a]];
                const Node& second = nodes_[labels[b]];
                // A bar is drawn over the content under it (rule 1 says what lies there): its texts overlap only each other.
                if ((first.barLine >= 0) != (second.barLine >= 0)) continue;
                if (overlaps(intersection(first.inkBox(), rootBounds()), intersection(second.inkBox(), rootBounds())))
                    add(found, 3, second, "overlaps " + first.name() + " (line " + std::to_string(first.line) + ")");
            }
    }

    // Whether a scroll view around the view scrolls sideways (`across`) or up and down.
    bool scrollsAlong(int node, bool across) const
    {
        for (int at = nodes_[size_t(node)].parent; at >= 0; at = nodes_[size_t(at)].parent) {
            const Node& s = nodes_[size_t(at)];
            if (!s.isScroll() || !s.from || !s.to) continue;
            if (across ? s.to->first > s.from->first + kSlack : s.to->second > s.from->second + kSlack) return true;
        }
        return false;
    }

    bool inScrollContent(int node) const
    {
        for (int at = nodes_[size_t(node)].parent; at >= 0; at = nodes_[size_t(at)].parent)
            if (nodes_[size_t(at)].isScroll()) return true;
        return false;
    }

    // Whether a scroll view around the view can scroll it into its bounds: some offset between where its
    // content rests at its start and at its end shows some of it (in each direction).
    bool reachableByScrolling(int node) const
    {
        const Node& n = nodes_[size_t(node)];
        for (int at = n.parent; at >= 0; at = nodes_[size_t(at)].parent) {
            const Node& s = nodes_[size_t(at)];
            if (!s.isScroll()) continue;
            const auto [ox, oy] = *s.offset;
            const auto from = s.from.value_or(std::pair{ox, oy});
            const auto to = s.to.value_or(from);
            // Where it lies in the content, and the content each offset shows.
            const double x0 = n.frame.x0 - s.frame.x0 + ox, x1 = n.frame.x1 - s.frame.x0 + ox;
            const double y0 = n.frame.y0 - s.frame.y0 + oy, y1 = n.frame.y1 - s.frame.y0 + oy;
            const bool acrossX = x1 > std::min(from.first, ox) + kSlack && x0 < std::max(to.first, ox) + s.frame.width() - kSlack;
            const bool acrossY = y1 > std::min(from.second, oy) + kSlack && y0 < std::max(to.second, oy) + s.frame.height() - kSlack;
            if (acrossX && acrossY) return true;
        }
        return false;
    }

    // Rule 4.
    void insideRoot(std::vector<UXLayoutFinding>& found)
    {
        std::vector<int> failed;
        for (size_t i = 1; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            if (!n.bar.empty() || n.hiddenInTree || n.occluded) continue;
            if (!n.visible.hasArea()) {
                // Cut away by its scroll view where scrolling can never bring it: laid out of sight.
                if (n.frame.hasArea() && n.isContent() && inScrollContent(int(i)) && !reachableByScrolling(int(i)) && std::none_of(failed.begin(), failed.end(), [&](int f) { return isAncestor(f, int(i)); })) {
                    failed.push_back(int(i));
                    add(found, 8, n, "lies out of its scroll view where scrolling cannot bring it");
                }
                continue;
            }
            // A control partly in the picture, laid out past its edge, where no scrolling brings the rest in.
            if (n.kind == "control" && std::none_of(failed.begin(), failed.end(), [&](int f) { return isAncestor(f, int(i)); })) {
                if (const std::string edges = edgesCutting(int(i)); !edges.empty()) {
                    failed.push_back(int(i));
                    add(found, 15, n, "is cut by the window's " + edges + " " + boxText(rootBounds()) + ": it shows as " +
                                          boxText(intersection(n.visible, rootBounds())) + " of " + boxText(n.frame));
                    continue;
                }
            }
            // Content that a view that clips cuts off still lies where it was laid out (only scrolling takes
            // it out of sight): a row's label laid past the window's edge is cut there, not placed inside.
            const Box laid = n.isContent() ? intersection(n.frame, n.scrollClip) : n.visible;
            if (inside(laid, rootBounds())) continue;
            // Wholly out of the picture inside a scroll view's content (a paging view's next page): scrolling brings it in,
            // when it lies where the scroll view can scroll to.
            if (!intersection(n.visible, rootBounds()).hasArea() && reachableByScrolling(int(i))) continue;
            if (std::any_of(failed.begin(), failed.end(), [&](int f) { return isAncestor(f, int(i)); })) continue;
            failed.push_back(int(i));
            if (!intersection(n.visible, rootBounds()).hasArea() && inScrollContent(int(i))) {
                add(found, 8, n, "lies out of the window " + boxText(rootBounds()) + " where its scroll view cannot scroll to");
                continue;
            }
            // Inside the window only because a view that clips cuts it there: laid out past its edge.
            if (inside(n.visible, rootBounds())) {
                // A label's cut text says it already; a scroll view that scrolls that way brings the rest in.
                if (n.isLabelWithText() && n.cutBy >= 0) continue;
                const Box window = rootBounds();
                if (scrollsAlong(int(i), n.frame.x0 < window.x0 - kSlack || n.frame.x1 > window.x1 + kSlack)) continue;
                add(found, 8, n, "is laid out past the window's edge " + boxText(rootBounds()) + " at " + boxText(n.frame) +
                                     ", where a view that clips cuts it");
                continue;
            }
            add(found, 4, n, "lies outside the window " + boxText(rootBounds()) + (laid.x0 == n.frame.x0 && laid.x1 == n.frame.x1 &&
                                                                                           laid.y0 == n.frame.y0 && laid.y1 == n.frame.y1
                                                                                       ? ""
                                                                                       : ", where it shows as " + boxText(laid)));
        }
    }

    // Rule 15: the window's edges a control that shows in part is laid out past ("left edge", "right and
    // bottom edges"), leaving out those a scroll view around it can still scroll in from.
    std::string edgesCutting(int node) const
    {
        const Node& n = nodes_[size_t(node)];
        const Box window = rootBounds();
        if (!n.frame.hasArea() || !intersection(n.visible, window).hasArea()) return {};
        // Each edge, and whether scrolling from it shows more: an offset that can still grow or shrink that way.
        struct Edge {
            const char* name;
            bool past;
            bool (*scrollsIn)(const Node&);
        };
        const Edge edges[] = {
            {"left", n.frame.x0 < window.x0 - kSlack, [](const Node& s) { return s.offset->first > s.from.value_or(*s.offset).first + kSlack; }},
            {"top", n.frame.y0 < window.y0 - kSlack, [](const Node& s) { return s.offset->second > s.from.value_or(*s.offset).second + kSlack; }},
            {"right", n.frame.x1 > window.x1 + kSlack, [](const Node& s) { return s.offset->first < s.to.value_or(*s.offset).first - kSlack; }},
            {"bottom", n.frame.y1 > window.y1 + kSlack, [](const Node& s) { return s.offset->second < s.to.value_or(*s.offset).second - kSlack; }},
        };
        std::vector<std::string> cut;
        for (const Edge& edge : edges) {
            if (!edge.past) continue;
            bool scrolled = false;
            for (int at = n.parent; at >= 0 && !scrolled; at = nodes_[size_t(at)].parent)
                scrolled = nodes_[size_t(at)].isScroll() && edge.scrollsIn(nodes_[size_t(at)]);
            if (!scrolled) cut.push_back(edge.name);
        }
        if (cut.empty()) return {};
        std::string named = cut.front();
        for (size_t k = 1; k < cut.size(); ++k) named += (k + 1 == cut.size() ? " and " : ", ") + cut[k];
        return named + (cut.size() == 1 ? " edge" : " edges");
    }

    // Whether what of the view shows in the picture lies over a bar's room (rule 1 says what lies there).
    bool overBar(const Node& n) const
    {
        // What a bar shows in it (a palette's labels) is the bar's own and must show on it.
        if (n.barLine >= 0) return false;
        const Box seen = intersection(n.visible, rootBounds());
        for (const Node& bar : nodes_)
            if (!bar.bar.empty() && !bar.hiddenInTree && overlaps(seen, bar.frame)) return true;
        return false;
    }

    // Whether a label's text, narrower than its frame, may lie wholly in the stretch of the frame that does
    // not show (a tile scrolled half out of its strip): the tree does not say where its alignment sets the
    // text, so any of leading, centred or trailing that leaves no glyph in sight excuses the missing ink.
    static bool textMayLieOutside(const Node& n, const Box& seen)
    {
        if (!n.isLabelWithText() || !n.textSize) return false;
        const double width = std::min(n.textSize->first, n.frame.width());
        const double starts[] = {n.frame.x0, (n.frame.x0 + n.frame.x1 - width) / 2, n.frame.x1 - width};
        for (double start : starts)
            if (start + width <= seen.x0 + kSlack || start >= seen.x1 - kSlack) return true;
        return false;
    }

    // Rule 5.
    void ink(std::vector<UXLayoutFinding>& found)
    {
        for (const Node& n : nodes_) {
            if (!n.ink || n.empty || !shows(n) || !n.frame.hasArea() || overBar(n)) continue;
            if (n.kind != "image" && !n.isLabelWithText()) continue;
            if (textMayLieOutside(n, intersection(n.visible, rootBounds()))) continue;
            // A label's glyphs lie below the room above its capitals: a row cut there (scrolled to a clipping
            // edge) shows no glyph, which is no fault.
            Box glyphs = n.frame;
            if (n.kind != "image" && n.font) glyphs.y0 = std::min(glyphs.y1, glyphs.y0 + kRoomAboveCapitals * *n.font);
            const Box seen = intersection(intersection(glyphs, n.visible), rootBounds());
            const double pixels = std::floor(seen.width()) * std::floor(seen.height());
            if (pixels < 1) continue;
            const int needed = int(std::min<double>(UXLayoutCheckInkPixels, std::max(1.0, pixels)));
            if (*n.ink >= needed) continue;
            add(found, 5, n, std::string(n.kind == "image" ? "its image" : "its text") + " leaves " + std::to_string(*n.ink) +
                                 " pixels of ink (a contrast of " + number(UXLayoutCheckInkContrast) + " with what lies behind it), " +
                                 std::to_string(needed) + " needed");
        }
    }

    // Rule 6.
    void emptyContent(std::vector<UXLayoutFinding>& found)
    {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            if (!shows(n) || !n.frame.hasArea()) continue;
            // An image view without an image that paints an opaque background of its own (a card) shows that fill.
            if (n.kind == "image" && n.empty && !n.covers) {
                add(found, 6, n, "an image view with no image draws nothing");
            } else if (n.nothingOwn && !overContent(int(i))) {
                add(found, 6, n, "a button with neither title nor image draws nothing");
            } else if ((n.kind == "cell" || n.kind == "header") && showsOnlyEmptyText(int(i))) {
                add(found, 6, n, std::string(n.kind == "cell" ? "a cell" : "a header") + " whose only text is empty");
            }
        }
    }

    // Whether content painted before the view (not inside it, nor around it) shows under most of it, or a
    // view painted before it that covers what it spans and lies mostly where it does (a tap area laid over a
    // drawn picture of its own size; a page's background under a small button is no such thing).
    bool overContent(int node) const
    {
        const Node& n = nodes_[size_t(node)];
        const Box seen = intersection(n.visible, rootBounds());
        const double area = seen.width() * seen.height();
        for (int j = 0; j < node; ++j) {
            const Node& under = nodes_[size_t(j)];
            if (isAncestor(j, node) || !shows(under)) continue;
            const Box common = intersection(seen, under.visible);
            if (!common.hasArea()) continue;
            const double shared = common.width() * common.height(), underArea = under.visible.width() * under.visible.height();
            if (under.isContent() && shared >= 0.5 * std::min(area, underArea)) return true;
            if (under.covers && shared >= 0.5 * std::max(area, underArea)) return true;
        }
        return false;
    }

    // A cell or header whose labels are all empty and in which nothing else shows.
    bool showsOnlyEmptyText(int node) const
    {
        bool emptyLabel = false;
        for (size_t j = size_t(node) + 1; j < nodes_.size() && nodes_[j].depth > nodes_[size_t(node)].depth; ++j) {
            const Node& inner = nodes_[j];
            if (!shows(inner)) continue;
            if (inner.isLabelWithText() || (inner.isContent() && !inner.text)) return false;
            if (inner.isScroll() || (inner.ink && *inner.ink > 0)) return false;
            if (inner.text) emptyLabel = true;
        }
        return emptyLabel;
    }

    // Rule 7.
    void coveredPage(std::vector<UXLayoutFinding>& found)
    {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& page = nodes_[i];
            if (!page.current) continue;
            if (page.hiddenInTree) {
                add(found, 7, page, "the page the window shows now is hidden");
                continue;
            }
            const Box seen = intersection(page.visible, rootBounds());
            if (!seen.hasArea()) continue;
            for (size_t j = i + 1; j < nodes_.size(); ++j) {
                const Node& cover = nodes_[j];
                if (!cover.covers || cover.hiddenInTree || cover.shownAlpha < 0.99 || isAncestor(int(i), int(j))) continue;
                const Box common = intersection(seen, paintedWhole(cover));
                if (common.width() * common.height() < 0.75 * seen.width() * seen.height()) continue;
                add(found, 7, page, "the page the window shows now lies under " + cover.name() + " (line " + std::to_string(cover.line) + ")");
                break;
            }
        }
    }

    // Rule 10.
    void placeholders(std::vector<UXLayoutFinding>& found)
    {
        for (const Node& n : nodes_)
            if (n.kind == "image" && n.placeholder && !n.undrawn && shows(n) && n.frame.hasArea())
                add(found, 10, n, "draws the crossed placeholder of an image that was not found (the log names it)");
    }

    // Rule 11.
    void blankPage(std::vector<UXLayoutFinding>& found)
    {
        const Box window = rootBounds();
        for (const Node& page : nodes_) {
            if (!page.current || !page.drawn || page.hiddenInTree) continue;
            const Box seen = intersection(page.visible, window);
            if (seen.width() * seen.height() < 0.75 * window.width() * window.height()) continue;
            if (*page.drawn >= UXLayoutCheckInkPixels) continue;
            add(found, 11, page, "the page the window shows now fills the screen and draws nothing (" + std::to_string(*page.drawn) +
                                     " pixels of its own)");
        }
    }

    // Rule 12.
    void noRoomForContent(std::vector<UXLayoutFinding>& found)
    {
        for (const Node& n : nodes_) {
            const bool content = n.isLabelWithText() || (n.kind == "image" && !n.empty) || n.kind == "drawing";
            if (!content || !shows(n) || n.frame.width() > kSlack) continue;
            const std::string what = n.isLabelWithText() ? "a text" : n.kind == "image" ? "an image" : "content of its own";
            add(found, 12, n, "shows " + what + " but is laid out " + (n.frame.height() > kSlack ? "0 wide" : "0 x 0"));
        }
    }

    // Rule 13.
    void untitledHeaders(std::vector<UXLayoutFinding>& found)
    {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            if (!n.title || n.title->find_first_not_of(" \t\n") == std::string::npos || !shows(n) || !n.frame.hasArea()) continue;
            bool text = false;
            for (size_t j = i + 1; j < nodes_.size() && nodes_[j].depth > n.depth && !text; ++j) {
                const Node& inner = nodes_[j];
                // A label with text that leaves ink, or a text view (whose text the tree does not give).
                text = (inner.isLabelWithText() || inner.kind == "text") && shows(inner) && inner.frame.hasArea() &&
                       (!inner.ink || *inner.ink > 0);
            }
            if (!text) add(found, 13, n, "stands for the title \"" + *n.title + "\" and shows no text of it");
        }
    }

    // Rule 14.
    void keysShown(std::vector<UXLayoutFinding>& found)
    {
        if (keys_.empty()) return;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            if (!shows(n)) continue;
            if (n.title && keys_.count(trimmed(*n.title)))
                add(found, 14, n, "stands for the title \"" + trimmed(*n.title) + "\", a key of a string table, not its text");
            // What it draws itself, each text once (a header draws the title it stands for, in capitals or not).
            std::set<std::string> named;
            for (const auto& drawn : n.draws) {
                const std::string text = trimmed(drawn);
                if (!keys_.count(text) || (n.title && sameLetters(trimmed(*n.title), text)) || !named.insert(text).second) continue;
                found.push_back({14, n.line, n.name() + " drawing \"" + text + "\"", "draws \"" + text + "\", a key of a string table, not its text"});
            }
            if (!n.isLabelWithText() || !keys_.count(trimmed(*n.text)) || inTitledWith(int(i), trimmed(*n.text))) continue;
            add(found, 14, n, "shows \"" + trimmed(*n.text) + "\", a key of a string table, not its text");
        }
    }

    // Whether a header or footer around the view stands for that title (named there already).
    bool inTitledWith(int node, const std::string& text) const
    {
        for (int at = nodes_[size_t(node)].parent; at >= 0; at = nodes_[size_t(at)].parent)
            if (nodes_[size_t(at)].title && trimmed(*nodes_[size_t(at)].title) == text) return true;
        return false;
    }

    static bool sameLetters(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }

    static std::string trimmed(const std::string& text)
    {
        const size_t begin = text.find_first_not_of(" \t\n");
        if (begin == std::string::npos) return {};
        return text.substr(begin, text.find_last_not_of(" \t\n") - begin + 1);
    }

    // Rule 16.
    void untitledFields(std::vector<UXLayoutFinding>& found)
    {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            if (!n.field || n.hint || !shows(n) || !n.frame.hasArea()) continue;
            int cell = n.parent;
            while (cell >= 0 && nodes_[size_t(cell)].kind != "cell") cell = nodes_[size_t(cell)].parent;
            if (titledWithin(int(i), cell >= 0 ? cell : n.parent, cell >= 0) || (cell >= 0 && headerAbove(nodes_[size_t(cell)])) ||
                (cell < 0 && typedByAKeypad(int(i))) || (cell >= 0 && titledByItsPage(int(i))))
                continue;
            add(found, 16, n, std::string("an editable field with no title: no label ") + (cell >= 0 ? "in its row" : "beside or above it") +
                                  (cell >= 0 ? ", no section title over its row," : "") + " and no placeholder shown");
        }
    }

    // Whether a label with text in `container` (beside the field or over it, where the container is no row) titles the field.
    bool titledWithin(int field, int container, bool row) const
    {
        if (container < 0) return false;
        const Node& f = nodes_[size_t(field)];
        for (size_t j = size_t(container) + 1; j < nodes_.size() && nodes_[j].depth > nodes_[size_t(container)].depth; ++j) {
            const Node& label = nodes_[j];
            if (int(j) == field || !label.isLabelWithText() || !shows(label) || !label.frame.hasArea()) continue;
            if (row) return true;
            const bool beside = label.frame.y0 < f.frame.y1 - kSlack && label.frame.y1 > f.frame.y0 + kSlack;
            const bool over = label.frame.y1 <= f.frame.y0 + kSlack && f.frame.y0 - label.frame.y1 <= f.frame.height();
            if (beside || over) return true;
        }
        return false;
    }

    // Whether the field's row is the only row and the only field its page shows, under the title of the
    // navigation bar: a page such as "Name" that edits one value.
    bool titledByItsPage(int field) const
    {
        bool titled = false;
        int rows = 0;
        for (size_t j = 0; j < nodes_.size(); ++j) {
            const Node& other = nodes_[j];
            if (!shows(other) || !other.frame.hasArea()) continue;
            if (int(j) != field && other.field) return false;
            if (other.kind == "cell") ++rows;
            if (other.drawnRole == "title" && other.isLabelWithText()) titled = true;
        }
        return titled && rows == 1;
    }

    // Whether a keypad shows with the field, whose keys type it (a dialled number): a button of each of the ten
    // digits on the field's page.
    bool typedByAKeypad(int field) const
    {
        int page = field;
        while (page > 0 && !nodes_[size_t(page)].current) page = nodes_[size_t(page)].parent;
        std::set<char> digits;
        for (size_t j = size_t(page) + 1; j < nodes_.size() && nodes_[j].depth > nodes_[size_t(page)].depth; ++j) {
            const Node& key = nodes_[j];
            if (key.isLabelWithText() && key.text->size() == 1 && std::isdigit(static_cast<unsigned char>(key.text->front())) && shows(key) &&
                key.parent >= 0 && nodes_[size_t(key.parent)].kind == "control")
                digits.insert(key.text->front());
        }
        return digits.size() == 10;
    }

    // A section's title (drawn, or a header view that shows a text) that ends right over the row.
    bool headerAbove(const Node& row) const
    {
        constexpr double kTitleToRow = 8;  // a grouped table's title stands this far over its first row
        for (size_t j = 0; j < nodes_.size(); ++j) {
            const Node& h = nodes_[j];
            const bool title = (h.drawnRole == "header" && h.isLabelWithText()) || (h.kind == "header" && showsText(int(j)));
            if (!title || !shows(h)) continue;
            const double gap = row.frame.y0 - h.frame.y1;
            if (gap >= -kSlack && gap <= kTitleToRow + kSlack && h.frame.x0 < row.frame.x1 && h.frame.x1 > row.frame.x0) return true;
        }
        return false;
    }

    bool showsText(int node) const
    {
        for (size_t j = size_t(node) + 1; j < nodes_.size() && nodes_[j].depth > nodes_[size_t(node)].depth; ++j)
            if (nodes_[j].isLabelWithText() && shows(nodes_[j])) return true;
        return false;
    }

    // Rule 17.
    void titledAsItsBackButton(std::vector<UXLayoutFinding>& found)
    {
        for (size_t b = 0; b < nodes_.size(); ++b) {
            if (nodes_[b].bar != "navigation" || nodes_[b].hiddenInTree) continue;
            const Node *title = nullptr, *back = nullptr;
            for (size_t j = b + 1; j < nodes_.size() && nodes_[j].depth > nodes_[b].depth; ++j) {
                if (nodes_[j].parent != int(b) || !nodes_[j].isLabelWithText()) continue;
                if (nodes_[j].drawnRole == "title") title = &nodes_[j];
                if (nodes_[j].drawnRole == "back") back = &nodes_[j];
            }
            if (title && back && sameLetters(trimmed(*title->text), trimmed(*back->text)))
                add(found, 17, *title, "the page is titled the same as its back button " + back->name() + " (line " + std::to_string(back->line) + ")");
        }
    }

    std::vector<Node> nodes_;
    const std::set<std::string>& keys_;
};

const char* ruleName(int rule)
{
    switch (rule) {
    case 1: return "content under a bar";
    case 2: return "text fits its label";
    case 3: return "labels overlap";
    case 4: return "inside the window";
    case 5: return "ink";
    case 6: return "empty content";
    case 7: return "covered page";
    case 8: return "laid out of sight";
    case 9: return "under a bar at rest";
    case 10: return "placeholder image";
    case 11: return "blank page";
    case 12: return "content with no room";
    case 13: return "header without its title";
    case 14: return "a key shown as its text";
    case 15: return "control cut by the window's edge";
    case 16: return "editable field without a title";
    case 17: return "titled as its back button";
    default: return "?";
    }
}

}  // namespace

std::vector<UXLayoutFinding> UXCheckLayoutOfTree(const std::string& treeText, const std::set<std::string>& keys)
{
    std::vector<UXLayoutFinding> findings;
    std::vector<Node> tree;
    std::vector<int> stack;  // the open ancestors, by depth
    std::istringstream in(treeText);
    std::string text;
    int lineNumber = 0;
    auto flush = [&] {
        TreeCheck(std::move(tree), keys).run(findings);
        tree.clear();
        stack.clear();
    };
    while (std::getline(in, text)) {
        ++lineNumber;
        Node node;
        node.line = lineNumber;
        if (!parseLine(text, node)) continue;
        if (node.depth == 0 && !tree.empty()) flush();
        if (tree.empty() && node.depth != 0) continue;
        while (static_cast<int>(stack.size()) > node.depth) stack.pop_back();
        // A line deeper than one below its parent hangs from the deepest one open.
        node.parent = stack.empty() ? -1 : stack.back();
        node.depth = static_cast<int>(stack.size());
        stack.push_back(static_cast<int>(tree.size()));
        tree.push_back(std::move(node));
    }
    if (!tree.empty()) flush();
    return findings;
}

std::string UXLayoutFindingText(const UXLayoutFinding& finding)
{
    return "line " + std::to_string(finding.line) + ": " + finding.view + ": rule " + std::to_string(finding.rule) + " (" +
           ruleName(finding.rule) + "): " + finding.detail;
}

std::set<std::string> UXLayoutCheckKeysOfTables(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Compared in small letters: a view that capitalises what it draws shows "CANCEL" for "Cancel".
    auto folded = [](std::string text) {
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::set<std::string> texts;
    for (const auto& [key, text] : entries) texts.insert(folded(text));
    std::set<std::string> keys;
    for (const auto& [key, text] : entries) {
        if (key.find_first_not_of(" \t\n") == std::string::npos || texts.count(folded(key))) continue;
        // One word of small letters, a capital at most first: a word a name or a value may be.
        const bool plainWord = std::all_of(key.begin(), key.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) &&
                               std::none_of(key.begin() + 1, key.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
        if (!plainWord) keys.insert(key);
    }
    return keys;
}

GRRect UXLayoutCheckCoverPaintedWhole(GRRect frame, double radius)
{
    const double in = std::min(radius * (1 - std::sqrt(0.5)), std::min(frame.width(), frame.height()) / 2);
    return {frame.x() + in, frame.y() + in, frame.width() - 2 * in, frame.height() - 2 * in};
}
