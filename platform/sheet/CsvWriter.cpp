/*
 * Writes a table as separated text. writeCsv opens the temporary path of a TargetFile, writes the
 * byte-order mark and the title record, then turns each row into text fields and one record. The
 * commit comes last, after flush and close, so an exception on the way skips it.
 */
#include "CsvWriter.h"

#include "NumberFormat.h"
#include "TargetFile.h"

#include <data/DisplayFormat.h>

#include <QFile>

namespace sheet {

namespace {

// Only dates use the column's format. A cell that holds no number, text or date gives an empty
// field.
QString cellText(const Cell& cell, const Column& column, QChar decimalMark)
{
    if (const auto* number = std::get_if<double>(&cell))
        return plainNumber(*number, decimalMark);
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* when = std::get_if<QDateTime>(&cell))
        return data::formatDateTime(*when, column.format);
    return QString();
}

class Output {
public:
    explicit Output(const QString& path)
        : file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw WriteError(cannotWrite(path, file_.errorString()));
    }
    void record(const QStringList& fields, QChar separator)
    {
        QString line;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line.append(separator);
            line.append(csvField(fields.at(i), separator));
        }
        line.append(QLatin1String("\r\n"));
        write(line.toUtf8());
    }
    void write(const QByteArray& bytes)
    {
        if (file_.write(bytes) != bytes.size())
            throw WriteError(cannotWrite(finalName_, file_.errorString()));
    }
    void close()
    {
        // Buffered bytes may fail to reach the disk only now, and QFile::close returns no result,
        // so the flush is checked first.
        if (!file_.flush())
            throw WriteError(cannotWrite(finalName_, file_.errorString()));
        file_.close();
    }
    // Makes later write and flush errors name the final file; a failure to open names the path
    // given to the constructor.
    void nameFailuresAfter(const QString& finalName) { finalName_ = finalName; }

private:
    QFile file_;
    QString finalName_;
};

} // namespace

QString csvField(const QString& text, QChar separator)
{
    const bool quote = text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
                       || text.contains(QLatin1Char('\r'));
    if (!quote)
        return text;
    QString quoted = text;
    // Doubled before the outer pair is added, or that pair would be doubled as well: say "hi"
    // becomes "say ""hi""".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void writeCsv(const std::vector<Column>& columns, RowSource& rows, const QString& path, const CsvStyle& style,
              const Progress& progress)
{
    TargetFile target(path);
    Output out(target.temporaryPath());
    out.nameFailuresAfter(target.finalPath());
    out.write(QByteArrayLiteral("\xEF\xBB\xBF"));

    QStringList fields;
    for (const Column& c : columns)
        fields.append(c.title);
    out.record(fields, style.separator);

    // The field list is reused from the title record, hence the clear; each row must supply a cell
    // for every column.
    eachRow(rows, columns.size(), progress, [&](int, const std::vector<Cell>& cells) {
        fields.clear();
        for (std::size_t c = 0; c < columns.size(); ++c)
            fields.append(cellText(cells[c], columns[c], style.decimalMark));
        out.record(fields, style.separator);
    });
    out.close();
    target.commit();
}

} // namespace sheet
