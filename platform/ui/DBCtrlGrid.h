#pragma once

#include "Control.h"

#include <data/DataSource.h>

#include <QFrame>
#include <QList>
#include <QRect>

#include <functional>
#include <vector>

class QScrollBar;

namespace ui {

// One control of a control grid's panel template: `make` creates it on the panel it is given,
// under the name it is given, binds it to the grid's data source and sets its handlers; the
// grid places it at `geometry` (panel coordinates).
struct PanelItem {
    QString name;
    QRect geometry;
    std::function<QWidget*(const QString& name, QWidget* panel)> make;
};

// A column of panels, one per row of its data source's query ("TDBCtrlGrid"). rowCount()
// panels are shown at once and scroll with the rows, so that the current record's panel is
// always shown. Every panel holds its own controls, made from one template under the
// template's names (they share names across panels: find them through control()), each data
// control bound to its panel's row. The query keeps one edit buffer, for the current record:
// a control that gains the focus first makes its panel's row the current record (which posts
// the record being edited), and only the current record's controls take typing.
//
// The scroll bar, the mouse wheel and a click on a panel's free area move the current record;
// a focus inside the panels then follows to the same control of the current record's panel.
class DBCtrlGrid : public QFrame, public Control, public data::DataLink {
    Q_OBJECT
public:
    DBCtrlGrid(const QString& name, QWidget* parent, int rowCount = 3);

    int rowCount() const { return rowCount_; }
    // Builds the panels from the template, replacing any built before.
    void setPanelTemplate(std::vector<PanelItem> items);

    // Panels as shown from the top, 0 to rowCount() - 1.
    QFrame* panel(int index) const;
    // The query row (0-based) a panel shows, -1 when it shows none (and is hidden).
    int panelRow(int index) const;
    int topRow() const { return top_; }
    // A control of a panel by its template name (case ignored), or nullptr.
    QWidget* control(int panelIndex, const QString& name) const;
    // The control of that name in the current record's panel, or nullptr.
    QWidget* currentControl(const QString& name) const;
    // The control of that name in every panel, from the top (to set all of them alike).
    QList<QWidget*> controls(const QString& name) const;
    QScrollBar* scrollBar() const { return scrollBar_; }

protected:
    void activeChanged(bool) override { sync(); }
    void dataSetChanged() override { sync(); }
    void dataSetScrolled() override { sync(); }

    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Panel {
        QFrame* frame;
        std::vector<QWidget*> controls;
    };

    void buildPanels();
    void layoutPanels();
    void sync();
    void selectPanel(int index);
    // The user moved the current record from inside the grid.
    void userMoved(const std::function<void()>& move);
    int panelOf(const QWidget* widget) const;
    int currentPanel() const;

    std::vector<PanelItem> template_;
    std::vector<Panel> panels_;
    QScrollBar* scrollBar_;
    int rowCount_;
    int top_ = 0;
    bool syncing_ = false;
};

} // namespace ui
