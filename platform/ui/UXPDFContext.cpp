/*
 * Keeps one cairo PDF document in a function-local static and streams its bytes into the caller's
 * buffer. Beginning a page pushes a recording graphics context; ending it pops that context and
 * replays its operations onto the PDF surface. The calls run in order: begin the document, begin
 * each page, end the document. Without an open document, the page and end calls do nothing.
 */
#include "platform/ui/UXPDFContext.h"

#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>

#include "platform/core/KQShared.h"
#include "platform/ui/UXCairoPainter.h"

namespace {

struct Document {
    // Shared ownership keeps the buffer alive while cairo holds a raw pointer to it as the
    // stream's closure.
    std::shared_ptr<KQData> data;
    GRRect bounds;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    bool pageOpen = false;
};

std::unique_ptr<Document>& current() {
    static std::unique_ptr<Document> document;
    // The hook is registered once, on the first call, and drops a document left open between
    // tests.
    static const bool registered = [] {
        kq::detail::addTestResetHook([] {
            if (auto& open = current()) {
                if (open->cr) cairo_destroy(open->cr);
                if (open->surface) cairo_surface_destroy(open->surface);
                open.reset();
            }
        });
        return true;
    }();
    (void)registered;
    return document;
}

cairo_status_t appendToBuffer(void* closure, const unsigned char* bytes, unsigned int length) {
    auto* data = static_cast<KQData*>(closure);
    // Cairo delivers the file in pieces, so each is appended after whatever the buffer already
    // holds.
    data->insert(data->end(), bytes, bytes + length);
    return CAIRO_STATUS_SUCCESS;
}

void endPage(Document& document) {
    if (!document.pageOpen) return;
    document.pageOpen = false;
    auto context = kq::detail::popGraphicsContext();
    if (context) {
        cairo_save(document.cr);
        // With bounds starting at (10, 20), something recorded at (10, 20) lands on the page's
        // corner; a zero origin moves nothing.
        cairo_translate(document.cr, -document.bounds.x(), -document.bounds.y());
        kq::detail::paintOperations(document.cr, context->operations(), 1, kq::detail::CairoTextPlacement::FixedMetrics);
        cairo_restore(document.cr);
    }
    cairo_show_page(document.cr);
}

}  // namespace

bool UXGraphicsBeginPDFContextToData(std::shared_ptr<KQData> data, GRRect bounds, const KQDictionary& documentInfo) {
    auto& document = current();
    if (document || !data || bounds.isEmpty()) return false;
    auto made = std::make_unique<Document>();
    made->data = std::move(data);
    made->bounds = bounds;
    made->surface =
        cairo_pdf_surface_create_for_stream(appendToBuffer, made->data.get(), bounds.width(), bounds.height());
    // Cairo reports failure through an error surface, not null, and it still has to be destroyed.
    if (cairo_surface_status(made->surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(made->surface);
        return false;
    }
    const std::pair<const char*, cairo_pdf_metadata_t> keys[] = {
        {"Title", CAIRO_PDF_METADATA_TITLE},       {"Author", CAIRO_PDF_METADATA_AUTHOR},
        {"Subject", CAIRO_PDF_METADATA_SUBJECT},   {"Keywords", CAIRO_PDF_METADATA_KEYWORDS},
        {"Creator", CAIRO_PDF_METADATA_CREATOR},
    };
    for (const auto& [key, metadata] : keys) {
        const KQValue value = documentInfo.get(KQValue(key));
        if (value.isString()) cairo_pdf_surface_set_metadata(made->surface, metadata, value.stringValue().c_str());
    }
    made->cr = cairo_create(made->surface);
    document = std::move(made);
    return true;
}

void UXGraphicsBeginPDFPage() {
    auto& document = current();
    if (!document) return;
    // The previous page's context must be popped before the next is pushed, or the two would nest.
    endPage(*document);
    kq::detail::pushGraphicsContext(std::make_unique<UXGraphicsContext>(document->bounds.size, false, 1));
    document->pageOpen = true;
}

void UXGraphicsEndPDFContext() {
    auto& document = current();
    if (!document) return;
    endPage(*document);
    cairo_destroy(document->cr);
    // Finishing writes the remaining bytes through appendToBuffer, so it comes before the reset
    // that releases the buffer.
    cairo_surface_finish(document->surface);
    cairo_surface_destroy(document->surface);
    document.reset();
    // Text set through fontconfig leaves caches behind; a document is written once, at its end.
    cairo_debug_reset_static_data();
    FcFini();
}

bool UXGraphicsIsPDFContextOpen() { return current() != nullptr; }
