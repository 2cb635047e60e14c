/*
 * Splits the corpus file into statements at each line holding only "/", and returns an empty list
 * when the file cannot be opened.
 */
#include "StatementCorpus.h"

#include <QFile>

QStringList statementCorpus()
{
    QFile f(QStringLiteral(SQLITE_CORPUS_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    QString current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String("/")) {
            entries.append(current);
            current.clear();
        } else if (!line.startsWith(QLatin1String("-- ")) || !current.isEmpty()) {
            // Lines starting with "-- " are dropped only while the current entry is still empty.
            current += line + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty())
        entries.append(current);
    return entries;
}
