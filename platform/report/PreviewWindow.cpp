/*
 * Shows a laid-out document in a scrollable page view, with a toolbar for zooming, paging,
 * printing and saving. Toolbar commands go through run, while the keyboard handler calls the
 * paging methods directly. Paging ends in showPage, which clamps the index and refreshes the
 * buttons and label; zooming ends in updateScale, which decides whether the window or the page
 * sets the view's size. The document is referenced, not copied, so it must outlive the window.
 */
#include "PreviewWindow.h"

#include "Output.h"
#include "PageView.h"

#include "ui/Handler.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

PreviewWindow::PreviewWindow(const Document& document, QWidget* parent) : QDialog(parent), document_(document)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(document.title.isEmpty() ? QStringLiteral("Visualização") : document.title);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Without a window manager (a bare X server) the maximised state alone does nothing, so the
    // window also takes the screen's whole working area itself.
    if (const QScreen* available = screen())
        setGeometry(available->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addCommand(QStringLiteral("B_PaginaInteira"), QStringLiteral("Página inteira"), &PreviewWindow::wholePage);
    addCommand(QStringLiteral("B_LarguraPagina"), QStringLiteral("Largura da página"), &PreviewWindow::pageWidth);
    addCommand(QStringLiteral("B_TamanhoReal"), QStringLiteral("100%"), &PreviewWindow::actualSize);
    first_ = addCommand(QStringLiteral("B_Primeira"), QStringLiteral("|<"), &PreviewWindow::firstPage);
    previous_ = addCommand(QStringLiteral("B_Anterior"), QStringLiteral("<"), &PreviewWindow::previousPage);
    next_ = addCommand(QStringLiteral("B_Proxima"), QStringLiteral(">"), &PreviewWindow::nextPage);
    last_ = addCommand(QStringLiteral("B_Ultima"), QStringLiteral(">|"), &PreviewWindow::lastPage);
    first_->setToolTip(QStringLiteral("Primeira página"));
    previous_->setToolTip(QStringLiteral("Página anterior"));
    next_->setToolTip(QStringLiteral("Próxima página"));
    last_->setToolTip(QStringLiteral("Última página"));
    addCommand(QStringLiteral("B_Imprime"), QStringLiteral("&Imprimir"), &PreviewWindow::printPages);
    addCommand(QStringLiteral("B_Salva"), QStringLiteral("&Salvar"), &PreviewWindow::save);
    addCommand(QStringLiteral("B_Fecha"), QStringLiteral("&Fechar"), &PreviewWindow::reject);
    // The commands come back in the order they were added, so the indices below depend on the
    // calls above: 0 to 2 zoom, 3 to 6 page, 7 to 9 print, save and close. Adding or moving a
    // command means adjusting 3, 6 and 7.
    const auto commands = actions();
    for (int i = 0; i < commands.size(); ++i) {
        if (i == 3 || i == 7)
            toolbar->addSeparator();
        toolbar->addAction(commands[i]);
        if (i == 6) {
            pageLabel_ = new QLabel(toolbar);
            pageLabel_->setObjectName(QStringLiteral("L_Pagina"));
            pageLabel_->setContentsMargins(8, 0, 8, 0);
            toolbar->addWidget(pageLabel_);
        }
    }

    view_ = new PageView(document, this);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("PageArea"));
    scroll_->setBackgroundRole(QPalette::Dark);
    // The scroll area takes over ownership of the view from the window.
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(scroll_, 1);

    // Comes last because showPage touches the view, the label and the four paging actions, which
    // must all exist by now.
    showPage(0);
    updateScale();
}

PreviewWindow::~PreviewWindow() = default;

// Creates an action owned by the window and routes its trigger through run to the given method.
// Adding it to the window is what lets the constructor fill the toolbar from actions().
QAction* PreviewWindow::addCommand(const QString& name, const QString& text, void (PreviewWindow::*slot)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, slot] { run([this, slot] { (this->*slot)(); }); });
    addAction(action);
    return action;
}

int PreviewWindow::page() const
{
    return view_->page();
}

void PreviewWindow::showPage(int index)
{
    // The inner max keeps the upper bound at 0 for an empty document; std::clamp needs a range
    // whose low end is not above its high end. With 5 pages, index 7 becomes 4.
    view_->setPage(std::clamp(index, 0, std::max(0, pageCount() - 1)));
    updateCommands();
}

void PreviewWindow::setZoom(Zoom zoom)
{
    zoom_ = zoom;
    updateScale();
}

void PreviewWindow::saveAs(const QString& path)
{
    writePdf(document_, path);
}

// The paging commands do no range checks of their own: going back from page 0 asks for -1, which
// showPage clamps to 0.
void PreviewWindow::firstPage() { showPage(0); }
void PreviewWindow::previousPage() { showPage(page() - 1); }
void PreviewWindow::nextPage() { showPage(page() + 1); }
void PreviewWindow::lastPage() { showPage(pageCount() - 1); }
void PreviewWindow::wholePage() { setZoom(Zoom::WholePage); }
void PreviewWindow::pageWidth() { setZoom(Zoom::PageWidth); }
void PreviewWindow::actualSize() { setZoom(Zoom::ActualSize); }

void PreviewWindow::save()
{
    QFileDialog dialog(this, QStringLiteral("Salvar relatório"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // PDF is the format offered first; it is also the only one written.
    dialog.setNameFilters({QStringLiteral("Arquivo PDF (*.pdf)")});
    // Added when the typed name has no extension, so "vendas" is saved as "vendas.pdf".
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveAs(dialog.selectedFiles().constFirst());
}

void PreviewWindow::printPages()
{
    printWithDialog(document_, this);
}

// Commands run from the event loop, which no exception may cross.
void PreviewWindow::run(const std::function<void()>& command)
{
    ui::runHandler(this, command);
}

void PreviewWindow::updateScale()
{
    // The whole page follows the window's size; the other zooms give the page its own size
    // and let the scroll bars show the rest.
    const bool whole = zoom_ == Zoom::WholePage;
    // When resizable, the view is stretched to the viewport and its own resizeEvent picks the
    // scale, so nothing more is needed for the whole page.
    scroll_->setWidgetResizable(whole);
    // Fitting must be off before the resize below, or the view's resizeEvent would replace the
    // scale chosen here.
    view_->setFitWholePage(whole);
    if (whole)
        return;
    qreal scale = 1;
    if (zoom_ == Zoom::PageWidth) {
        // Leave room for the vertical scroll bar that a page taller than the window needs.
        const int room = scroll_->maximumViewportSize().width() - 2 * PageView::kPadding
                         - scroll_->verticalScrollBar()->sizeHint().width();
        // A viewport of 1000 less 24 of padding and a scroll bar of 16 leaves 960; over a page 794
        // wide that is a scale of about 1.21.
        scale = std::max<qreal>(0.05, room / document_.pageSize.width());
    }
    view_->setScale(scale);
    // Must follow setScale, because pageSizeHint multiplies the page by the scale now in force.
    view_->resize(view_->pageSizeHint());
}

void PreviewWindow::updateCommands()
{
    const int current = page();
    const int count = pageCount();
    first_->setEnabled(current > 0);
    previous_->setEnabled(current > 0);
    // On the last of 5 pages 4 + 1 < 5 is false, and with no pages 0 + 1 < 0 is false too, so both
    // forward commands are disabled.
    next_->setEnabled(current + 1 < count);
    last_->setEnabled(current + 1 < count);
    // Indices start at 0 but the label counts from 1; an empty document reads 0 de 0.
    pageLabel_->setText(QStringLiteral("Página %1 de %2").arg(count == 0 ? 0 : current + 1).arg(count));
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Whole page is refitted by the view itself and actual size does not depend on the window, so
    // only page width is recomputed here.
    if (zoom_ == Zoom::PageWidth)
        updateScale();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: previousPage(); return;
    case Qt::Key_Home: firstPage(); return;
    case Qt::Key_End: lastPage(); return;
    default: QDialog::keyPressEvent(event);
    }
}

} // namespace report
