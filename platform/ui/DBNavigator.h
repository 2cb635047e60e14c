#pragma once

#include "Control.h"

#include <data/DataSource.h>

#include <QWidget>

#include <map>
#include <vector>

class QHBoxLayout;
class QToolButton;

namespace ui {

enum class NavigateButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel };

// A row of buttons that move and edit the query of its data source ("TDBNavigator"). Only
// the visible buttons are shown; each is enabled when its action makes sense in the query's
// state. The buttons never take the focus, so a control being typed in hands its text over
// when the action posts. Delete asks "Excluir registro?" first unless confirmation is off.
class DBNavigator : public QWidget, public Control, public data::DataLink {
    Q_OBJECT
public:
    DBNavigator(const QString& name, QWidget* parent);

    // Binds the navigator to a data source (hides DataLink's: the buttons follow at once).
    void setDataSource(data::DataSource* source);

    // The buttons shown, in the navigator's fixed order whatever the order given.
    void setVisibleButtons(const std::vector<NavigateButton>& buttons);
    void setConfirmDelete(bool on) { confirmDelete_ = on; }
    bool confirmDelete() const { return confirmDelete_; }

    // The button of an action (hidden ones too); its object name is "nb" + the action
    // ("nbInsert", "nbDelete").
    QToolButton* button(NavigateButton which) const;
    // The action as a click performs it; exceptions propagate to the caller.
    void btnClick(NavigateButton which);

protected:
    void activeChanged(bool) override { refresh(); }
    void dataSetChanged() override { refresh(); }
    void dataSetScrolled() override { refresh(); }
    void stateChanged() override { refresh(); }

private:
    void refresh();
    bool canRun(NavigateButton which) const;

    std::map<NavigateButton, QToolButton*> buttons_;
    QHBoxLayout* layout_;
    bool confirmDelete_ = true;
};

} // namespace ui
