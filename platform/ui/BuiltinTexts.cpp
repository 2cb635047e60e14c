/*
 * Keeps the current wording of the layer's own texts, starting from a constant table of Portuguese
 * defaults. Reads go straight to a position computed from the enum value, while replacements
 * search the table by key and write to the same position in the live copy. Resetting copies the
 * defaults over that live copy.
 */
#include "BuiltinTexts.h"

#include <array>

namespace ui {

namespace {

struct Entry {
    BuiltinText id;
    const char* key;
    const char* text; // UTF-8
};

// Rows must stand in the order of the BuiltinText values, because lookups use the value as an
// index: MessageYes is 2 and must find the third row.
constexpr std::array<Entry, 12> defaults{{
    {BuiltinText::MessageOk, "MessageBox.Ok", "OK"},
    {BuiltinText::MessageCancel, "MessageBox.Cancel", "Cancelar"},
    {BuiltinText::MessageYes, "MessageBox.Yes", "&Sim"},
    {BuiltinText::MessageNo, "MessageBox.No", "&Não"},
    {BuiltinText::DateToday, "DatePicker.Today", "Hoje"},
    {BuiltinText::DateClear, "DatePicker.Clear", "Limpar"},
    {BuiltinText::GridSortAscending, "Grid.SortAscending", "Classificar em ordem crescente"},
    {BuiltinText::GridSortDescending, "Grid.SortDescending", "Classificar em ordem decrescente"},
    {BuiltinText::GridClearSorting, "Grid.ClearSorting", "Remover classificação"},
    {BuiltinText::GridNoData, "Grid.NoData", "<Nenhum dado para exibir>"},
    {BuiltinText::GridExport, "Grid.Export", "E&xportar..."},
    {BuiltinText::NavigatorDeleteRecord, "Navigator.DeleteRecord", "Excluir registro?"},
}};

std::array<QString, defaults.size()>& current()
{
    static std::array<QString, defaults.size()> texts = [] {
        std::array<QString, defaults.size()> t;
        for (std::size_t i = 0; i < defaults.size(); ++i)
            t[i] = QString::fromUtf8(defaults[i].text);
        return t;
    }();
    return texts;
}

} // namespace

QString builtinText(BuiltinText id)
{
    return current()[static_cast<std::size_t>(id)];
}

QString builtinTextKey(BuiltinText id)
{
    return QString::fromUtf8(defaults[static_cast<std::size_t>(id)].key);
}

bool setBuiltinText(const QString& key, const QString& text)
{
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        // Case is ignored, so messagebox.yes also replaces the text of MessageBox.Yes.
        if (key.compare(QString::fromUtf8(defaults[i].key), Qt::CaseInsensitive) == 0) {
            current()[i] = text;
            return true;
        }
    }
    return false;
}

void resetBuiltinTexts()
{
    for (std::size_t i = 0; i < defaults.size(); ++i)
        current()[i] = QString::fromUtf8(defaults[i].text);
}

} // namespace ui
