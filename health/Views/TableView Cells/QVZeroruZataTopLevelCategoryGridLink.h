#pragma once

// What the category grid's row uses of its tiles and grid, without the
// collection view's index paths (the row's file has the table's).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXLabel.h"

class QVZeroruZataTopLevelCategoryGrid;
class UXView;

std::shared_ptr<QVZeroruZataTopLevelCategoryGrid> QVMakeTopLevelCategoryGrid(std::vector<XJDisplayCategoryRef> categories, GRSize itemSize,
                                                                             GRRect frame, std::function<double()> fontSize,
                                                                             std::function<void(size_t)> tapped);
std::shared_ptr<UXView> QVTopLevelCategoryGridView(const QVZeroruZataTopLevelCategoryGrid& grid);
void QVTopLevelCategoryGridSetItemSize(QVZeroruZataTopLevelCategoryGrid& grid, GRSize size);
void QVTopLevelCategoryGridReload(QVZeroruZataTopLevelCategoryGrid& grid);
// The tile's name label and its default size.
std::shared_ptr<UXLabel> QVTopLevelCategoryNameLabel(const std::optional<std::string>& text);
double QVTopLevelCategoryNameDefaultFontSize();
