#pragma once

// PDF drawing: a document written into a byte buffer, page by page, as
// vector commands. While a page is open its drawing context is the current
// one (UXGraphicsGetCurrentContext), untranslated at the page's top-left
// corner with y growing downwards; what is drawn into it is painted onto
// cairo's PDF surface by the drawing records' cairo painter when the page
// ends. Text occupies the frame the fixed font metrics gave it (each line
// scaled to its measured width), so every word can be extracted. One document
// at a time, main thread.

#include <memory>

#include "platform/core/KQValue.h"
#include "platform/ui/GRGeometry.h"

// Document information honoured: "Title", "Author", "Subject", "Keywords", "Creator" (strings).
// False when a document is already open or the bounds are empty.
bool UXGraphicsBeginPDFContextToData(std::shared_ptr<KQData> data, GRRect bounds, const KQDictionary& documentInfo);
// Ends the open page, if any, and opens the next one with the document's bounds.
void UXGraphicsBeginPDFPage();
// Ends the open page and the document; the buffer then holds the whole file.
void UXGraphicsEndPDFContext();
bool UXGraphicsIsPDFContextOpen();
