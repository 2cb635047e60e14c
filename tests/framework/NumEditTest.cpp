/*
 * Drives a TNumEdit with simulated keys, pastes, clicks and focus changes in a shown window, then
 * compares its text, caret, selection and painted form. NumEditTest shows the window and gives the
 * control the focus; the parameterised suites build on that by setting the decimals, then the text
 * and caret, and only then sending input. Other tests write values from code and move the focus to
 * a neighbouring edit, because the control shows a plain form while focused and a formatted one
 * without the focus. Parsing is tested on its own, without a window. Comma is the decimal
 * separator and full stop the thousands separator throughout.
 */
#include "../ui/UiTestSupport.h"

#include <C_Form5.h>
#include <NumEdit.h>

#include <ui/Clipboard.h>

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <string>

using uitest::s;

namespace {

// A simple window holding the numeric edit between two plain edits.
class NumWindow : public TF_Single_Form5 {
public:
    // The edits are created in the order before, num, after, and Qt's default tab order follows
    // creation. The range test relies on this when Tab has to lead from num to after.
    NumWindow()
    {
        auto* layout = new QVBoxLayout(clientArea());
        before = new ui::Edit(s("Edit1"), clientArea());
        num = new TNumEdit(s("NumEdit1"), clientArea());
        num->setMinimumWidth(160);
        after = new ui::Edit(s("Edit2"), clientArea());
        layout->addWidget(before);
        layout->addWidget(num);
        layout->addWidget(after);
        resize(300, 200);
        create();
    }
    ui::Edit* before;
    TNumEdit* num;
    ui::Edit* after;
};

class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, so no test sends keys to a window
        // that never became active. The window must be active first, since a widget in an inactive
        // one does not get the keyboard focus.
        ASSERT_TRUE(uitest::showActive(w));
        w.num->setFocus();
    }
    // Puts text and caret in place while the control has the focus, as if typed there.
    void at(const char* text, int caret)
    {
        // The caret goes second because writing the text moves it.
        w.num->setText(s(text));
        w.num->setCursorPosition(caret);
    }
    NumWindow w;
};

struct TypingCase {
    const char* name;
    int decimals;
    const char* text;
    // Caret positions count the characters in front of the caret, so 2 in "1234" lies between 2
    // and 3. A comma typed there gives "12,34" with the caret at 3, just behind the separator.
    int caret;
    const char* typed;
    const char* expected;
    int expectedCaret;
};

class NumEditTyping : public NumEditTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(NumEditTyping, KeysKeepTheNumberWellFormed)
{
    const TypingCase& c = GetParam();
    // The decimals come before the text: changing them rewrites the text in its fixed form, which
    // would spoil a starting text such as "1,2345" and its caret.
    w.num->setDecimals(c.decimals);
    at(c.text, c.caret);
    // Each character is sent as a key press of its own, so a refused one does not stop those after
    // it.
    QTest::keyClicks(w.num, s(c.typed));
    EXPECT_EQ(w.num->text(), s(c.expected));
    EXPECT_EQ(w.num->cursorPosition(), c.expectedCaret);
}

// The caret is expected to stay with its digit: a minus at 2 in "150" gives "-150" with the caret
// at 3. A comma at 1 in "12345" would leave four decimals, so the text is cut to "1,23". With the
// decimals already complete, 5 typed at 3 in "1,23" goes in before the 3 and pushes it out, giving
// "1,25". At the very end there is no later digit to give way, so the key is refused.
INSTANTIATE_TEST_SUITE_P(Cases, NumEditTyping,
    ::testing::Values(
        TypingCase{"MinusMakesNegativeKeepingTheDigit", 2, "150", 2, "-", "-150", 3},
        TypingCase{"MinusAgainMakesPositive", 2, "-150", 3, "-", "150", 2},
        TypingCase{"MinusOnEmptyChangesNothing", 2, "", 0, "-", "", 0},
        TypingCase{"MinusOnZeroChangesNothing", 2, "0,00", 1, "-", "0,00", 1},
        TypingCase{"SeparatorSplitsTheDigits", 2, "1234", 2, ",", "12,34", 3},
        TypingCase{"SeparatorCutsToTheDecimals", 2, "12345", 1, ",", "1,23", 2},
        TypingCase{"SecondSeparatorOnlyMovesTheCaret", 2, "12,34", 0, ",", "12,34", 3},
        TypingCase{"FullStopTypesTheSeparator", 2, "12", 2, ".", "12,", 3},
        TypingCase{"NoSeparatorWithoutDecimals", 0, "12", 2, ",.", "12", 2},
        TypingCase{"DigitAfterCompleteDecimalsRefused", 2, "1,23", 4, "5", "1,23", 4},
        TypingCase{"DigitInsideCompleteDecimalsReplacesTheLast", 2, "1,23", 3, "5", "1,25", 4},
        TypingCase{"DigitsInTheIntegerPart", 2, "1,23", 1, "45", "145,23", 3},
        TypingCase{"LettersAndBlanksRefused", 2, "12", 2, "a b", "12", 2},
        TypingCase{"NothingInFrontOfTheSign", 2, "-12", 0, "5", "-12", 0},
        TypingCase{"NothingInFrontOfASignOnZero", 2, "-0,00", 0, "5", "-0,00", 0},
        TypingCase{"BackspaceRemovesTheDigitBeforeTheCaret", 2, "123", 3, "\b", "12", 2},
        // The last digit gives way only when exactly Decimals follow the separator (more can
        // only be written by code: such a paste is refused).
        TypingCase{"DigitInsideCompleteFourDecimalsReplacesTheLast", 4, "1,2345", 3, "9", "1,2934", 4},
        TypingCase{"DigitInsideOverlongDecimalsIsInserted", 2, "1,2345", 3, "9", "1,29345", 4},
        // 16 integer digits and 2 decimals are the 18 significant digits the value holds.
        TypingCase{"NoMoreDigitsThanTheValueHolds", 2, "1234567890123456", 16, "7", "1234567890123456", 16}),
    [](const auto& param) { return std::string(param.param.name); });

// The expected text equals the starting text wherever the paste is refused, since a refusal takes
// nothing at all rather than the part that would fit.
struct PasteCase {
    const char* name;
    int decimals;
    const char* text;
    int caret; // -1: the whole text selected
    const char* clipboard;
    const char* expected;
};

// A paste goes in only when the text it makes is one that typing could have written.
class NumEditPasting : public NumEditTest, public ::testing::WithParamInterface<PasteCase> {
protected:
    void SetUp() override
    {
        NumEditTest::SetUp();
        const PasteCase& c = GetParam();
        w.num->setDecimals(c.decimals);
        // Selecting everything makes the paste replace the old text instead of joining it. That is
        // why "-7,25" can go in over "12,50", while a sign inside "12" is refused.
        at(c.text, c.caret < 0 ? 0 : c.caret);
        if (c.caret < 0)
            w.num->selectAll();
        ui::clipboard::setText(s(c.clipboard));
    }
};

TEST_P(NumEditPasting, CtrlVTakesOnlyWhatTypingCouldWrite)
{
    QTest::keyClick(w.num, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.num->text(), s(GetParam().expected));
}

// Runs the same cases through the context menu, so that the rules cannot hold for the shortcut
// alone.
TEST_P(NumEditPasting, MenuPasteTakesOnlyWhatTypingCouldWrite)
{
    const QPoint inside(5, w.num->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, w.num->mapToGlobal(inside));
    // The menu has to open without blocking: the test goes on right after sendEvent and finds the
    // menu as the active popup.
    QApplication::sendEvent(w.num, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // Only the start is compared, because Qt may append the shortcut to the text of a standard
        // menu action.
        if (action->text().startsWith(s("&Paste")))
            paste = action;
    }
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    // Triggering the action from code does not close the menu, and an open popup would catch the
    // input of later tests.
    menu->close();
    EXPECT_EQ(w.num->text(), s(GetParam().expected));
}

// A full stop counts as the decimal separator, as it does when typed, so "12.5" arrives as "12,5"
// and the line break is dropped. For the same reason "1.234,56" holds two separators and is
// refused. "1,2345" with two decimals leaves the field empty; it is not shortened to "1,23".
INSTANTIATE_TEST_SUITE_P(Cases, NumEditPasting,
    ::testing::Values(
        PasteCase{"DigitsGoInAtTheCaret", 2, "12", 1, "34", "1342"},
        PasteCase{"FullStopAndLineBreakAsTyped", 2, "", 0, "12.5\n", "12,5"},
        PasteCase{"SignedNumberReplacesTheWholeText", 2, "12,50", -1, "-7,25", "-7,25"},
        PasteCase{"NothingInFrontOfTheSign", 2, "-12", 0, "5", "-12"},
        PasteCase{"NoSignInsideTheNumber", 2, "12", 1, "-3", "12"},
        PasteCase{"NoSecondSeparator", 2, "12,5", 4, ",3", "12,5"},
        PasteCase{"NoMoreDecimalsThanTyped", 2, "", 0, "1,2345", ""},
        PasteCase{"NoSeparatorWithoutDecimals", 0, "12", 2, ",5", "12"},
        PasteCase{"NoThousandsSeparators", 2, "", 0, "1.234,56", ""},
        PasteCase{"NoLetters", 2, "12", 2, "3a", "12"},
        PasteCase{"NoMoreDigitsThanTheValueHolds", 2, "", 0, "12345678901234567890123456789", ""}),
    [](const auto& param) { return std::string(param.param.name); });

// The control filled with digits until not one more pixel is free inside its margins.
class NumEditAtTheEdge : public NumEditTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Fills the control twice over: first to learn how many digits 80 pixels take, then with a
    // right margin that uses up the pixels left over. Without the second step a narrow character
    // such as the comma might still find room.
    void SetUp() override
    {
        NumEditTest::SetUp();
        w.num->setFixedWidth(80);
        at("", 0);
        QTest::keyClicks(w.num, s("1111111111111111111111111111111"));
        full = w.num->text();
        // With two decimals the value holds 16 integer digits, so a text of fewer than 14 can only
        // have been stopped by the width.
        ASSERT_LT(full.size(), 14) << "the width, not the held digits, must stop the typing";
        // Narrow the room pixel by pixel for as long as the full text still goes in.
        int margin = 0;
        // Each round tries one pixel more than the margin known to work. If the text still fits
        // with 3 but loses a digit with 4, the loop ends with margin at 3.
        for (;; ++margin) {
            w.num->setTextMargins(0, 0, margin + 1, 0);
            at("", 0);
            QTest::keyClicks(w.num, full);
            if (w.num->text() != full)
                break;
        }
        // The failed round left a margin that is too wide and a shortened text, so both are put
        // back before the test starts.
        w.num->setTextMargins(0, 0, margin, 0);
        at("", 0);
        QTest::keyClicks(w.num, full);
        ASSERT_EQ(w.num->text(), full);
    }
    QString full;
};

TEST_P(NumEditAtTheEdge, NothingMoreGoesIn)
{
    const QString typed = s(GetParam());
    // "paste" is a keyword of this test, not text to type; it stands for pasting a single comma.
    if (typed == s("paste")) {
        ui::clipboard::setText(s(","));
        QTest::keyClick(w.num, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(w.num, typed);
    }
    EXPECT_EQ(w.num->text(), full);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumEditAtTheEdge, ::testing::Values("1", ",", "-", "paste"),
    [](const auto& param) {
        // gtest allows only letters, digits and underscores in test names, so the typed signs are
        // turned into words.
        const std::string typed = param.param;
        return typed == "1" ? std::string("Digit") : typed == "," ? std::string("Separator") : typed == "-" ? std::string("Sign") : std::string("Paste");
    });

// The value is a long double because the cases go up to 18 significant digits, more than a double
// can keep. The field plain is the text while focused, painted the one shown after the focus has
// gone.
struct ValueCase {
    const char* name;
    long double value;
    int decimals;
    const char* plain;
    const char* painted;
};

class NumEditValues : public NumEditTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(NumEditValues, WritingTheValueWritesItsFixedForm)
{
    const ValueCase& c = GetParam();
    w.num->setDecimals(c.decimals);
    // Starts from a text that no case expects, so a matching text must come from setValue.
    at("1", 1);
    w.num->setValue(c.value);
    EXPECT_EQ(w.num->text(), s(c.plain));
    EXPECT_EQ(w.num->selectedText(), s(c.plain)) << "written while focused: all selected";
    w.before->setFocus();
    EXPECT_EQ(w.num->paintedText(), s(c.painted));
}

// The sign is decided after rounding: -0.001 with two decimals becomes zero and loses it, while
// -0.005 rounds away from zero to "-0,01". The last case has 29 digits, of which 18 are held:
// 123456789012345678 is followed by a 9 and rounds up to 123456789012345679, and eleven zeros fill
// the remaining places.
INSTANTIATE_TEST_SUITE_P(Cases, NumEditValues,
    ::testing::Values(
        ValueCase{"NegativeRoundingToZeroHasNoSign", -0.001L, 2, "0,00", "0,00"},
        ValueCase{"NegativeZeroHasNoSign", -0.0L, 2, "0,00", "0,00"},
        ValueCase{"NegativeHalfRoundsAwayFromZero", -0.005L, 2, "-0,01", "-0,01"},
        ValueCase{"HalfRoundsAwayFromZero", 2.5L, 0, "3", "3"},
        ValueCase{"SeparatorsEveryThreeDigits", 1234567.891L, 2, "1234567,89", "1.234.567,89"},
        ValueCase{"SmallValueWithManyDecimals", 0.000123L, 8, "0,00012300", "0,00012300"},
        ValueCase{"EighteenDigitsKeptExactly", 1234567890123456.78L, 2, "1234567890123456,78", "1.234.567.890.123.456,78"},
        ValueCase{"DigitsBeyondTheHeldOnesAreZeros", 12345678901234567890123456789.0L, 2,
            "12345678901234567900000000000,00", "12.345.678.901.234.567.900.000.000.000,00"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(NumEditTest, EighteenDigitsReadBackExactly)
{
    w.num->setValue(1234567890123456.78L);
    EXPECT_EQ(w.num->value(), 1234567890123456.78L);
    // 16 integer digits and 2 decimals are compared for equality, without a tolerance, so any step
    // through double on the way would show.
    EXPECT_EQ(TNumEdit::parse(s("-9999999999999999,99")), -9999999999999999.99L);
}

TEST_F(NumEditTest, ValueThatIsNoNumberIsRefused)
{
    w.num->setValue(12);
    EXPECT_THROW(w.num->setValue(std::numeric_limits<long double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(w.num->setValue(std::numeric_limits<long double>::infinity()), std::invalid_argument);
    // The refusal must come before anything is written: the text of the earlier value is still
    // there after both exceptions.
    EXPECT_EQ(w.num->text(), s("12,00"));
}

// Without a selection a minus would turn "12,50" into "-12,50". With everything selected it starts
// a new number, so only the sign remains.
TEST_F(NumEditTest, MinusReplacesAWholeSelection)
{
    at("12,50", 0);
    w.num->selectAll();
    QTest::keyClicks(w.num, s("-"));
    EXPECT_EQ(w.num->text(), s("-"));
}

TEST_F(NumEditTest, NoMoreThanFitsCanBeTyped)
{
    w.num->setFixedWidth(60);
    at("", 0);
    QTest::keyClicks(w.num, s("12345678901234567890"));
    const QString kept = w.num->text();
    EXPECT_LT(kept.size(), 20);
    // This check ties the limit to the width; twenty digits would also exceed what the value
    // holds.
    EXPECT_LE(w.num->fontMetrics().horizontalAdvance(kept), 60);
}

struct ParseCase {
    const char* text;
    double expected;
};

class NumEditParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NumEditParsing, TextReadsAsValue)
{
    EXPECT_DOUBLE_EQ(TNumEdit::parse(s(GetParam().text)), GetParam().expected);
}

// Reading is more lenient than typing: what does not fit is passed over instead of failing. In
// "1.234,56" the full stop is skipped, in "1,2,3" the second comma is, giving 1.23. A minus counts
// only at the front, so "x-5" reads as 5. Text without digits gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, NumEditParsing,
    ::testing::Values(ParseCase{"", 0}, ParseCase{"abc", 0}, ParseCase{"-", 0}, ParseCase{"-12,5", -12.5},
                      ParseCase{"1.234,56", 1234.56}, ParseCase{"1,2,3", 1.23}, ParseCase{"x-5", 5},
                      ParseCase{"- 7", -7}));

TEST_F(NumEditTest, UnfocusedPaintsSeparatorsFocusedShowsPlainSelected)
{
    // The focus leaves first, because writing a value into the focused control selects it and
    // shows the plain form.
    w.before->setFocus();
    w.num->setValue(1234567.891);
    EXPECT_EQ(w.num->paintedText(), s("1.234.567,89"));
    w.num->setShowSeparator(false);
    EXPECT_EQ(w.num->paintedText(), s("1234567,89"));
    w.num->setShowSeparator(true);
    w.num->setValue(-1234.5);
    EXPECT_EQ(w.num->paintedText(), s("-1.234,50"));
    // Entering rewrites whatever the text holds in the plain fixed form.
    w.num->setText(s("01.234.567,891"));
    // Getting the focus drops the leading zero, the full stops and the third decimal, so
    // "01.234.567,891" becomes "1234567,89", all selected.
    w.num->setFocus();
    EXPECT_EQ(w.num->text(), s("1234567,89"));
    EXPECT_EQ(w.num->selectedText(), s("1234567,89"));
}

// The first and last column with ink inside the frame of a rendering of the widget.
std::pair<int, int> inkColumns(QWidget* widget)
{
    // The three outer pixels on each side are skipped so that the frame does not count as ink. A
    // picture without dark pixels gives -1 for both columns.
    const QImage image = widget->grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = 3; x < image.width() - 3; ++x) {
        for (int y = 3; y < image.height() - 3; ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                // One dark pixel is enough for a column. The first hit is kept, while last moves
                // on with every further column that has ink.
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

struct PaintCase {
    const char* name;
    bool showSeparator;
    Qt::Alignment alignment;
    const char* shown;
};

// Without the focus the control looks like a plain edit holding the formatted value.
class NumEditPainting : public NumEditTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(NumEditPainting, UnfocusedShowsTheFormattedValueInItsPlace)
{
    const PaintCase& c = GetParam();
    w.num->setValue(1234567890.5L);
    w.num->setShowSeparator(c.showSeparator);
    w.num->setAlignment(c.alignment);
    w.before->setFocus();
    // The reference gets the same parent, geometry and alignment, so its columns can be compared
    // directly with those of the control. Each widget is rendered by itself, so it does not matter
    // that they overlap.
    QLineEdit reference(w.clientArea());
    reference.setGeometry(w.num->geometry());
    reference.setAlignment(c.alignment);
    reference.setText(s(c.shown));
    reference.show();
    const auto [first, last] = inkColumns(w.num);
    const auto [refFirst, refLast] = inkColumns(&reference);
    // Two blank pictures would agree at -1, so the reference must be seen to have ink before the
    // comparison means anything.
    ASSERT_GE(refFirst, 0);
    // The edit keeps room for its caret at the right: a few pixels, where the separators or
    // another alignment move the text by ten and more.
    EXPECT_NEAR(first, refFirst, 4);
    EXPECT_NEAR(last, refLast, 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumEditPainting,
    ::testing::Values(PaintCase{"SeparatedRight", true, Qt::AlignRight, "1.234.567.890,50"},
        PaintCase{"PlainRight", false, Qt::AlignRight, "1234567890,50"},
        PaintCase{"SeparatedLeft", true, Qt::AlignLeft, "1.234.567.890,50"},
        PaintCase{"SeparatedCentred", true, Qt::AlignHCenter, "1.234.567.890,50"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(NumEditTest, DecimalsRewriteTheText)
{
    w.num->setValue(2.5);
    w.num->setDecimals(3);
    EXPECT_EQ(w.num->text(), s("2,500"));
    w.num->setDecimals(0);
    EXPECT_EQ(w.num->text(), s("3")); // half rounds away from zero
}

TEST_F(NumEditTest, ValueOutOfRangeKeepsTheFocusWithoutExit)
{
    int outOfRange = 0;
    int exits = 0;
    w.num->onOutOfRange = [&](QObject*) { ++outOfRange; };
    w.num->onExit = [&](QObject*) { ++exits; };
    w.num->setMinValue(1);
    w.num->setMaxValue(10);
    w.num->setValue(11);
    // Tab with 11 in a range of 1 to 10 reports the value once, keeps the focus and selects the
    // text for retyping. No exit is reported, as the control was not left.
    uitest::key(Qt::Key_Tab);
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(QApplication::focusWidget(), w.num);
    EXPECT_EQ(w.num->selectedText(), w.num->text());

    // The upper limit belongs to the range: 10 lets the focus go on and adds no second report.
    w.num->setValue(10);
    uitest::key(Qt::Key_Tab);
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(QApplication::focusWidget(), w.after);
}

TEST_F(NumEditTest, ClickThatFocusesSelectsAllLaterClickPlacesTheCaret)
{
    w.num->setValue(123);
    w.before->setFocus();
    // The click lands near the right edge, behind the text. The selection made on entering must
    // outlast the caret placement of that same click; only the second click clears it.
    QTest::mouseClick(w.num, Qt::LeftButton, {}, QPoint(w.num->width() - 8, w.num->height() / 2));
    EXPECT_EQ(w.num->selectedText(), s("123,00"));
    QTest::mouseClick(w.num, Qt::LeftButton, {}, QPoint(w.num->width() - 8, w.num->height() / 2));
    EXPECT_TRUE(w.num->selectedText().isEmpty());
}

TEST_F(NumEditTest, DeleteKeyRemovesTheNextCharacterAsOnX11)
{
    at("123,00", 0);
    // The X11 platform gives Delete the text "\x7f"; it is a key, not a character typed.
    QTest::sendKeyEvent(QTest::Click, w.num, Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);
    EXPECT_EQ(w.num->text(), s("23,00"));
}

// Coming back to the window is no new entering of the control.
TEST_F(NumEditTest, WindowReactivationKeepsWhatIsBeingTyped)
{
    // "12,3" is unfinished on purpose: a new entering would rewrite it as "12,30" and select it,
    // so both checks below would notice.
    at("12,3", 4);
    {
        // The inner block destroys the second window before the first one is activated again.
        NumWindow other;
        ASSERT_TRUE(uitest::showActive(other));
    }
    ASSERT_TRUE(uitest::showActive(w));
    ASSERT_EQ(QApplication::focusWidget(), w.num);
    EXPECT_EQ(w.num->text(), s("12,3"));
    EXPECT_TRUE(w.num->selectedText().isEmpty());
}

} // namespace
