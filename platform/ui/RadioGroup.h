#pragma once

#include "Control.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace ui {

// A group of radio items with a value per item ("TcxRadioGroup"). A user's click selects the
// item and runs the click event.
class RadioGroup : public QGroupBox, public Control {
    Q_OBJECT
public:
    RadioGroup(const QString& name, QWidget* parent, const QString& caption = QString(),
               const QString& className = QStringLiteral("TcxRadioGroup"));

    // Values default to the captions.
    void setItems(const QStringList& captions, const QStringList& values = QStringList());
    int count() const { return captions_.size(); }
    QRadioButton* button(int index) const;
    void setColumns(int columns);
    void setShowFrame(bool show);
    // A group that is no tab stop takes the focus only by a click.
    void setTabStop(bool on);

    int itemIndex() const { return index_; }
    void setItemIndex(int index); // -1: none
    QString value() const;        // value of the chosen item, "" when none
    void setValue(const QString& value);

    Notify onChange;

protected:
    // Whether a user's click may change the choice now.
    virtual bool canChange() { return true; }
    // After a user's click changed the choice.
    virtual void changed() {}

private:
    void clicked(int index);
    void layoutButtons();

    QStringList captions_;
    QStringList values_;
    QButtonGroup* group_;
    QGridLayout* grid_;
    int columns_ = 1;
    int index_ = -1;
    bool tabStop_ = true;
};

} // namespace ui
