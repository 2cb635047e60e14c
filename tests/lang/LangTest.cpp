/*
 * Checks two separate ways in which texts change language at run time. In the first, a form
 * carries a translation table tied to a dispatcher, and switching the dispatcher's language must
 * reach the form's controls, menu, caption and named strings. In the second, a localizer file
 * written to a temporary directory replaces the built-in texts of the window layer, which message
 * boxes then show. Those built-in texts are shared by the whole process, so the localizer tests
 * reset them after each run.
 */
#include "../ui/UiTestSupport.h"

#include <lang/Dispatcher.h>
#include <lang/Localizer.h>
#include <lang/TranslationTable.h>

#include <ui/BuiltinTexts.h>
#include <ui/Controls.h>
#include <ui/Form.h>
#include <ui/Menu.h>
#include <ui/MessageBox.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using uitest::s;
using uitest::sl;

namespace {

// A window with a translation table as the browse window base carries one.
class TranslatedForm : public ui::Form {
public:
    explicit TranslatedForm(lang::Dispatcher* d)
        : Form(nullptr, s("F_EntryGrid5"))
    {
        setCaption(s("Janela"));
        auto* bar = new ui::ToolBar(s("ToolBar1"), this);
        novo = bar->addButton(s("B_Novo"), s("&Novo"), s("Cria um novo registro"));
        pesquisa = bar->addButton(s("B_Pesquisa_Principal"), s("&Pesquisa"));
        menu = new ui::PopupMenu(s("PopupMenu1"), this);
        novo1 = menu->addItem(s("Novo1"), s("&Novo"));
        table = new lang::TranslationTable(s("siLang_F_EntryGrid5"), this, d);
        // Rows find their target by component name, and the cells stand for languages 1, 2 and 3
        // in that order: Portuguese, Spanish, English.
        table->addCaption(s("B_Novo"), sl({"&Novo", "&Nuevo", "&New"}));
        table->addCaption(s("Novo1"), sl({"&Novo", "&Nuevo", "&New"}));
        table->addCaption(s("B_Pesquisa_Principal"), sl({"&Pesquisa", "", ""}));
        // The form's own name serves as the key for its window caption.
        table->addCaption(s("F_EntryGrid5"), sl({"Janela", "Ventana", "Window"}));
        table->addHint(s("B_Novo"), sl({"Cria um novo registro", "", ""}));
        // The blank at the end of the first cell is deliberate test data: the string must come
        // back untrimmed.
        table->addString(s("IDS_0"), sl({"Listagem ", "Listado", "Report"}));
        table->addString(s("IDS_1"), sl({"Dados alterados", "", "Data changed"}));
    }
    ui::SpeedButton* novo;
    ui::SpeedButton* pesquisa;
    ui::PopupMenu* menu;
    ui::MenuItem* novo1;
    lang::TranslationTable* table;
};

TEST(Translations, SwitchingTheLanguageSwitchesOpenAndLaterWindows)
{
    lang::Dispatcher d;
    TranslatedForm open(&d);
    open.show();
    d.setActiveLanguage(3);
    EXPECT_EQ(open.novo->text(), s("&New"));
    EXPECT_EQ(open.novo1->caption(), s("&New"));
    EXPECT_EQ(open.caption(), s("Window"));
    // Built while language 3 is already active, with no switch before the check, so the English
    // text must come from construction alone.
    TranslatedForm later(&d);
    EXPECT_EQ(later.novo->text(), s("&New"));
    d.setActiveLanguage(2);
    EXPECT_EQ(open.novo->text(), s("&Nuevo"));
    EXPECT_EQ(later.novo1->caption(), s("&Nuevo"));
    d.setActiveLanguage(1);
    EXPECT_EQ(later.caption(), s("Janela"));
}

struct StringCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    int language;
    const char* id;
    const char* expected;
};

class NamedStrings : public ::testing::TestWithParam<StringCase> {};

TEST_P(NamedStrings, ActiveLanguageWithPortugueseFallback)
{
    lang::Dispatcher d;
    TranslatedForm f(&d);
    d.setActiveLanguage(GetParam().language);
    EXPECT_EQ(f.table->string(s(GetParam().id)), s(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedStrings,
    ::testing::Values(StringCase{"Portuguese", 1, "IDS_0", "Listagem "},
                      StringCase{"Spanish", 2, "IDS_0", "Listado"},
                      StringCase{"English", 3, "IDS_0", "Report"},
                      StringCase{"EmptyCellFallsBack", 2, "IDS_1", "Dados alterados"},
                      StringCase{"NameWithoutCase", 3, "ids_1", "Data changed"},
                      StringCase{"UnknownName", 3, "IDS_9", ""},
                      StringCase{"LanguageOutOfRangeIsPortuguese", 7, "IDS_0", "Listagem "}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Translations, EmptyCaptionCellShowsThePortugueseText)
{
    lang::Dispatcher d;
    TranslatedForm f(&d);
    d.setActiveLanguage(3);
    EXPECT_EQ(f.pesquisa->text(), s("&Pesquisa"));
    EXPECT_EQ(f.novo->toolTip(), s("Cria um novo registro"));
}

class Localizer : public ::testing::Test {
protected:
    // Without this, texts loaded by one test would still be in force in the next, and the checks
    // for built-in Portuguese would fail.
    void TearDown() override { ui::resetBuiltinTexts(); }

    void write(const char* content)
    {
        // The file object closes when the helper returns, so the content is on disk before
        // loadFrom reads it.
        QFile f(dir.filePath(lang::Localizer::fileName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir dir;
};

TEST_F(Localizer, FileTakesItsLanguageOneIntoMessageBoxes)
{
    // The section is picked by an index counted from 0, so language one is the second section,
    // Español: the box must show its Sí and No, not Sim and Não. The unknown key must not make the
    // load fail.
    write("; window layer texts\n"
          "[Português]\nMessageBox.Yes=&Sim\nMessageBox.No=&Não\n"
          "[Español]\nMessageBox.Yes=&Sí\nMessageBox.No=&No\nUnknown.Key=x\n"
          "[English]\nMessageBox.Yes=&Yes\n");
    ASSERT_TRUE(lang::Localizer::loadFrom(dir.path()));

    QStringList shown;
    // The message box blocks its caller, so the check is queued first and runs inside the box's
    // own event loop, where it also clicks the button that ends the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QAbstractButton* no = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            shown << b->text();
            if (b->text() == s("&No"))
                no = b;
        }
        ASSERT_NE(no, nullptr);
        no->click();
    });
    const int answer = ui::messageBox(s("Deseja excluir registro?"), ui::MsgIcon::Confirmation, ui::MsgButtons::YesNo);
    EXPECT_EQ(answer, ui::mrNo);
    // Button order differs between platform styles, so the texts are sorted before they are
    // compared.
    shown.sort();
    EXPECT_EQ(shown, sl({"&No", "&Sí"}));
}

TEST_F(Localizer, FileWithFewerLanguagesTakesItsLast)
{
    // With a single section, index 1 is past the end and the last section, here the only one, is
    // used. A key the file lacks keeps its built-in text, hence the Portuguese Yes.
    write("[Español]\nDatePicker.Today=Hoy\n");
    ASSERT_TRUE(lang::Localizer::loadFrom(dir.path()));
    EXPECT_EQ(ui::builtinText(ui::BuiltinText::DateToday), s("Hoy"));
    EXPECT_EQ(ui::builtinText(ui::BuiltinText::MessageYes), s("&Sim"));
}

TEST_F(Localizer, NoFileKeepsTheBuiltInTexts)
{
    EXPECT_FALSE(lang::Localizer::loadFrom(dir.path()));
    // A file without a section counts as a failed load, just like an absent one, and neither may
    // disturb the built-in texts.
    write("just words, no section\n");
    EXPECT_FALSE(lang::Localizer::loadFrom(dir.path()));
    EXPECT_EQ(ui::builtinText(ui::BuiltinText::MessageYes), s("&Sim"));
    EXPECT_EQ(ui::builtinText(ui::BuiltinText::DateToday), s("Hoje"));
}

} // namespace
