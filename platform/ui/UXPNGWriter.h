#pragma once

// A picture of a window as a PNG file: the window's views, back to front,
// each with its background colour (rounded by its corner radius) and the
// drawing record of its contents (a record that blends in a group of its
// own), then a table's visible rows over the table, painted with cairo at
// one pixel a point.
// Text is set in cairo's sans face at the record's font size. Used by
// sessions; the model itself never makes pixels.

#include <string>

class UXWindow;

// Runs a display pass first. False, with the reason in `error`, when the file could not be written.
bool UXWriteWindowPNG(UXWindow& window, const std::string& path, std::string& error);
