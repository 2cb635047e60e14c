#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace sheet {

// What a column holds, which decides how a spreadsheet shows its cells.
enum class CellKind { Text, Number, DateTime };

// One column of a table to be written: its title, its kind, the picture its numbers or dates
// are shown with in the program (",0.00", "dd/mm/yyyy"; empty: the plain form) and its width on
// screen in pixels.
struct Column {
    QString title;
    CellKind kind = CellKind::Text;
    QString format;
    int widthPixels = 64;
};

// A cell: empty, a number, a text or a date-time (a naive wall-clock value). A cell's own type
// wins over its column's kind: a text in a number column is written as text.
using Cell = std::variant<std::monostate, double, QString, QDateTime>;

// The rows to write, read one at a time so that no copy of a large result is made.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    // Fills `cells` with the row's cells, one per column.
    virtual void row(int index, std::vector<Cell>& cells) = 0;
};

// Told how many rows of how many are written; returns false to stop the writing.
using Progress = std::function<bool(int done, int total)>;

// The user stopped the writing; nothing was left under the file's name.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "export cancelled"; }
};

// The file could not be written; the message names the file and the reason.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Rows between two calls of the progress function.
inline constexpr int kProgressStep = 100;

// Hands each row's cells (one per column, empty ones reset) to `write`, telling `progress`
// before every kProgressStep rows and once all are written; throws Cancelled when it says stop.
void eachRow(RowSource& rows, std::size_t columns, const Progress& progress,
             const std::function<void(int row, const std::vector<Cell>& cells)>& write);

} // namespace sheet
