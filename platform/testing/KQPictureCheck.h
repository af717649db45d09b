#pragma once

// What a session's picture shows, read against its report: each label the
// report lists as shown (with its text, not hidden, not faded out, inside the
// window) must have ink in its frame, pixels that stand out from the colour
// most of the frame has. Used by the integration tests of every app and host
// that writes pictures.

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/KQBitmapStore.h"
#include "platform/plist/KQJSON.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXLayoutCheck.h"
#include "platform/ui/UXGraphics.h"

struct KQShownLabel {
    std::string text;
    GRRect frame;
};

// The labels a report tree shows: a line per view, indented by depth, with
// its frame in window coordinates, alpha, hidden flag and a label's text. A
// view counts as shown when it and every view above it are neither hidden nor
// below 0.1 alpha, and no later view of the window's own (a presented
// screen), nor any later view that fills its frame opaquely ("covers=1"),
// covers it.
inline std::vector<KQShownLabel> KQShownLabelsOfReport(const std::string& tree, GRSize window)
{
    static const std::regex line(R"re(^( *)(\S+) frame=\(([-\d.e]+), ([-\d.e]+), ([-\d.e]+), ([-\d.e]+)\) alpha=([-\d.e]+) hidden=(\d)(?: text="((?:[^"\\]|\\.)*)")?)re");
    std::vector<std::pair<KQShownLabel, size_t>> labels;  // each with the window-level view it lies in
    std::vector<std::pair<GRRect, size_t>> screens;       // the window's own subviews that show, in order
    std::vector<std::pair<GRRect, size_t>> opaque;        // views that fill their frames, each with the labels seen before it
    std::vector<double> alphaAt;  // the alpha left at each depth
    std::istringstream in(tree);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        const size_t depth = m[1].length() / 2;
        alphaAt.resize(depth + 1);
        const double above = depth == 0 ? 1.0 : alphaAt[depth - 1];
        const double alpha = m[8] == "1" ? 0 : above * std::stod(m[7]);
        alphaAt[depth] = alpha;
        const std::string label = m[9];
        const GRRect frame{std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6])};
        const bool blank = label.find_first_not_of(" \\n") == std::string::npos;
        const bool inside = frame.minX() >= 0 && frame.minY() >= 0 && frame.maxX() <= window.width + 0.5 && frame.maxY() <= window.height + 0.5;
        if (depth == 1 && alpha >= 0.1) screens.emplace_back(frame, screens.size());
        if (alpha >= 0.1 && text.find(" covers=1") != std::string::npos) {
            static const std::regex rounded(R"re( radius=([\d.e]+))re");
            std::smatch r;
            const double radius = std::regex_search(text, r, rounded) ? std::stod(r[1]) : 0;
            opaque.emplace_back(UXLayoutCheckCoverPaintedWhole(frame, radius), labels.size());
        }
        if (m[9].matched && !blank && alpha >= 0.1 && inside && frame.width() >= 4 && frame.height() >= 4)
            labels.push_back({{label, frame}, screens.empty() ? 0 : screens.size() - 1});
    }
    const auto contains = [](const GRRect& f, const GRRect& r) {
        return f.minX() <= r.minX() && f.minY() <= r.minY() && f.maxX() >= r.maxX() && f.maxY() >= r.maxY();
    };
    std::vector<KQShownLabel> shown;
    for (size_t i = 0; i < labels.size(); ++i) {
        const auto& [label, screen] = labels[i];
        const bool covered =
            std::any_of(screens.begin(), screens.end(), [&](const auto& later) { return later.second > screen && contains(later.first, label.frame); }) ||
            std::any_of(opaque.begin(), opaque.end(), [&](const auto& later) { return later.second > i && contains(later.first, label.frame); });
        if (!covered) shown.push_back(label);
    }
    return shown;
}

// The pixels of `region` whose colour (seen over white, as a viewer shows a
// picture's transparent parts) is far from the colour most of the region has.
inline int KQInkPixels(const KQBitmap& picture, GRRect region)
{
    const int x0 = std::max(0, int(region.minX())), y0 = std::max(0, int(region.minY()));
    const int x1 = std::min(int(picture.width), int(region.maxX())), y1 = std::min(int(picture.height), int(region.maxY()));
    auto at = [&](int x, int y) {
        // Premultiplied blue, green, red, alpha.
        const uint8_t* p = picture.pixels.data() + (size_t(y) * picture.width + size_t(x)) * 4;
        const int clear = picture.opaque ? 0 : 255 - p[3];
        return std::array<int, 3>{p[0] + clear, p[1] + clear, p[2] + clear};
    };
    std::map<std::array<int, 3>, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++counts[at(x, y)];
    if (counts.empty()) return 0;
    const auto common = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto c = at(x, y);
            if (std::abs(c[0] - common[0]) + std::abs(c[1] - common[1]) + std::abs(c[2] - common[2]) > 60) ++ink;
        }
    return ink;
}

inline UXImageRef KQReadPicture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return UXImage::imageWithDataScale(data, 1);
}

// What is wrong with the picture at `path` read against `tree`: each shown
// label it leaves blank, with its text and frame; that it is no PNG image; or,
// when the tree shows no label to read, that the whole picture is blank.
inline std::vector<std::string> KQPictureFaults(const std::string& path, const std::string& tree)
{
    auto image = KQReadPicture(path);
    if (!image || !image->bitmap()) return {"is no picture"};
    const KQBitmap& picture = *image->bitmap();
    const auto labels = KQShownLabelsOfReport(tree, {double(picture.width), double(picture.height)});
    if (labels.empty()) {
        if (KQInkPixels(picture, {0, 0, double(picture.width), double(picture.height)}) > 20) return {};
        return {"is blank, and its report shows no label to read"};
    }
    std::vector<std::string> blank;
    for (const auto& label : labels)
        if (KQInkPixels(picture, label.frame) < 3) {
            std::ostringstream out;
            out << "leaves blank the label \"" << label.text << "\" at (" << label.frame.x() << ", " << label.frame.y() << ", "
                << label.frame.width() << ", " << label.frame.height() << ")";
            blank.push_back(out.str());
        }
    return blank;
}

// A report file's last tree (the text after its last "# report N" line, or all of it).
inline std::string KQLastReportTree(const std::string& report)
{
    const size_t at = report.rfind("# report ");
    if (at == std::string::npos) return report;
    const size_t start = report.find('\n', at);
    return start == std::string::npos ? std::string() : report.substr(start + 1);
}

// Fails the running test once for each fault of the picture at `path` read against `tree`.
inline void KQExpectPictureShowsItsLabels(const std::string& path, const std::string& tree)
{
    for (const auto& blank : KQPictureFaults(path, tree)) ADD_FAILURE() << path << ' ' << blank;
}

// A session's script with a report step played just before each picture
// step, and each picture's path with the number of that report (from 1), so
// a test can read every picture against the tree it shows. The script as it
// is, with no pictures, when it is not a list of steps (or an object holding
// one under "steps").
struct KQSessionPictures {
    std::string script;
    std::vector<std::pair<std::string, int>> pictures;
};

inline KQSessionPictures KQReportBeforeEachPicture(const std::string& script)
{
    const KQValue parsed = KQJSON::valueWithData(KQData(script.begin(), script.end()));
    const bool wrapped = parsed.isDictionary() && parsed.dictionaryValue().get("steps").isArray();
    if (!parsed.isArray() && !wrapped) return {script, {}};
    KQSessionPictures out;
    KQArray steps;
    int reports = 0;
    for (const auto& step : wrapped ? parsed.dictionaryValue().get("steps").arrayValue() : parsed.arrayValue()) {
        const std::string name = step.isDictionary() ? step.dictionaryValue().get("step").stringValue() : std::string();
        if (name == "picture") {
            steps.add(KQValue(KQDictionary{{"step", "report"}}));
            out.pictures.emplace_back(step.dictionaryValue().get("path").stringValue(), ++reports);
        } else if (name == "report") {
            ++reports;
        }
        steps.add(step);
    }
    KQValue rebuilt(steps);
    if (wrapped) {
        KQDictionary object = parsed.dictionaryValue();
        object.set("steps", KQValue(steps));
        rebuilt = KQValue(object);
    }
    const auto data = KQJSON::dataWithValue(rebuilt);
    out.script = data ? std::string(data->begin(), data->end()) : script;
    return out;
}

// The number of the report played just before the picture at `path` (as the script names it); 0 for none.
inline int KQReportOfPicture(const KQSessionPictures& session, const std::string& path)
{
    for (const auto& [picture, n] : session.pictures)
        if (picture == path) return n;
    return 0;
}

// The report file's tree number `n` (from 1), cut at the next one.
inline std::string KQReportTree(const std::string& report, int n)
{
    const std::string mark = "# report " + std::to_string(n) + "\n";
    const size_t at = report.find(mark);
    if (at == std::string::npos) return {};
    const size_t end = report.find("# report ", at + mark.size());
    return report.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
}

// Each picture of a session played through KQReportBeforeEachPicture, read
// against its report; `folder` is where relative picture paths were written.
inline void KQExpectSessionPicturesShowTheirLabels(const KQSessionPictures& session, const std::string& report, const std::string& folder)
{
    EXPECT_FALSE(session.pictures.empty()) << "the session takes no picture";
    for (const auto& [path, n] : session.pictures)
        KQExpectPictureShowsItsLabels(path.front() == '/' ? path : folder + "/" + path, KQReportTree(report, n));
}

// A host's JSON report lists its labels as {"text", "shown", "frame": [x, y, width, height]} in the
// view it pictures: fails the running test once for each shown one the picture leaves blank.
inline void KQExpectHostPictureShowsItsLabels(const std::string& path, const KQDictionary& report)
{
    auto image = KQReadPicture(path);
    if (!image || !image->bitmap()) {
        ADD_FAILURE() << "no picture " << path;
        return;
    }
    size_t checked = 0;
    for (const auto& value : report.get("labels").arrayValue()) {
        const KQDictionary label = value.dictionaryValue();
        const KQArray f = label.get("frame").arrayValue();
        const std::string text = label.get("text").stringValue();
        if (!label.get("shown").boolValue() || f.size() != 4 || text.find_first_not_of(" ") == std::string::npos) continue;
        const GRRect frame{f[0].doubleValue(), f[1].doubleValue(), f[2].doubleValue(), f[3].doubleValue()};
        if (frame.width() < 4 || frame.height() < 4 || frame.maxX() > image->bitmap()->width + 0.5 || frame.maxY() > image->bitmap()->height + 0.5)
            continue;
        ++checked;
        if (KQInkPixels(*image->bitmap(), frame) < 3) ADD_FAILURE() << path << " leaves blank the label \"" << text << '"';
    }
    // Without a label laid out to read, a picture with an area still shows something.
    if (checked == 0 && image->bitmap()->width >= 4 && image->bitmap()->height >= 4) {
        const auto data = KQJSON::dataWithValue(report.get("labels"));
        EXPECT_GT(KQInkPixels(*image->bitmap(), {0, 0, double(image->bitmap()->width), double(image->bitmap()->height)}), 20)
            << path << " (" << image->bitmap()->width << " x " << image->bitmap()->height << ") is blank; its labels: "
            << (data ? std::string(data->begin(), data->end()) : std::string());
    }
}
