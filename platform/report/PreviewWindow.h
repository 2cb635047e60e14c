#pragma once

#include "Layout.h"

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QScrollArea;

namespace report {

class PageView;

// The report's preview: opens maximised with the whole first page in view, pages through the
// document, prints it and saves it (as PDF). exec() returns when the user closes the window.
// Failures of its commands go through the window toolkit's handler boundary to the
// application's exception handler.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { WholePage, PageWidth, ActualSize };

    explicit PreviewWindow(const Document& document, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    int page() const;
    int pageCount() const { return static_cast<int>(document_.pages.size()); }
    void showPage(int index);
    Zoom zoom() const { return zoom_; }
    void setZoom(Zoom zoom);

    // Writes the whole document to a PDF file; throws ReportError on failure.
    void saveAs(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* addCommand(const QString& name, const QString& text, void (PreviewWindow::*slot)());
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void wholePage();
    void pageWidth();
    void actualSize();
    void save();
    void printPages();
    void run(const std::function<void()>& command);
    void updateScale();
    void updateCommands();

    const Document& document_;
    Zoom zoom_ = Zoom::WholePage;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QAction* first_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
};

} // namespace report
