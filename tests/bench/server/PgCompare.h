#pragma once

// One statement on the PostgreSQL server two ways in the same process and on the same
// connection: through the data layer and the driver (a Query opened and every row read) and
// through libpq directly (the same translated text prepared and run, every cell read). Both
// sides are checked to give the same rows, cell by cell, before either is timed.

#include "data/Value.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace data {
class Connection;
}

namespace pgbench {

// The volume database on the server and a session of ANA on it (the role enabled). The first
// process of a run builds it; the fresh processes of first runs it starts find it through the
// environment and only connect.
class Volume {
public:
    static Volume& instance();
    ~Volume();
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;
    data::Connection& connection();
    PGconn* handle();

private:
    Volume();
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The entries of the volume database.
constexpr int kVolumeEntries = 20000;

struct Statement {
    QString oracle;
    std::vector<std::pair<QString, data::Value>> parameters;
};

class SideBySide {
public:
    explicit SideBySide(Statement statement);
    ~SideBySide();
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

    // Each runs the statement once and reads every row; both give the number of rows.
    qint64 throughLayer();
    qint64 throughLibpq();

    // Fails the program (bench::failCheck) unless both sides give the same rows, and at
    // least `fewest` of them.
    void requireSameRows(const std::string& name, qint64 fewest);

private:
    Statement statement_;
    std::vector<QByteArray> values_;
    QByteArray translated_;
    std::string preparedName_;
};

// Warm figures: each side's best of seven rounds (the machine is shared; the best round is the
// one least disturbed), the two sides taking turns, a round running each side often enough to
// last some milliseconds. Wall time: the server's work is most of either side's.
struct Warm {
    double libpqMs = 0;
    double layerMs = 0;
    qint64 rows = 0;
};
Warm measureWarm(SideBySide& sides);

// Registers the first runs "<name>/libpq" and "<name>/layer": one run of each side in a fresh
// process, connection and session made before the clock starts. Returns true.
bool registerFirstRuns(const std::string& name, Statement (*statement)());

struct First {
    double libpqMs = 0;
    double layerMs = 0;
};
// The median of three fresh processes of each side, by wall time.
First measureFirst(const std::string& name);

// A benchmark's whole work on one statement: the rows checked equal (at least `fewest`), the
// warm and first-run figures on the benchmark's row, and a line of the closing table.
void compare(benchmark::State& state, const std::string& name, const char* title, Statement (*statement)(),
             qint64 fewest);

// The main of these benchmarks: serves a first run's fresh process, and measures only when
// LANCAMENTO_TEST_BACKENDS names postgres. Prints the closing table between the lines
// "<!-- table -->" and "<!-- end -->".
int runMain(int argc, char** argv);

} // namespace pgbench
