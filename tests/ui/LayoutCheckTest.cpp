// The layout check that the window tests run: each fault a user would see is found in a small
// window made to show it, and a sound window gives none.

#include "LayoutCheck.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One window to build and the fault it should give.
struct LayoutCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Builds the window's inside; the window is then shown at 240x120 unless the builder fixed
    // another size.
    std::function<void(QWidget&)> build;
    const char* fault; // a pattern that exactly one fault matches; empty: no fault
};

class LayoutCheck : public testing::TestWithParam<LayoutCase> {};

// The size is set before the builder runs, so that a builder can replace it, and events are
// processed after showing so that the layout has settled. Faults that do not match the pattern are
// let through: a broken window often gives several, and only the one under test is counted.
TEST_P(LayoutCheck, FindsWhatAUserSeesAsBroken)
{
    const LayoutCase& c = GetParam();
    QWidget window;
    window.resize(240, 120);
    c.build(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const QStringList faults = uitest::layoutFaults(&window);
    if (*c.fault == '\0')
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_EQ(faults.filter(QRegularExpression(QString::fromUtf8(c.fault))).size(), 1)
            << faults.join(QLatin1Char('\n')).toStdString();
}

// The name is what the fault texts begin with. A direct child of the window gets no parent prefix,
// so patterns can start with "^DBEdit1". The parent owns the control.
QLineEdit* edit(QWidget& parent, const char* name)
{
    auto* e = new QLineEdit(&parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* label(QWidget& parent, const char* name, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), &parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LayoutCheck,
    testing::Values(
        LayoutCase{"sound",
                   [](QWidget& w) {
                       auto* grid = new QGridLayout(&w);
                       grid->addWidget(label(w, "Label1", "Objeto Custo"), 0, 0);
                       grid->addWidget(edit(w, "DBEdit1"), 0, 1);
                       grid->addWidget(new QPushButton(QStringLiteral("&Grava"), &w), 1, 1);
                   },
                   ""},
        LayoutCase{"pictureBehindItsControls",
                   [](QWidget& w) {
                       // Must be created before the edit: the check takes the earlier sibling as
                       // the one underneath, and only a picture that wholly holds the later
                       // control is excused from overlapping.
                       QLabel* frame = label(w, "Image1", "");
                       QPixmap picture(200, 100);
                       picture.fill(Qt::white);
                       frame->setPixmap(picture);
                       // As large as the picture, since a label's minimum is its pixmap's size and
                       // less would count as squeezed.
                       frame->setGeometry(0, 0, 200, 100);
                       edit(w, "Memo1")->setGeometry(20, 20, 100, 24);
                   },
                   ""},
        // A window of fixed height whose layout asked for more after it got its size.
        LayoutCase{"squeezed",
                   [](QWidget& w) {
                       auto* column = new QVBoxLayout(&w);
                       // Keeps the layout from setting a minimum size on the window, which is then
                       // fixed too low for five edits. The window and other edits may be reported
                       // too; the pattern picks the middle one, whose width stays at 240 less the
                       // margins.
                       column->setSizeConstraint(QLayout::SetNoConstraint);
                       for (const char* name : {"DBEdit5", "DBEdit6", "cxDBDateEdit1", "DBEdit7", "DBEdit8"})
                           column->addWidget(edit(w, name));
                       w.setFixedSize(240, 60);
                   },
                   "^cxDBDateEdit1: 2\\d\\dx\\d+ is less than its minimum"},
        LayoutCase{"outside",
                   [](QWidget& w) { edit(w, "DBEdit1")->setGeometry(200, 10, 100, 24); },
                   "^DBEdit1: at 200,10 100x24 it lies outside"},
        LayoutCase{"overlapping",
                   [](QWidget& w) {
                       // The first edit reaches x 109 and y 33, the second starts at 60,20. Each
                       // pair is compared once, in order of creation, so DBEdit1 is named first.
                       edit(w, "DBEdit1")->setGeometry(10, 10, 100, 24);
                       edit(w, "DBEdit2")->setGeometry(60, 20, 100, 24);
                   },
                   "^DBEdit1 and DBEdit2 overlap$"},
        LayoutCase{"cutCaption",
                   [](QWidget& w) {
                       QLabel* l = label(w, "Label2", "Objeto Custo");
                       l->setMinimumSize(0, 0);
                       // With no layout the 30 pixels stay as set, too few for the text. The label
                       // is also below its size hint, which gives a second fault that the pattern
                       // leaves out.
                       l->setGeometry(10, 10, 30, 20);
                       l->setMinimumWidth(30);
                   },
                   "^Label2: its caption \"Objeto Custo\" needs"},
        LayoutCase{"cutButtonCaption",
                   [](QWidget& w) {
                       auto* b = new QPushButton(QStringLiteral("Inserir partida dobrada"), &w);
                       b->setObjectName(QStringLiteral("b_PartidaDobrada"));
                       b->setMinimumSize(10, 10);
                       // A push button needs its caption's width plus 4 pixels, far more than 60
                       // here.
                       b->setGeometry(10, 10, 60, 30);
                   },
                   "^b_PartidaDobrada: its caption \"Inserir partida dobrada\" needs"},
        LayoutCase{"cutColumnTitle",
                   [](QWidget& w) {
                       // The view does not own its model, so the window does.
                       auto* model = new QStandardItemModel(2, 2, &w);
                       model->setHorizontalHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Objeto Custo")});
                       auto* view = new QTableView(&w);
                       view->setObjectName(QStringLiteral("DBGrid2"));
                       view->setModel(model);
                       // Comes before the width is set, because a header raises a section to its
                       // minimum size. The model must be in place too, as it provides the
                       // sections.
                       view->horizontalHeader()->setMinimumSectionSize(10);
                       // The title needs its text width plus a margin on both sides; "Tipo" keeps
                       // its default width and fits.
                       view->setColumnWidth(1, 30);
                       auto* column = new QVBoxLayout(&w);
                       column->addWidget(view);
                   },
                   "^DBGrid2: the title \"Objeto Custo\" needs"}),
    [](const testing::TestParamInfo<LayoutCase>& c) { return std::string(c.param.name); });

} // namespace
