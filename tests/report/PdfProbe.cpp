/*
 * Reads facts about a PDF by running the poppler command-line tools and parsing what they print.
 * inspectPdf drives the work: runTool runs each command, regular expressions pick out the page
 * count and size, and readWords turns the bounding-box output into words with positions. A tool
 * that fails or prints something unreadable ends the inspection with an exception, so a caller
 * does not get half-filled facts. The lookups by text and by page then work on the stored words
 * without running a tool again.
 */
#include "PdfProbe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <stdexcept>

namespace reporttest {

namespace {

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false both when the program cannot start and when it runs past 30
    // seconds. The exit status is tested before the exit code because the code means something
    // only after a normal exit.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed: ")
                                  + QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<Word> readWords(const QString& xhtml)
{
    std::vector<Word> words;
    QXmlStreamReader xml(xhtml);
    int page = 0;
    // A parse error also ends this loop, which is why the error is checked after it and not
    // inside.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            // Attributes are taken before readElementText, which moves the reader on to the word's
            // end tag.
            const auto a = xml.attributes();
            const auto number = [&](const char* name) { return a.value(QLatin1String(name)).toDouble(); };
            Word w;
            w.page = page;
            w.box = QRectF(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            w.text = xml.readElementText();
            words.push_back(w);
        }
    }
    // Throwing here drops the words read so far, so cut-off output is not mistaken for a short
    // document.
    if (xml.hasError())
        throw std::runtime_error("pdftotext -bbox gave unreadable output: " + xml.errorString().toStdString());
    return words;
}

} // namespace

std::vector<Word> PdfFacts::find(const QString& text) const
{
    // The match is exact, by case and whole word. Text with a space in it, such as "Linha 001", is
    // stored as two words and has to be looked up in parts.
    std::vector<Word> found;
    for (const auto& w : words) {
        if (w.text == text)
            found.push_back(w);
    }
    return found;
}

std::vector<Word> PdfFacts::onPage(int page) const
{
    std::vector<Word> found;
    for (const auto& w : words) {
        if (w.page == page)
            found.push_back(w);
    }
    return found;
}

PdfFacts inspectPdf(const QString& path)
{
    PdfFacts facts;
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    // Multiline mode lets ^ match at the start of each line, not only at the start of the output.
    const auto pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(info);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(info);
    if (!pages.hasMatch() || !size.hasMatch())
        throw std::runtime_error("pdfinfo gave no page count or size: " + info.toStdString());
    facts.pages = pages.captured(1).toInt();
    facts.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());

    // The final "-" sends the text to standard output. A form feed ends each page, so three pages
    // split into four pieces, the last one empty. Only that one piece is dropped, so a blank last
    // page keeps its entry.
    facts.pageTexts = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                          .split(QLatin1Char('\f'));
    if (!facts.pageTexts.isEmpty() && facts.pageTexts.back().trimmed().isEmpty())
        facts.pageTexts.removeLast();
    // pdffonts prints two heading lines, then one font a line with its name first.
    const QStringList fontLines = runTool(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Turns a name such as "ABCDEF+Arial" into "Arial", since the six-letter tag differs between
    // subsets.
    static const QRegularExpression subsetTag(QStringLiteral("^[A-Z]{6}\\+"));
    for (qsizetype i = 2; i < fontLines.size(); ++i)
        facts.fonts << fontLines[i].section(QLatin1Char(' '), 0, 0).remove(subsetTag);
    facts.words = readWords(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    return facts;
}

} // namespace reporttest
