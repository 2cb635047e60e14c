#include "../ui/UiTestSupport.h"

#include <C_Form5.h>
#include <NumEdit.h>

#include <gtest/gtest.h>

#include <QVBoxLayout>

using uitest::s;

namespace {

// A simple window holding the numeric edit between two plain edits.
class NumWindow : public TF_Single_Form5 {
public:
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
        ASSERT_TRUE(uitest::showActive(w));
        w.num->setFocus();
    }
    // Puts text and caret in place while the control has the focus, as if typed there.
    void at(const char* text, int caret)
    {
        w.num->setText(s(text));
        w.num->setCursorPosition(caret);
    }
    NumWindow w;
};

struct TypingCase {
    const char* name;
    int decimals;
    const char* text;
    int caret;
    const char* typed;
    const char* expected;
    int expectedCaret;
};

class NumEditTyping : public NumEditTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(NumEditTyping, KeysKeepTheNumberWellFormed)
{
    const TypingCase& c = GetParam();
    w.num->setDecimals(c.decimals);
    at(c.text, c.caret);
    QTest::keyClicks(w.num, s(c.typed));
    EXPECT_EQ(w.num->text(), s(c.expected));
    EXPECT_EQ(w.num->cursorPosition(), c.expectedCaret);
}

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
        TypingCase{"NothingInFrontOfTheSign", 2, "-12", 0, "5", "-12", 0}),
    [](const auto& param) { return std::string(param.param.name); });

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

INSTANTIATE_TEST_SUITE_P(Cases, NumEditParsing,
    ::testing::Values(ParseCase{"", 0}, ParseCase{"abc", 0}, ParseCase{"-", 0}, ParseCase{"-12,5", -12.5},
                      ParseCase{"1.234,56", 1234.56}, ParseCase{"1,2,3", 1.23}, ParseCase{"x-5", 5},
                      ParseCase{"- 7", -7}));

TEST_F(NumEditTest, UnfocusedPaintsSeparatorsFocusedShowsPlainSelected)
{
    w.before->setFocus();
    w.num->setValue(1234567.891);
    EXPECT_EQ(w.num->paintedText(), s("1.234.567,89"));
    w.num->setShowSeparator(false);
    EXPECT_EQ(w.num->paintedText(), s("1234567,89"));
    w.num->setShowSeparator(true);
    w.num->setValue(-1234.5);
    EXPECT_EQ(w.num->paintedText(), s("-1.234,50"));
    w.num->setValue(1234567.891);
    w.num->setFocus();
    EXPECT_EQ(w.num->text(), s("1234567,89"));
    EXPECT_EQ(w.num->selectedText(), s("1234567,89"));
}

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
    uitest::key(Qt::Key_Tab);
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(QApplication::focusWidget(), w.num);
    EXPECT_EQ(w.num->selectedText(), w.num->text());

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
    at("12,3", 4);
    {
        NumWindow other;
        ASSERT_TRUE(uitest::showActive(other));
    }
    ASSERT_TRUE(uitest::showActive(w));
    ASSERT_EQ(QApplication::focusWidget(), w.num);
    EXPECT_EQ(w.num->text(), s("12,3"));
    EXPECT_TRUE(w.num->selectedText().isEmpty());
}

} // namespace
