#pragma once

#include "Layout.h"

class QPainter;

namespace report {

// Paints one page of a document. The painter's coordinates must be report pixels from the
// page's top-left corner; fonts are sized for the painter's device.
void paintPage(QPainter& painter, const Document& document, std::size_t pageIndex);

} // namespace report
