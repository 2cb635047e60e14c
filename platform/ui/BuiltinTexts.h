#pragma once

#include <QString>

namespace ui {

// The window layer's own texts (buttons of message boxes, the date picker, the grid menus).
// Each has a key under which a translation file names it; the localizer replaces them.
enum class BuiltinText {
    MessageOk,
    MessageCancel,
    MessageYes,
    MessageNo,
    DateToday,
    DateClear,
    GridSortAscending,
    GridSortDescending,
    GridClearSorting,
    GridNoData,
    GridExport,
    NavigatorDeleteRecord,
};

QString builtinText(BuiltinText id);
QString builtinTextKey(BuiltinText id);          // "MessageBox.Yes", ...
bool setBuiltinText(const QString& key, const QString& text); // false for an unknown key
void resetBuiltinTexts();                        // back to the texts the layer is built with

} // namespace ui
