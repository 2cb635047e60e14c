#pragma once

#include <QString>

namespace lang {

// The localizer of the window layer's own texts (message box buttons, date picker, grid
// menus). Its file, "traducaodevexpress.ini", lies in the folder of the host program's
// executable. Format: UTF-8 text; one section per language, in file order and counted from
// 0, headed by the language's name in brackets; below it lines "key=value" with the keys of
// ui::builtinTextKey ("MessageBox.Yes=&Sí"); lines starting with ';' or '#' are comments.
//
// The language used is the file's language 1 (the second section), or its last one when it
// holds fewer. Without the file the built-in texts stay.
class Localizer {
public:
    static QString fileName() { return QStringLiteral("traducaodevexpress.ini"); }

    // Loads the file from `folder` and activates its language 1. Returns false, changing
    // nothing, when the file does not exist or holds no language. Unknown keys are ignored.
    static bool loadFrom(const QString& folder);
    // The same from the folder of the running program's executable.
    static bool loadBesideExecutable();
};

} // namespace lang
