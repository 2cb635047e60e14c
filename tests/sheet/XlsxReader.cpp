/*
 * Reads back the files the writers produced, without using the writers' code. readXlsx runs a
 * Python script on the workbook and turns the JSON it prints into a ReadSheet; readCsv splits the
 * decoded text itself, character by character. Both report an unreadable file as a failure of the
 * running test and still return, so callers check sizes before they index.
 */
#include "XlsxReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace sheettest {

// The column is checked against its own row, because rows may differ in length.
ReadCell ReadSheet::at(std::size_t row, std::size_t column) const
{
    if (row >= rows.size() || column >= rows[row].size())
        return {};
    return rows[row][column];
}

ReadSheet readXlsx(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral(SHEET_READER_PYTHON), {QStringLiteral(SHEET_READER_SCRIPT), path});
    // False after two minutes without an end and also when the interpreter could not be started,
    // so it is tested before the exit code.
    const bool done = python.waitForFinished(120000);
    const QByteArray out = python.readAllStandardOutput();
    const QByteArray err = python.readAllStandardError();
    ReadSheet sheet;
    if (!done || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": " << err.toStdString();
        return sheet;
    }
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    sheet.name = root.value(QStringLiteral("sheet")).toString();
    sheet.freeze = root.value(QStringLiteral("freeze")).toString();
    for (const QJsonValue& w : root.value(QStringLiteral("widths")).toArray())
        sheet.widths.push_back(w.toDouble());
    for (const QJsonValue& r : root.value(QStringLiteral("rows")).toArray()) {
        std::vector<ReadCell> row;
        for (const QJsonValue& c : r.toArray()) {
            ReadCell cell;
            // An entry that is not an object is an empty cell. It keeps type 0 and is still
            // appended, so the cells after it keep their column numbers.
            if (c.isObject()) {
                const QJsonObject o = c.toObject();
                cell.type = o.value(QStringLiteral("t")).toString().at(0).toLatin1();
                cell.format = o.value(QStringLiteral("f")).toString();
                cell.bold = o.value(QStringLiteral("bold")).toBool();
                const QJsonValue v = o.value(QStringLiteral("v"));
                // "2024-03-01 14:30:05" fits the date-time pattern; "2024-03-02" does not and
                // gives an invalid value, which the step after this chain replaces.
                if (cell.type == 'n')
                    cell.value = v.toDouble();
                else if (cell.type == 'd')
                    cell.value = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else if (cell.type == 'b')
                    cell.value = v.toBool();
                else
                    cell.value = v.toString();
                // A date at midnight comes without its time.
                if (cell.type == 'd' && !cell.value.toDateTime().isValid())
                    cell.value = QDateTime(QDate::fromString(v.toString().left(10), Qt::ISODate), QTime(0, 0));
            }
            row.push_back(cell);
        }
        sheet.rows.push_back(row);
    }
    return sheet;
}

std::vector<std::vector<QString>> readCsv(const QString& path, QChar separator, bool* bom)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QByteArray bytes = file.readAll();
    const bool hasBom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        *bom = hasBom;
    // Cut off as bytes before decoding, so the first field begins with its own text.
    if (hasBom)
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    std::vector<std::vector<QString>> records;
    std::vector<QString> record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The doubled quote must be tested before the single one. In "o ""x""" with its outer
            // quotes, the three quotes at the end are read as a pair, which adds one quote to the
            // field, and a last one, which closes it.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field.append(c);
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            record.push_back(field);
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // CRLF ends the field and the record together, so an empty line gives a record with
            // one empty field.
            record.push_back(field);
            field.clear();
            records.push_back(record);
            record.clear();
            ++i;
        } else {
            // A bare line break outside quotes breaks the format's rule: kept in the field so
            // that the comparison shows it.
            field.append(c);
        }
    }
    // After a final CRLF both are empty. A remainder is reported and still returned, so the
    // comparison shows it as well.
    if (!field.isEmpty() || !record.empty()) {
        ADD_FAILURE() << "the last record of " << path.toStdString() << " does not end with CRLF";
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

} // namespace sheettest
