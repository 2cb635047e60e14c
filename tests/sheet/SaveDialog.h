#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace sheettest {

// Answers the next save dialog once it is up, as a user does: types the name into its name
// field and presses Enter; an empty name cancels it. What the dialog offered (its name
// filters) lands in `offered`, when given.
inline void answerSaveDialog(const QString& name, std::shared_ptr<QStringList> offered = {})
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, offered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (offered)
            *offered = dialog->nameFilters();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed, not selected in code: the dialog reads folders in the background, and a
        // selection made in code can be undone when the folder's listing arrives.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer->start();
}

} // namespace sheettest
