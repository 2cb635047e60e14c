/*
 * Checks the sheet writers in two stages. The parameterised tests give single pictures, numbers
 * and CSV fields to the conversion functions; the Files tests then write sample columns and cells
 * as .xlsx and .csv into a temporary folder and read them back through sheettest's readers.
 * Writers pull their data from a RowSource, so Rows can serve prepared cells and a stand-alone
 * source can prove that no row was asked for. Listing the folder after a writing shows whether a
 * temporary file stayed behind.
 */
#include "XlsxReader.h"

#include <sheet/CsvWriter.h>
#include <sheet/NumberFormat.h>
#include <sheet/TargetFile.h>
#include <sheet/XlsxWriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The literals hold accented text as UTF-8, so they must be decoded as such before they are
// compared.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// ---- the program's pictures as spreadsheet formats

struct FormatCase {
    // Becomes part of the test's name, so it must be unique within its suite and made of ASCII
    // letters and digits.
    const char* name;
    const char* picture;
    const char* expected;
};

class NumberFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormats, BecomeTheSpreadsheetsFormat)
{
    EXPECT_EQ(sheet::numberFormat(u(GetParam().picture)), u(GetParam().expected));
}

// A leading comma asks for grouping. ",0.00" has a single whole digit, so it is padded to
// "#,##0.00", while the five zeros of ",00000" split into "00,000". "##,###,##0.00" loses its
// surplus places and gives "#,##0.00". In a further section the bare minus comes out escaped,
// single-quoted text becomes double-quoted, and an empty picture means "General".
INSTANTIATE_TEST_SUITE_P(Pictures, NumberFormats,
                         testing::Values(FormatCase{"Amount", ",0.00", "#,##0.00"},
                                         FormatCase{"PeriodTotal", "##,###,##0.00", "#,##0.00"},
                                         FormatCase{"Count", ",0", "#,##0"},
                                         FormatCase{"PlainInteger", "0", "0"},
                                         FormatCase{"OptionalDecimals", "0.0#", "0.0#"},
                                         FormatCase{"LeadingZeros", "00000", "00000"},
                                         FormatCase{"GroupedLeadingZeros", ",00000", "00,000"},
                                         FormatCase{"Sections", ",0.00;-,0.00;\"zero\"", "#,##0.00;\\-#,##0.00;\"zero\""},
                                         FormatCase{"QuotedPrefix", "'R$ ',0.00", "\"R$ \"#,##0.00"},
                                         FormatCase{"None", "", "General"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Pictures write minutes as nn; a spreadsheet writes mm and takes it for minutes next to the
// hours. With an empty picture the flag decides whether the default format carries the time.
TEST(DateFormats, MinutesBecomeMAndTheDefaultFollowsTheTime)
{
    EXPECT_EQ(sheet::dateFormat(u("dd/mm/yyyy"), false), u("dd/mm/yyyy"));
    EXPECT_EQ(sheet::dateFormat(u("dd/mm/yyyy hh:nn"), false), u("dd/mm/yyyy hh:mm"));
    EXPECT_EQ(sheet::dateFormat(QString(), false), u("dd/mm/yyyy"));
    EXPECT_EQ(sheet::dateFormat(QString(), true), u("dd/mm/yyyy hh:mm:ss"));
}

struct PlainCase {
    const char* name;
    double value;
    char mark;
    const char* expected;
};

class PlainNumbers : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainNumbers, HaveFifteenDigitsNoExponentAndTheLanguagesMark)
{
    const PlainCase& c = GetParam();
    EXPECT_EQ(sheet::plainNumber(c.value, QLatin1Char(c.mark)), u(c.expected));
}

// 0.1 + 0.2 is 0.30000000000000004 as a double; at fifteen digits the tail vanishes and "0,3"
// remains. In 132886.19 + 1e-10 the noise sits in the tenth decimal, the sixteenth digit, and goes
// the same way. 1e16 must be written out although it has more than fifteen digits, and negative
// zero must lose its sign.
INSTANTIATE_TEST_SUITE_P(Numbers, PlainNumbers,
                         testing::Values(PlainCase{"CommaMark", 1234.5, ',', "1234,5"},
                                         PlainCase{"PointMark", 1234.5, '.', "1234.5"},
                                         PlainCase{"Whole", 250, ',', "250"},
                                         PlainCase{"Negative", -0.1, ',', "-0,1"},
                                         PlainCase{"BinaryNoise", 0.1 + 0.2, ',', "0,3"},
                                         PlainCase{"SumNoise", 132886.19 + 1e-10, ',', "132886,19"},
                                         PlainCase{"Large", 1e16, '.', "10000000000000000"},
                                         PlainCase{"NegativeZero", -0.0, '.', "0"},
                                         PlainCase{"Small", 0.000123, '.', "0.000123"}),
                         [](const auto& row) { return std::string(row.param.name); });

struct FieldCase {
    const char* name;
    const char* text;
    const char* expected;
};

class CsvFields : public testing::TestWithParam<FieldCase> {};

TEST_P(CsvFields, AreQuotedOnlyWhenTheyMustBe)
{
    EXPECT_EQ(sheet::csvField(u(GetParam().text), QLatin1Char(';')), u(GetParam().expected));
}

// The separator in force decides: "1,5" stays bare under a semicolon, while "a;b" is wrapped. A
// quote forces wrapping and is doubled inside, and a lone line feed or carriage return is enough
// to force it too.
INSTANTIATE_TEST_SUITE_P(Rfc4180, CsvFields,
                         testing::Values(FieldCase{"Plain", "Ação", "Ação"},
                                         FieldCase{"CommaUnderSemicolon", "1,5", "1,5"},
                                         FieldCase{"Separator", "a;b", "\"a;b\""},
                                         FieldCase{"Quote", "o \"x\"", "\"o \"\"x\"\"\""},
                                         FieldCase{"LineFeed", "a\nb", "\"a\nb\""},
                                         FieldCase{"CarriageReturn", "a\rb", "\"a\rb\""},
                                         FieldCase{"Empty", "", ""}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- writing files

class Rows : public sheet::RowSource {
public:
    // Takes its own copy of the rows when given a named vector, so one set of cells can feed
    // several writings.
    explicit Rows(std::vector<std::vector<sheet::Cell>> rows) : rows_(std::move(rows)) {}
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    // Assigning replaces whatever the writer's vector held from the row before. An index out of
    // range, a negative one included, makes at() throw.
    void row(int index, std::vector<sheet::Cell>& cells) override { cells = rows_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::vector<sheet::Cell>> rows_;
};

// The framework builds a fresh fixture for each test, so a test starts with an empty folder, and
// the folder is removed together with `dir`.
class Files : public testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(u(name)); }
    // Every file of the folder, hidden ones included.
    QStringList files() const
    {
        // Hidden files count because a temporary file may have a name with a leading dot. Sorting
        // by name gives the order the comparisons rely on.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A file that cannot be opened reads as empty, so a vanished file fails the comparison with
    // its old contents.
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns void because ASSERT_TRUE needs it; a failure ends this helper, not the calling test.
    // The file is closed on return, so its bytes are on hand before a writer touches the same
    // name.
    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // "Quando" has no picture, so its cells show which default a date value gets.
    std::vector<sheet::Column> columns{
        {u("Data"), sheet::CellKind::DateTime, u("dd/mm/yyyy"), 70},
        {u("Histórico"), sheet::CellKind::Text, QString(), 200},
        {u("Valor"), sheet::CellKind::Number, u(",0.00"), 86},
        {u("Quando"), sheet::CellKind::DateTime, QString(), 120},
    };
    // Matches `columns` by position. The first row puts separator, quotes and line feed into one
    // text, the second is empty up to a date at midnight, the third has a negative number, and the
    // fourth puts texts into the date and number columns.
    std::vector<std::vector<sheet::Cell>> cells{
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), u("Ação; \"sócio\"\nlinha 2"), 1234.5, QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5))},
        {{}, {}, {}, QDateTime(QDate(2024, 3, 2), QTime(0, 0))},
        {QDateTime(QDate(2024, 12, 31), QTime(0, 0)), u("Último"), -0.1, {}},
        {u("sem data"), u("texto num número"), u("n/d"), {}},
    };
    QTemporaryDir dir;
};

TEST_F(Files, XlsxHoldsNumbersDatesAndTextsInTheirColumnsFormatsAndWidths)
{
    Rows rows(cells);
    sheet::writeXlsx(columns, rows, path("a.xlsx"), u("Lançamento"));
    const sheettest::ReadSheet s = sheettest::readXlsx(path("a.xlsx"));

    EXPECT_EQ(s.name, u("Lançamento"));
    EXPECT_EQ(s.freeze, u("A2"));
    // The header plus four data rows, so cells[i] is found at row i + 1.
    ASSERT_EQ(s.rows.size(), 5u);
    // For the first column, 70 pixels give (70 - 5) / 7 = 9.29 characters, and a stored width
    // within one character of that passes.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(s.at(0, c).type, 's');
        EXPECT_EQ(s.at(0, c).value.toString(), columns[c].title);
        EXPECT_TRUE(s.at(0, c).bold) << c;
        // Pixels as characters of the default font, as the spreadsheet measures them (within
        // the padding it adds of its own).
        EXPECT_NEAR(s.widths.at(c), (columns[c].widthPixels - 5) / 7.0, 1.0) << c;
    }
    EXPECT_EQ(s.at(1, 0).type, 'd');
    EXPECT_EQ(s.at(1, 0).value.toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(s.at(1, 0).format, u("dd/mm/yyyy"));
    EXPECT_EQ(s.at(1, 1).value.toString(), u("Ação; \"sócio\"\nlinha 2"));
    EXPECT_EQ(s.at(1, 2).type, 'n');
    EXPECT_EQ(s.at(1, 2).value.toDouble(), 1234.5);
    EXPECT_EQ(s.at(1, 2).format, u("#,##0.00"));
    // A column without a pattern shows the time where the value has one.
    EXPECT_EQ(s.at(1, 3).value.toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5)));
    EXPECT_EQ(s.at(1, 3).format, u("dd/mm/yyyy hh:mm:ss"));
    // Midnight in the same column gets the date alone, so the default is chosen for the cell and
    // not for the column.
    EXPECT_EQ(s.at(2, 3).format, u("dd/mm/yyyy"));
    // Empty cells stay empty.
    EXPECT_EQ(s.at(2, 0).type, 0);
    EXPECT_EQ(s.at(2, 1).type, 0);
    EXPECT_EQ(s.at(2, 2).type, 0);
    // Compared exactly: the digits stored in the file must read back as the same double.
    EXPECT_EQ(s.at(3, 2).value.toDouble(), -0.1);
    // A cell's own type wins over its column's.
    EXPECT_EQ(s.at(4, 0).type, 's');
    EXPECT_EQ(s.at(4, 2).type, 's');
    EXPECT_EQ(s.at(4, 2).value.toString(), u("n/d"));
    EXPECT_EQ(files(), QStringList{u("a.xlsx")});
}

TEST_F(Files, CsvFollowsRfc4180InUtf8WithTheLanguagesSeparatorAndMark)
{
    Rows rows(cells);
    sheet::writeCsv(columns, rows, path("a.csv"), {QLatin1Char(';'), QLatin1Char(',')});
    const QByteArray bytes = contents(path("a.csv"));
    // The literal is split after the byte-order mark because a hexadecimal escape takes in the
    // hexadecimal digits that follow, and the D of "Data" is one.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Data;Hist\xC3\xB3rico;Valor;Quando\r\n")) << bytes.left(60).toStdString();

    bool bom = false;
    const auto records = sheettest::readCsv(path("a.csv"), QLatin1Char(';'), &bom);
    EXPECT_TRUE(bom);
    // Numbers come out plain, whatever the column's picture: "1234,5" and not "1.234,50". Dates do
    // follow it, and without one the time appears just where the value has it, so the last column
    // holds both "01/03/2024 14:30:05" and "02/03/2024".
    const std::vector<std::vector<QString>> expected{
        {u("Data"), u("Histórico"), u("Valor"), u("Quando")},
        {u("01/03/2024"), u("Ação; \"sócio\"\nlinha 2"), u("1234,5"), u("01/03/2024 14:30:05")},
        {u(""), u(""), u(""), u("02/03/2024")},
        {u("31/12/2024"), u("Último"), u("-0,1"), u("")},
        {u("sem data"), u("texto num número"), u("n/d"), u("")},
    };
    EXPECT_EQ(records, expected);

    Rows again(cells);
    sheet::writeCsv(columns, again, path("en.csv"), {QLatin1Char(','), QLatin1Char('.')});
    const auto english = sheettest::readCsv(path("en.csv"), QLatin1Char(','));
    ASSERT_EQ(english.size(), 5u);
    // With a comma as separator, the point as decimal mark keeps the number in one unquoted field.
    EXPECT_EQ(english[1][2], u("1234.5"));
    EXPECT_EQ(english[3][2], u("-0.1"));
}

// A cancelled or failed writing leaves nothing under the chosen name, no temporary file beside
// it, and a file that was there before untouched.
TEST_F(Files, CancelledWritingLeavesTheOldFileWholeAndNoTemporaryFile)
{
    // Long enough for several progress reports, so the writing can be stopped after some rows have
    // been taken.
    std::vector<std::vector<sheet::Cell>> many(3 * sheet::kProgressStep, {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), u("x"), 1.0, {}});
    for (const char* name : {"old.xlsx", "old.csv"}) {
        write(path(name), "before");
        int calls = 0;
        // The first call comes with done = 0 and returns true, as calls becomes 1. The second
        // comes with done = kProgressStep and returns false, as calls becomes 2, which stops the
        // writer in the middle.
        const sheet::Progress stopAtSecond = [&](int done, int total) {
            EXPECT_EQ(total, 3 * sheet::kProgressStep);
            EXPECT_EQ(done, calls * sheet::kProgressStep);
            return ++calls < 2;
        };
        Rows rows(many);
        if (QString::fromLatin1(name).endsWith(QLatin1String(".csv")))
            EXPECT_THROW(sheet::writeCsv(columns, rows, path(name), {}, stopAtSecond), sheet::Cancelled);
        else
            EXPECT_THROW(sheet::writeXlsx(columns, rows, path(name), u("x"), stopAtSecond), sheet::Cancelled);
        // After the refusal no further progress call may come.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(contents(path(name)), QByteArray("before")) << name;
    }
    EXPECT_EQ(files(), (QStringList{u("old.csv"), u("old.xlsx")}));
}

TEST_F(Files, AFinishedWritingReplacesTheOldFile)
{
    write(path("old.csv"), "before");
    Rows rows(cells);
    sheet::writeCsv(columns, rows, path("old.csv"), {});
    // Looks for a title's UTF-8 bytes, which do not depend on the default separator and decimal
    // mark used here.
    EXPECT_TRUE(contents(path("old.csv")).contains("Hist\xC3\xB3rico"));
    EXPECT_EQ(files(), QStringList{u("old.csv")});
}

struct UnwritableCase {
    const char* name;
    const char* target; // below the test's folder, where "file" is a file and "pasta" a folder
};

// Files already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class Unwritable : public Files, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(Unwritable, TargetsFailWithTheFilesNameAndLeaveNothing)
{
    write(path("file"), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("pasta")));
    const QString target = dir.filePath(u(GetParam().target));
    // Both writers get the same target in turn. A round that wrongly succeeds is recorded without
    // leaving the loop, so the other format is still tried.
    for (const bool csv : {true, false}) {
        Rows rows(cells);
        try {
            if (csv)
                sheet::writeCsv(columns, rows, target, {});
            else
                sheet::writeXlsx(columns, rows, target, u("x"));
            ADD_FAILURE() << "written: " << target.toStdString();
        } catch (const sheet::WriteError& e) {
            // Just the beginning is compared, since a reason may follow the name. The path must
            // appear in the platform's own notation.
            EXPECT_TRUE(e.message().startsWith(u("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(target)))
                << e.message().toStdString();
        }
    }
    // files() lists no folders, so "pasta" does not show and the one entry is the file made above.
    EXPECT_EQ(files(), QStringList{u("file")});
}

// Three obstacles: the parent folder does not exist, the parent is a plain file, and the target
// itself is a folder.
INSTANTIATE_TEST_SUITE_P(Targets, Unwritable,
                         testing::Values(UnwritableCase{"MissingFolder", "missing/a.xlsx"},
                                         UnwritableCase{"FolderIsAFile", "file/a.xlsx"},
                                         UnwritableCase{"NameIsAFolder", "pasta"}),
                         [](const auto& row) { return std::string(row.param.name); });

// The header takes a row of its own, so kXlsxMaxRows data rows are one too many. The refusal must
// rest on rowCount() alone, since reading a row fails the test.
TEST_F(Files, MoreRowsThanAWorksheetHoldsAreRefusedBeforeAnythingIsWritten)
{
    class Huge : public sheet::RowSource {
    public:
        int rowCount() const override { return sheet::kXlsxMaxRows; }
        void row(int, std::vector<sheet::Cell>&) override { ADD_FAILURE() << "a row was read"; }
    } rows;
    EXPECT_THROW(sheet::writeXlsx(columns, rows, path("huge.xlsx"), u("x")), sheet::WriteError);
    EXPECT_TRUE(files().isEmpty());
}

} // namespace
