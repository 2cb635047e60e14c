/*
 * Tests the preview window as a user works it, through its commands, its keys and the dialogs it
 * opens. Preview and dialogs block in their own event loops, so a test first arms whenModal with
 * its checks and only then makes the blocking call; the checks run from a timer inside that loop.
 * Dialogs opened from the preview are handled by a second whenModal armed within the first. The
 * fixture gives the tests the same 120-row listing.
 */
#include "ListingReport.h"
#include "ReportTestSupport.h"

#include "report/PageView.h"
#include "report/PreviewWindow.h"

#include "ui/MessageResponder.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace reporttest;
using report::PageView;
using report::PreviewWindow;

namespace {

// Runs `check` on the first modal window of type T once it is shown, then closes it whatever
// the check did, so that the call that opened it returns.
template <class T>
void whenModal(std::function<void(T*)> check)
{
    // The timer has no parent and frees itself once its window is found. Until then it polls every
    // 10 ms from whichever event loop is running, including that of a modal window.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        // The cast is null for a modal window of another type, so a watcher for a file dialog
        // keeps waiting while the preview is the active one.
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        // Stopped before the check runs, because a check may open another dialog; the timer would
        // otherwise fire in that dialog's loop and could start the check again. Deletion is
        // deferred since this code runs from the timer's own signal.
        timer->stop();
        timer->deleteLater();
        check(window);
        // An ASSERT that fails in the check leaves only the check, so control still gets here and
        // the window is closed.
        if (window->isVisible())
            window->reject();
    });
    timer->start();
}

void trigger(PreviewWindow* window, const char* command)
{
    auto* action = window->findChild<QAction*>(QString::fromLatin1(command));
    // A failed ASSERT returns from this function only, and the calling test goes on. When the
    // command opens a modal dialog, trigger returns after that dialog has closed.
    ASSERT_NE(action, nullptr) << command;
    action->trigger();
}

QString pageLabel(PreviewWindow* window)
{
    return window->findChild<QLabel*>(QStringLiteral("L_Pagina"))->text();
}

class Preview : public PdfTest {
protected:
    // The bands leave about 928 pixels of an A4 page for rows, or 54 rows of 17 pixels, so 120
    // rows fill two pages and end on a third.
    Preview() : rows(numberedRows(120)), listing(numberedColumns())
    {
        listing.report.setRows(&rows);
    }

    // The report is given a pointer to the rows, so they are declared first and outlive the
    // listing.
    report::MemoryRowSource rows;
    Listing listing;
};

TEST_F(Preview, OpensMaximisedWithTheWholePageInViewAndReturnsWhenClosed)
{
    // Proves that the checks ran; without it the test would pass if no preview ever opened.
    bool shown = false;
    whenModal<PreviewWindow>([&](PreviewWindow* window) {
        shown = true;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Visualização"));
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
        // The window system may apply the maximised size later, so this waits for it instead of
        // comparing at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() == window->screen()->availableGeometry(); }))
            << "the window does not fill the screen";
        QCoreApplication::processEvents();
        EXPECT_EQ(pageLabel(window), QStringLiteral("Página 1 de 3"));

        auto* area = window->findChild<QScrollArea*>(QStringLiteral("PageArea"));
        auto* view = window->findChild<PageView*>(QStringLiteral("PageView"));
        // Moves the page's rectangle from the view's coordinates into those of the viewport, so
        // the two can be compared.
        const QRectF page = view->pageRect().translated(view->pos());
        EXPECT_TRUE(QRectF(area->viewport()->rect()).contains(page));
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        // The page shows the report, not just a white sheet.
        const QImage shot = view->grab().toImage();
        int ink = 0;
        // Rounding the start up keeps the count inside the sheet. The light grey column header has
        // a lightness of 192, so it does not count as ink.
        for (int y = qCeil(view->pageRect().top()); y < view->pageRect().bottom(); ++y) {
            for (int x = qCeil(view->pageRect().left()); x < view->pageRect().right(); ++x)
                ink += shot.pixelColor(x, y).lightness() < 100;
        }
        EXPECT_GT(ink, 200);

        // Kept so that the whole-page command can be shown to return to exactly the opening scale
        // after the page-width one.
        const qreal wholePage = view->scale();
        trigger(window, "B_LarguraPagina");
        EXPECT_GT(view->scale(), wholePage);
        EXPECT_LE(view->pageRect().width(), area->viewport()->width());
        trigger(window, "B_PaginaInteira");
        EXPECT_DOUBLE_EQ(view->scale(), wholePage);
        trigger(window, "B_Fecha");
    });

    listing.report.preview();

    EXPECT_TRUE(shown);
}

TEST_F(Preview, PagesThroughTheDocument)
{
    whenModal<PreviewWindow>([&](PreviewWindow* window) {
        trigger(window, "B_Proxima");
        EXPECT_EQ(pageLabel(window), QStringLiteral("Página 2 de 3"));
        trigger(window, "B_Ultima");
        EXPECT_EQ(pageLabel(window), QStringLiteral("Página 3 de 3"));
        // On the last page there is nothing to move on to, so the command must be disabled; the
        // same holds for going back from page 1 below.
        EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("B_Proxima"))->isEnabled());
        QTest::keyClick(window, Qt::Key_PageUp);
        EXPECT_EQ(pageLabel(window), QStringLiteral("Página 2 de 3"));
        QTest::keyClick(window, Qt::Key_Home);
        EXPECT_EQ(pageLabel(window), QStringLiteral("Página 1 de 3"));
        EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("B_Anterior"))->isEnabled());
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    });
    listing.report.preview();
}

TEST_F(Preview, SavesAsPdfByDefault)
{
    // Has no suffix on purpose: the dialog's default suffix adds it, and the file is read back as
    // "saved.pdf".
    const QString target = path(QStringLiteral("saved"));
    whenModal<PreviewWindow>([&](PreviewWindow* window) {
        // Armed before the save command, which blocks until the file dialog closes.
        whenModal<QFileDialog>([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Arquivo PDF (*.pdf)"));
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("pdf"));
            // Typed as a user types it: the dialog reads folders in the background, and a
            // selection made in code can be undone when the folder's listing arrives.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(target);
            QTest::keyClick(name, Qt::Key_Return);
            EXPECT_FALSE(dialog->isVisible());
        });
        trigger(window, "B_Salva");
    });
    listing.report.preview();

    // Read only after the preview has returned, when saving is over. Index 2 is the third page,
    // where the last row must be.
    const PdfFacts pdf = inspectPdf(target + QStringLiteral(".pdf"));
    EXPECT_EQ(pdf.pages, 3);
    EXPECT_TRUE(pdf.pageTexts[2].contains(QStringLiteral("Linha 120")));
}

TEST_F(Preview, CancelledPrintDialogPrintsNothing)
{
    bool asked = false;
    whenModal<PreviewWindow>([&](PreviewWindow* window) {
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            asked = true;
            dialog->reject();
        });
        trigger(window, "B_Imprime");
        // Cancelling the print dialog must close that dialog alone and leave the preview open.
        EXPECT_TRUE(window->isVisible());
    });
    listing.report.preview();
    EXPECT_TRUE(asked);

    // The same dialog opened without a preview: here the cancel shows up as a false result.
    whenModal<QPrintDialog>([](QPrintDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(listing.report.printWithDialog());
}

TEST_F(Preview, SaveThatFailsReportsTheErrorAndKeepsTheWindowOpen)
{
    // Created before the preview opens so that it is in place when the save fails and the message
    // comes up.
    ui::MessageResponder answers;
    const QString target = path(QStringLiteral("missing-folder/saved.pdf"));
    whenModal<PreviewWindow>([&](PreviewWindow* window) {
        whenModal<QFileDialog>([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(target);
            QTest::keyClick(name, Qt::Key_Return);
        });
        trigger(window, "B_Salva");
        EXPECT_TRUE(window->isVisible());
    });
    listing.report.preview();

    // Exactly one message is expected. ASSERT stops the test here otherwise, so at(0) is not
    // reached on an empty list.
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked().at(0).text.contains(target)) << answers.asked().at(0).text.toStdString();
}

} // namespace
