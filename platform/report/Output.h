#pragma once

#include "Layout.h"

#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace report {

// Paints every page of the document on a paged device on which the painter is active; each
// page maps report pixels onto the whole sheet.
void paintDocument(QPainter& painter, QPagedPaintDevice& device, const Document& document);

// Writes the document as a PDF file, one A4 page per page. A document without pages writes
// nothing. Returns the number of pages written; throws ReportError when the file cannot be
// written completely, leaving a former file of that name as it was.
int writePdf(const Document& document, const QString& path);

// Prints the document on the printer, which keeps its other settings (copies, output file).
// Throws ReportError when the printer cannot be opened.
void print(const Document& document, QPrinter& printer);

// Lets the user choose the printer and its settings in the print dialog, then prints.
// Returns false when the user cancels.
bool printWithDialog(const Document& document, QWidget* parent = nullptr);

} // namespace report
