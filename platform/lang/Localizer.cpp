/*
 * Reads a text file of bracketed sections with key=value lines and replaces the window layer's
 * built-in texts with those of one section. Parsing finishes before anything is replaced, so a
 * file that cannot be opened or has no section leaves the current texts alone.
 */
#include "Localizer.h"

#include <ui/BuiltinTexts.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

namespace lang {

namespace {

using Section = std::vector<std::pair<QString, QString>>;

std::vector<Section> readSections(QFile& file)
{
    std::vector<Section> sections;
    const QString text = QString::fromUtf8(file.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.emplace_back();
            continue;
        }
        const auto eq = line.indexOf(QLatin1Char('='));
        // Skips a line without '=' (-1), one with an empty key (0), and pairs standing before the
        // first section header.
        if (eq <= 0 || sections.empty())
            continue;
        sections.back().emplace_back(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return sections;
}

} // namespace

bool Localizer::loadFrom(const QString& folder)
{
    QFile file(QDir(folder).filePath(fileName()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::vector<Section> sections = readSections(file);
    if (sections.empty())
        return false;
    const Section& chosen = sections.size() > 1 ? sections[1] : sections.back();
    // The reset comes first so that a key absent from the chosen section does not keep a text set
    // by an earlier load.
    ui::resetBuiltinTexts();
    for (const auto& [key, value] : chosen)
        ui::setBuiltinText(key, value);
    return true;
}

bool Localizer::loadBesideExecutable()
{
    return loadFrom(QCoreApplication::applicationDirPath());
}

} // namespace lang
