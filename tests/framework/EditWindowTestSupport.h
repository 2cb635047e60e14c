#pragma once

#include "../search/SearchTestSupport.h"

#include <C_DetailGrid5.h>

#include <data/DataSource.h>
#include <data/DatabaseError.h>
#include <data/Query.h>
#include <data/UpdateSql.h>
#include <library/U_Datamodule_Library.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>

#include <QFormLayout>

#include <memory>

namespace edittest {

using libtest::u;
using searchtest::click;
using searchtest::clickTitle;
using searchtest::key;
using searchtest::type;

// A history editor over the demo database's KORVA_FIS.HISTORICO, made as the journal editors
// are made: data edits bound to the caller's data source, a leave check on the code, a grid of
// the entries (title click sorts it) and the code edit as the initial control.
class HistoryWindow : public TF_DetailGrid5 {
public:
    HistoryWindow(data::DataSource* histories, data::DataSource* entries)
        : TF_DetailGrid5(nullptr, u("F_Historico"))
    {
        setCaption(u("Histórico"));
        auto* form = new QFormLayout(clientArea());
        DBEdit_Codigo = new ui::DBEdit(u("DBEdit_Codigo"), clientArea());
        DBEdit_Codigo->bind(histories, u("Código"));
        DBEdit_Descricao = new ui::DBEdit(u("DBEdit_Descricao"), clientArea());
        DBEdit_Descricao->bind(histories, u("Descrição"));
        DBEdit_Tipo = new ui::DBEdit(u("DBEdit_Tipo"), clientArea());
        DBEdit_Tipo->bind(histories, u("Tipo"));
        DBGrid1 = new ui::DBGrid(u("DBGrid1"), clientArea());
        DBGrid1->setDataSource(entries);
        for (const char* column : {"Lançamento", "Data", "Empresa"})
            DBGrid1->addColumn(u(column), u(column));
        form->addRow(u("Código"), DBEdit_Codigo);
        form->addRow(u("Descrição"), DBEdit_Descricao);
        form->addRow(u("Tipo"), DBEdit_Tipo);
        form->addRow(DBGrid1);

        DBEdit_Codigo->onExit = [this](QObject* sender) { DBEdit_CodigoExit(sender); };
        DBGrid1->onTitleClick = [this](QObject* sender, int column) { CliqueTitulo(sender, column); };
        setActiveControl(DBEdit_Codigo);
        create();
    }

    void FormShow(QObject* sender) override
    {
        TF_DetailGrid5::FormShow(sender);
        shownBy << (sender ? sender->objectName() : QString());
    }

    // A code given must be positive; it is read from the field, so the typed text must be there.
    void DBEdit_CodigoExit(QObject*)
    {
        ++codeChecks;
        data::Field& code = MainTable->fieldByName(u("Código"));
        if (MainTable->state() == data::DataSetState::Browse || code.isNull() || code.asInteger() > 0)
            return;
        ui::messageBox(u("Código inválido"), ui::MsgIcon::Warning);
        throw data::Abort();
    }

    ui::DBEdit* DBEdit_Codigo;
    ui::DBEdit* DBEdit_Descricao;
    ui::DBEdit* DBEdit_Tipo;
    ui::DBGrid* DBGrid1;
    QStringList shownBy;
    int codeChecks = 0;
};

// The demo database as the connection "Data_Base", the caller's history query with cached
// updates and its data source (no automatic editing, as the journal's), the entries for the
// grid, and the window. New histories get their key and the single-sided flag as defaults.
class EditWindowFixture : public searchtest::SearchFixture {
protected:
    explicit EditWindowFixture(testbackend::Backend backend)
        : searchtest::SearchFixture(backend)
    {
        DataModule_Library = dm.get();
        histories.setObjectName(u("MainTable"));
        histories.setDatabaseName(u("Data_Base"));
        histories.setSql(QStringList{
            u("SELECT ID_HISTORICO \"Id\", CODIGO_HISTORICO \"Código\", DESCRICAO \"Descrição\", TIPO \"Tipo\","),
            u("       PERMITE_PARTIDA_SIMPLES \"Partida Simples\""),
            u("  FROM KORVA_FIS.HISTORICO"),
            u(" ORDER BY CODIGO_HISTORICO")});
        update.setInsertSql({u("INSERT INTO KORVA_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO, TIPO,"
                               " PERMITE_PARTIDA_SIMPLES)"),
                             u("VALUES (:\"Id\", :\"Código\", :\"Descrição\", :\"Tipo\", :\"Partida Simples\")")});
        update.setModifySql({u("UPDATE KORVA_FIS.HISTORICO SET CODIGO_HISTORICO = :\"Código\", DESCRICAO = :\"Descrição\","
                               " TIPO = :\"Tipo\", PERMITE_PARTIDA_SIMPLES = :\"Partida Simples\""),
                             u(" WHERE ID_HISTORICO = :\"OLD_Id\"")});
        update.setDeleteSql({u("DELETE KORVA_FIS.HISTORICO WHERE ID_HISTORICO = :\"OLD_Id\"")});
        histories.setCachedUpdates(true);
        histories.setUpdateObject(&update);
        histories.afterInsert = [](data::Query& q) {
            data::Query next;
            next.setDatabaseName(u("Data_Base"));
            next.setSql(u("SELECT NVL(MAX(ID_HISTORICO), 0) + 1 \"Id\" FROM KORVA_FIS.HISTORICO"));
            next.open();
            q.fieldByName(u("Id")).setValue(next.field(0).value());
            q.fieldByName(u("Partida Simples")).setValue(1);
        };
        source.setAutoEdit(false);
        source.setDataSet(&histories);
        histories.open();

        entries.setDatabaseName(u("Data_Base"));
        entries.setSql(u("SELECT ID_LANCAMENTO_CONTABIL \"Lançamento\", DATA \"Data\", CODIGO_EMPRESA \"Empresa\""
                         " FROM KORVA_FIS.LANCAMENTO_CONTABIL"));
        entrySource.setDataSet(&entries);
        entries.open();
        window = std::make_unique<HistoryWindow>(&source, &entrySource);
    }
    ~EditWindowFixture() override
    {
        window.reset();
        DataModule_Library = nullptr;
    }

    // The histories in the database, by code: "code:description|...".
    QString storedHistories()
    {
        return session
            .values(u("SELECT CODIGO_HISTORICO || ':' || DESCRICAO FROM KORVA_FIS.HISTORICO ORDER BY CODIGO_HISTORICO"))
            .join(QLatin1Char('|'));
    }
    bool findHistory(int code)
    {
        return histories.locate(u("Código"), {data::Value(code)});
    }
    // Sets the server's rights of the session's user (true = denied).
    void denyRights(bool insert, bool modify, bool remove)
    {
        session.exec(QStringLiteral("UPDATE KORVA.USUARIO_DIREITO SET NO_INSERT = %1, NO_UPDATE = %2, NO_DELETE = %3"
                                    " WHERE USERNAME = 'KORVA'")
                         .arg(int(insert))
                         .arg(int(modify))
                         .arg(int(remove)));
    }
    // Runs a mode operation and acts as the user once the window is up; the user must close it.
    template <class Mode>
    void asUser(std::function<void()> user, Mode mode)
    {
        searchtest::asUser(
            [this, user](QWidget*) {
                user();
                QCoreApplication::processEvents();
                if (window->isVisible()) {
                    ADD_FAILURE() << "the window is still open after the user's steps";
                    window->done(ui::mrCancel);
                }
            },
            mode);
    }
    QString focused() const
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    data::Query histories;
    data::UpdateSql update;
    data::DataSource source;
    data::Query entries;
    data::DataSource entrySource;
    std::unique_ptr<HistoryWindow> window;
};

} // namespace edittest
