// A disabled command or field must look disabled: the toolbar's navy captions, a picture on a
// button and the coloured captions the windows give their labels keep their colour only while
// they can be used.

#include "DisabledLook.h"
#include "UiTestSupport.h"

#include <ui/Controls.h>
#include <ui/Form.h>
#include <ui/TextColour.h>

#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <functional>

using uitest::s;

namespace {

// A window as the framework builds one: a white panel with a toolbar, a label below.
class ToolWindow : public ui::Form {
public:
    ToolWindow()
        : ui::Form(nullptr, s("F_Ferramentas"))
    {
        auto* layout = new QVBoxLayout(this);
        panel = new ui::Panel(s("Panel_ToolBar"), this);
        panel->setColor(Qt::white);
        panel->setAutoFillBackground(true);
        auto* strip = new QVBoxLayout(panel);
        bar = new ui::ToolBar(s("ToolBar1"), panel);
        strip->addWidget(bar);
        layout->addWidget(panel);
        novo = bar->addButton(s("B_Novo"), s("&Novo"), s("Cria um novo registro"));
        pictured = bar->addButton(s("B_Imagem"), s("&Imprime"));
        QPixmap picture(16, 16);
        picture.fill(QColor(200, 30, 30));
        pictured->setIcon(QIcon(picture));
        label = new ui::Label(s("lbNome"), this, s("Nome da filial"));
        layout->addWidget(label);
        resize(300, 120);
        create();
    }

    ui::Panel* panel;
    ui::ToolBar* bar;
    ui::SpeedButton* novo;
    ui::SpeedButton* pictured;
    ui::Label* label;
};

struct LookCase {
    const char* name;
    std::function<QWidget*(ToolWindow&)> control;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class DisabledLook : public testing::TestWithParam<LookCase> {};

TEST_P(DisabledLook, DiffersFromTheEnabledOneAndIsGreyed)
{
    ToolWindow w;
    ASSERT_TRUE(uitest::showActive(w));
    QWidget* control = GetParam().control(w);
    EXPECT_TRUE(uitest::looksDisabledWhenDisabled(control));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DisabledLook,
    testing::Values(LookCase{"NavyCaptionOfAToolbarButton", [](ToolWindow& w) -> QWidget* { return w.novo; }},
                    LookCase{"ToolbarButtonWithAPicture", [](ToolWindow& w) -> QWidget* { return w.pictured; }},
                    LookCase{"LabelGivenANavyCaption",
                             [](ToolWindow& w) -> QWidget* {
                                 ui::setEnabledColour(w.label, QPalette::WindowText, QColor(0, 0, 128));
                                 return w.label;
                             }},
                    LookCase{"LabelOfAWindowWithBlackCaptions",
                             [](ToolWindow& w) -> QWidget* {
                                 ui::setEnabledColour(&w, QPalette::WindowText, Qt::black);
                                 return w.label;
                             }}),
    [](const auto& i) { return std::string(i.param.name); });

// The toolbar's captions stay navy while the button can be clicked, in an active window and in
// one behind another.
TEST(EnabledLook, ToolbarCaptionsAreNavyInTheActiveAndInactiveWindow)
{
    ToolWindow w;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(w.novo->palette().color(group, QPalette::ButtonText), QColor(0, 0, 128)) << group;
        EXPECT_EQ(w.novo->palette().color(group, QPalette::WindowText), QColor(0, 0, 128)) << group;
    }
    ASSERT_TRUE(uitest::showActive(w));
    const uitest::Ink ink = uitest::inkOf(w.novo->grab().toImage());
    EXPECT_EQ(ink.darkest, QColor(0, 0, 128)) << ink.darkest.name().toStdString();
}

} // namespace
