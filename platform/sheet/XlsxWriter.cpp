#include "XlsxWriter.h"

#include "NumberFormat.h"
#include "TargetFile.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <memory>

namespace sheet {

namespace {

struct WorkbookDeleter {
    // A workbook given up on (cancelled, failed) is freed without writing it: closing would
    // compress every row written so far only for the file to be removed.
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

// A worksheet name: at most 31 characters, none of []:*?/\ and not empty.
QByteArray sheetNameOf(const QString& wanted)
{
    QString name;
    for (const QChar c : wanted)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            name.append(c);
    name = name.trimmed().left(31);
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        name.remove(QLatin1Char('\''));
    if (name.isEmpty())
        name = QStringLiteral("Planilha1");
    return name.toUtf8();
}

// Screen pixels as a column width in characters of the default font (7 pixels a digit and 5 of
// padding, the measure spreadsheets use).
double widthInCharacters(int pixels)
{
    return std::max(1.0, (pixels - 5) / 7.0);
}

void check(lxw_error error, const QString& path)
{
    if (error != LXW_NO_ERROR)
        throw WriteError(cannotWrite(path, QString::fromUtf8(lxw_strerror(error))));
}

lxw_format* formatOf(lxw_workbook* workbook, const QString& numFormat)
{
    lxw_format* f = workbook_add_format(workbook);
    format_set_num_format(f, numFormat.toUtf8().constData());
    return f;
}

void writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const Cell& cell, lxw_format* format,
               lxw_format* timeFormat, const QString& path)
{
    if (const auto* number = std::get_if<double>(&cell)) {
        check(worksheet_write_number(sheet, row, col, *number, format), path);
    } else if (const auto* text = std::get_if<QString>(&cell)) {
        if (!text->isEmpty())
            check(worksheet_write_string(sheet, row, col, text->left(kXlsxMaxText).toUtf8().constData(), nullptr), path);
    } else if (const auto* when = std::get_if<QDateTime>(&cell)) {
        const QDate d = when->date();
        const QTime t = when->time();
        if (d.year() < 1900) {
            // Before the first day a spreadsheet counts: kept as the text the grid shows.
            check(worksheet_write_string(sheet, row, col, when->toString(QStringLiteral("dd/MM/yyyy")).toUtf8().constData(),
                                         nullptr),
                  path);
            return;
        }
        lxw_datetime at{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        check(worksheet_write_datetime(sheet, row, col, &at, (t == QTime(0, 0) || !timeFormat) ? format : timeFormat), path);
    }
}

} // namespace

void writeXlsx(const std::vector<Column>& columns, RowSource& rows, const QString& path, const QString& sheetName,
               const Progress& progress)
{
    const int total = rows.rowCount();
    if (total + 1 > kXlsxMaxRows || static_cast<int>(columns.size()) > kXlsxMaxColumns)
        throw WriteError(cannotWrite(path, QString::fromUtf8("a lista tem %1 linhas e %2 colunas; uma planilha .xlsx "
                                                             "comporta %3 linhas e %4 colunas")
                                               .arg(total + 1)
                                               .arg(columns.size())
                                               .arg(kXlsxMaxRows)
                                               .arg(kXlsxMaxColumns)));
    TargetFile target(path);
    const QString& finalPath = target.finalPath();
    // libxlsxwriter's scratch files (removed from the folder as soon as made) go beside the
    // target, whose folder is known to be writable and to have room for the result.
    QByteArray folder = QFile::encodeName(QFileInfo(target.temporaryPath()).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    options.use_zip64 = LXW_TRUE;
    Workbook workbook(workbook_new_opt(QFile::encodeName(target.temporaryPath()).constData(), &options));
    if (!workbook)
        throw WriteError(cannotWrite(finalPath, QString::fromUtf8("sem memória para a planilha")));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetNameOf(sheetName).constData());
    if (!sheet)
        throw WriteError(cannotWrite(finalPath, QString::fromUtf8("nome de planilha inválido")));

    lxw_format* title = workbook_add_format(workbook.get());
    format_set_bold(title);
    // Per column: the format of its numbers or dates, and of a date-time with a time of day
    // where the column's pattern leaves the time to the value.
    std::vector<lxw_format*> formats(columns.size(), nullptr);
    std::vector<lxw_format*> timeFormats(columns.size(), nullptr);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& col = columns[c];
        const auto n = static_cast<lxw_col_t>(c);
        if (col.kind == CellKind::Number) {
            formats[c] = formatOf(workbook.get(), numberFormat(col.format));
        } else if (col.kind == CellKind::DateTime) {
            formats[c] = formatOf(workbook.get(), dateFormat(col.format, false));
            timeFormats[c] = col.format.trimmed().isEmpty() ? formatOf(workbook.get(), dateFormat(col.format, true))
                                                            : formats[c];
        }
        check(worksheet_set_column(sheet, n, n, widthInCharacters(col.widthPixels), nullptr), finalPath);
        check(worksheet_write_string(sheet, 0, n, col.title.left(kXlsxMaxText).toUtf8().constData(), title),
              finalPath);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    eachRow(rows, columns.size(), progress, [&](int r, const std::vector<Cell>& cells) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (std::size_t c = 0; c < columns.size(); ++c)
            writeCell(sheet, row, static_cast<lxw_col_t>(c), cells[c], formats[c], timeFormats[c], finalPath);
    });
    check(workbook_close(workbook.release()), finalPath);
    target.commit();
}

} // namespace sheet
