#pragma once

// What a user does on the volume database, each action as the windows do it, on the session of
// VolumeSession. Each returns its time in milliseconds of wall time (on PostgreSQL the server's
// work is most of it, out of this process) and checks, when asked, that the engine's own
// reading of the window's statement gives the rows the window holds (bench::failCheck else).

#include <QDate>

#include <functional>

class TF_Lancamento;
class TF_PesquisaGlobal;
class TF_PesquisaGlobal5Report;

namespace volumebench {

// The journal browser set to company 1, every branch ("<Todas>") and a period, as a user sets
// it before pressing "&Localiza".
class Browser {
public:
    Browser(const QDate& from, const QDate& to);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // "&Localiza" pressed and the entries view painted: the time to the first row shown.
    double search();
    // The window's events run until every entry is read and the period's totals are there.
    void finish();
    // Fails the run unless the entries, the focused entry's items and the totals are what the
    // engine gives for the same statements, and at least `fewest` entries are listed.
    void requireSameRows(int fewest) const;
    int entriesListed() const;
    TF_Lancamento* window() const { return window_; }

private:
    TF_Lancamento* window_;
};

// The oldest search dialog over every entry's complement: its opening lists every entry.
// `whileOpen` runs once it is up and painted; returns the time the opening took.
double openComplementDialog(const std::function<void(TF_PesquisaGlobal&)>& whileOpen);
// Its "Conteúdo" (containing) search for "volume 12" typed and run, the grid painted.
double searchComplements(TF_PesquisaGlobal& dialog);
void requireDialogRows(TF_PesquisaGlobal& dialog, int fewest);

// The multiple-selection dialog over company 1's entries of March 2023, up with the list run.
void withTickDialog(const std::function<void(TF_PesquisaGlobal5Report&)>& whileOpen);
// "Selecionar Todos" clicked and the grid painted (a new search first drops earlier ticks).
double tickAll(TF_PesquisaGlobal5Report& dialog);
void requireAllTicked(TF_PesquisaGlobal5Report& dialog);

// A double entry (a header and two items, keys from the server's sequences) posted in one
// transaction, then removed again outside the time, so that every run sees the volume as built.
double postDoubleEntry(bool check);

// 10,000 entries of the volume (keys 1 to 10,000, with their history) read and written as a
// listing to PDF by the report engine.
double listingToPdf(bool check);

// The heap the browser's entries dataset holds per row after the year's search.
double bytesPerEntryRow();

inline const QDate kMarchFrom(2023, 3, 1);
inline const QDate kMarchTo(2023, 3, 31);
inline const QDate kYearFrom(2023, 1, 1);
inline const QDate kYearTo(2023, 12, 31);

} // namespace volumebench
