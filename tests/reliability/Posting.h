#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

// Journal entries posted the way the editors post them: the keys drawn from the server's
// sequences by the session routine, the records typed into the browser's entry and item
// datasets (the journal's own statements and update statements), each save run by the edit
// window base's Grava inside its transaction. One round is a header saved alone, a double
// entry booked by the double-entry dialog's confirmation (its block draws both item keys from
// the sequence itself, so they are learnt from the database, see Ledger.h) and a debit and a
// credit item saved one after the other.
//
// Every step is told to `report` as one line, so that a process watching the poster knows what
// it drew and what it committed even when the poster is killed mid-way:
//   key E|I <value>                                 a sequence value drawn
//   begin H <entry>                                 a header save starts
//   begin I <entry> <item> D|C <value>              a single item save starts
//   begin P <entry> <value>                         a double entry save starts
//   commit                                          the save that began last is committed
// and the writer process adds (see Writer.cpp):
//   fail                                            the save that began last failed, nothing of it written
//   lost                                            the server was lost: the save that began last is in doubt
//   login                                           logged in again
namespace reliability {

class Poster {
public:
    using Report = std::function<void(const QString& line)>;

    // Needs the library's data module attached to the session's connection.
    Poster(QDate day, Report report);
    ~Poster();
    Poster(const Poster&) = delete;
    Poster& operator=(const Poster&) = delete;

    // Runs one round; a failed save throws with nothing of it committed.
    void round();

    // The document every posted entry carries, which tells them from the demo's entries.
    static QString documentPrefix() { return QStringLiteral("REL "); }

private:
    struct Windows;
    std::unique_ptr<Windows> w_;
    QDate day_;
    Report report_;
    unsigned cents_ = 0;
};

} // namespace reliability
