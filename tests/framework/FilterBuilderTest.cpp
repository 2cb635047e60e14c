#include "FilterBuilderTestSupport.h"

#include <QCursor>

using namespace filtertest;

namespace {

const char* const W = "/* Clausula WHERE */";
const char* const O = "/* Clausula ORDER BY */";

// ---- the window as the user finds it

TEST_F(FilterWindow, BuilderWindowControlsAndTexts)
{
    show();
    filter([&](Builder& b) {
        TF_FiltroGlobal2& f = b.b;
        EXPECT_EQ(f.caption(), u("Filtro"));
        EXPECT_EQ(f.size(), QSize(602, 309));
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_EQ(f.B_OK->caption(), u("&OK"));
        EXPECT_EQ(f.B_Cancela->caption(), u("&Cancela"));
        EXPECT_LT(f.B_OK->x(), f.B_Cancela->x());
        EXPECT_EQ(f.B_OK->width(), 76);
        EXPECT_EQ(f.Panel_ToolBar->height(), 37);
        EXPECT_EQ(f.Label1->text(), u("Critério de Seleção"));
        EXPECT_TRUE(f.Label1->font().bold());
        EXPECT_EQ(f.Label2->text(), u("Campo"));
        EXPECT_EQ(f.Label3->text(), u("Operador"));
        EXPECT_EQ(f.Label4->text(), u("Valor"));
        for (auto nb : {ui::NavigateButton::First, ui::NavigateButton::Prior, ui::NavigateButton::Next,
                        ui::NavigateButton::Last, ui::NavigateButton::Edit, ui::NavigateButton::Post,
                        ui::NavigateButton::Cancel})
            EXPECT_FALSE(f.DBNavigator1->button(nb)->isVisibleTo(&f));
        EXPECT_TRUE(f.DBNavigator1->button(ui::NavigateButton::Insert)->isVisibleTo(&f));
        EXPECT_TRUE(f.DBNavigator1->button(ui::NavigateButton::Delete)->isVisibleTo(&f));
        EXPECT_EQ(f.DBCtrlGrid1->rowCount(), 8);

        const auto items = [&](const char* list) {
            QStringList out;
            auto* l = b.at<ui::DBComboBox>(0, list);
            for (int i = 0; i < l->count(); ++i)
                out << l->itemText(i);
            return out;
        };
        EXPECT_EQ(items("DBComboBox3"), (QStringList{u("E"), u("OU")}));
        EXPECT_EQ(items("DBComboBox1"), window->MainTable->fieldNames());
        EXPECT_EQ(items("DBComboBox2"),
                  (QStringList{u("CONTENDO"), u("DENTRO"), u("DIFERENTE"), u("ENTRE"), u("FINALIZADO"), u("IGUAL"),
                               u("INICIADO"), u("MAIOR"), u("MAIOR IGUAL"), u("MENOR"), u("MENOR IGUAL"), u("NULO")}));
        // Left to right in a panel: connector, field, operator, value 1, value 2.
        int x = -1;
        for (const char* name : {"DBComboBox3", "DBComboBox1", "DBComboBox2", "DBEdit1", "DBEdit2"}) {
            QWidget* w = f.DBCtrlGrid1->control(0, u(name));
            EXPECT_GT(w->x(), x) << name;
            x = w->x();
        }
        EXPECT_EQ(b.at<ui::DBEdit>(0, "DBEdit2")->cursor().shape(), Qt::ForbiddenCursor);
        EXPECT_EQ(f.CampoDefault, u("Número"));
        b.cancel();
    });
}

// ---- the user's way through the builder

TEST_F(FilterWindow, UserBuildsTwoCriteriaAndTheWindowListsWhatTheyChose)
{
    show();
    filter([&](Builder& b) {
        b.insertRow();
        EXPECT_EQ(b.b.Q_Criterio().fieldByName(u("conector")).asText(), u("E"));
        EXPECT_EQ(b.b.Q_Criterio().fieldByName(u("operador")).asText(), u("IGUAL"));
        EXPECT_EQ(b.b.Q_Criterio().fieldByName(u("campo")).asText(), u("Número"));
        b.choose(0, "DBComboBox1", "Doc");
        b.choose(0, "DBComboBox2", "INI");
        b.type(0, "DBEdit1", u("NF"));
        b.insertRow();
        b.choose(0, "DBComboBox1", "Val");
        b.choose(0, "DBComboBox2", "MAIOR");
        b.type(0, "DBEdit1", u("800"));
        b.choose(1, "DBComboBox3", "OU");
        b.ok();
    });
    EXPECT_EQ(clause(), (QStringList{u(W), u("WHERE "), u("  \"Valor\" > 800"), u("OR  \"Documento\" LIKE 'NF%'")}))
        << "a row inserted goes before the current one";
    EXPECT_EQ(numbers(), (QStringList{u("1"), u("2"), u("7")}));
    EXPECT_EQ(saved(), (QStringList{u("E|Valor|MAIOR|800|"), u("OU|Documento|INICIADO|NF|")}));
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

} // namespace
