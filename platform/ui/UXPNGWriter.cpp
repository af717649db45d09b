#include "platform/ui/UXPNGWriter.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <numbers>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/UXCairoPainter.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTableViewVisibleRows.h"
#include "platform/ui/UXView.h"

namespace {

// A view's own layer: its background (rounded by its corner radius) and its
// record, at `frame` in window points.
void paintLayer(cairo_t* cr, const UXView& view, GRRect frame, double alpha)
{
    cairo_save(cr);
    cairo_translate(cr, frame.x(), frame.y());
    if (auto background = view.backgroundColor()) {
        kq::detail::cairoRoundedRect(cr, {0, 0, frame.width(), frame.height()}, view.cornerRadius());
        kq::detail::setCairoColor(cr, background, alpha);
        cairo_fill(cr);
    }
    if (auto contents = view.contents()) {
        // A record that blends combines only with the view's own drawing, as a layer's does.
        const bool blends = kq::detail::recordBlends(contents->operations());
        if (blends) cairo_push_group(cr);
        kq::detail::paintRecord(cr, *contents, alpha);
        if (blends) {
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
        }
    }
    cairo_restore(cr);
}

void paintTableRows(cairo_t* cr, UXTableView& table, const UXWindow& window, double alpha);

// A view outside the window's tree (a table's cell), at `origin` plus its frame.
void paintDetached(cairo_t* cr, UXView& view, GRPoint origin, const UXWindow& window, double alpha)
{
    if (view.isHidden()) return;
    alpha *= view.alpha();
    if (alpha < 0.01) return;
    const GRRect frame{origin.x + view.frame().x(), origin.y + view.frame().y(), view.frame().width(), view.frame().height()};
    paintLayer(cr, view, frame, alpha);
    const GRPoint inner{frame.x() - view.bounds().x(), frame.y() - view.bounds().y()};
    for (const auto& sub : view.subviews()) paintDetached(cr, *sub, inner, window, alpha);
}

void paintView(cairo_t* cr, UXView& view, const UXWindow& window, double alpha)
{
    if (view.isHidden()) return;
    alpha *= view.alpha();
    if (alpha < 0.01) return;
    GRRect frame = &view == &window ? GRRect{{0, 0}, view.bounds().size}
                                    : view.convertRectToView(view.bounds(), &window);
    paintLayer(cr, view, frame, alpha);
    for (const auto& sub : view.subviews()) paintView(cr, *sub, window, alpha);
    if (auto* table = kq::as<UXTableView>(&view)) paintTableRows(cr, *table, window, alpha);
}

// The table's visible rows over it, as the session report lists them.
void paintTableRows(cairo_t* cr, UXTableView& table, const UXWindow& window, double alpha)
{
    kq::detail::forEachVisibleTableRow(table, window, [&](UXTableViewCell& cell, GRPoint origin) {
        UXTestDriver::display(cell);
        paintDetached(cr, cell, origin, window, alpha);
    });
}

}  // namespace

bool UXWriteWindowPNG(UXWindow& window, const std::string& path, std::string& error)
{
    UXTestDriver::display(window);
    GRSize size = window.bounds().size;
    int width = std::max(1, static_cast<int>(size.width)), height = std::max(1, static_cast<int>(size.height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    paintView(cr, window, window, 1);
    cairo_destroy(cr);
    std::string temporary = path + ".partial";
    cairo_status_t status = cairo_surface_write_to_png(surface, temporary.c_str());
    cairo_surface_destroy(surface);
    // Text set through fontconfig leaves caches behind; they are dropped after each picture.
    cairo_debug_reset_static_data();
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write the picture " + path;
        return false;
    }
    return true;
}
