#pragma once

#include "LibraryTestSupport.h"

#include <data/DataSource.h>
#include <data/Query.h>
#include <library/U_Datamodule_Library.h>
#include <ui/BusyCursor.h>
#include <ui/DataTableView.h>
#include <ui/MessageResponder.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace searchtest {

using libtest::u;

// The demo database on the backend, attached as the connection "Data_Base"; message boxes
// answered by the test (an error inside a dialog's handler lands in a plain message box here).
class SearchFixture : public testing::Test {
protected:
    explicit SearchFixture(testbackend::Backend backend) : session(backend)
    {
        dm->adoptHandle(session.nativeHandle(), session.engine());
    }

    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    ui::MessageResponder answers;
};

// Calls `open`, and acts as the user with `user` once the dialog is up and active. The user
// must end the dialog (or a search must accept a row).
template <class Open>
auto asUser(std::function<void(QWidget*)> user, Open open) -> decltype(open())
{
    libtest::ModalProbe probe([user](QWidget* w) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << "the dialog never became active";
        user(w);
    });
    return open();
}

inline void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target) {
        ADD_FAILURE() << "no window takes the key";
        return;
    }
    QTest::keyClick(target, k, modifiers);
    QCoreApplication::processEvents();
}

// Types into the focused control; letters outside ASCII arrive as the keyboard sends them, as
// key events carrying their text.
inline void type(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        ADD_FAILURE() << "no control takes the text";
        return;
    }
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(target, static_cast<char>(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

inline void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    QCoreApplication::processEvents();
}

inline void clickTitle(QTableView* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 5, 5));
    QCoreApplication::processEvents();
}

inline void clickCell(QTableView* grid, int row, int column, bool twice = false)
{
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    // A double click begins with a click: the press of the first click picks the cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// The texts of one column of a grid, top to bottom.
inline QStringList columnTexts(ui::DataTableView* grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->cellAt(r, column).text;
    return out;
}

// The cursor the screen showed each time the query behind `source` opened, for as long as this
// lives: a search or a sort shows the hourglass while its query runs.
class CursorAtOpen {
public:
    explicit CursorAtOpen(data::DataSource* source)
    {
        connection_ = QObject::connect(source, &data::DataSource::activeChanged, [this](bool active) {
            if (active)
                seen_.push_back(ui::currentCursor());
        });
    }
    ~CursorAtOpen() { QObject::disconnect(connection_); }
    CursorAtOpen(const CursorAtOpen&) = delete;
    CursorAtOpen& operator=(const CursorAtOpen&) = delete;

    // What the opens since the last call saw; each is "hourglass" or "default".
    QStringList take()
    {
        QStringList out;
        for (const ui::Cursor c : seen_)
            out << (c == ui::Cursor::Hourglass ? QStringLiteral("hourglass") : QStringLiteral("default"));
        seen_.clear();
        return out;
    }

private:
    QMetaObject::Connection connection_;
    std::vector<ui::Cursor> seen_;
};

// Closes a dialog that is still open after the user's steps, with Esc.
inline void escapeIfOpen(QWidget* w)
{
    QCoreApplication::processEvents();
    if (w->isVisible())
        key(Qt::Key_Escape);
}

} // namespace searchtest
