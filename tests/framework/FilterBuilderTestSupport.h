#pragma once

#include "BrowseTestSupport.h"
#include "FilterBuilderDriver.h"

#include <C_EntryGrid5.h>
#include <C_FiltroGlobal2.h>

#include <data/Query.h>
#include <ui/Application.h>
#include <ui/DBComboBox.h>
#include <ui/DBCtrlGrid.h>
#include <ui/DBGrid.h>
#include <ui/DBNavigator.h>
#include <ui/DataControls.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace filtertest {

using libtest::u;

// A browse window over the demo entries of one company, as a derived window builds one: a
// classic grid bound to the title sort, and a statement whose own WHERE sits inside an inline
// view, so that the filter's clause follows it.
class TF_Lancamentos : public TF_EntryGrid5 {
public:
    TF_Lancamentos()
        : TF_EntryGrid5(nullptr, u("F_Lancamentos"))
    {
        setCaption(u("Lançamentos"));
        auto* layout = new QVBoxLayout(clientArea());
        DBGrid1 = new ui::DBGrid(u("DBGrid1"), clientArea());
        layout->addWidget(DBGrid1);
        DBGrid1->setDataSource(DS_MainTable);
        for (const char* field : {"Número", "Documento", "Complemento", "Valor", "Data", "Alterado por"})
            DBGrid1->addColumn(u(field), u(field), 80);
        DBGrid1->applyColumns();
        MainTable->setSql(QStringList{
            u("SELECT /*PRG #0001*/ * FROM ("),
            u("SELECT LC.ID_LANCAMENTO_CONTABIL \"Número\", LC.DOCUMENTO \"Documento\", LC.COMPLEMENTO \"Complemento\","),
            u("       LC.VALOR \"Valor\", LC.DATA \"Data\", LC.USUARIO_ALTERACAO \"Alterado por\","),
            u("       LC.DOCUMENTO \"Nota \"\"fiscal\"\"\""),
            u("FROM KORVA_FIS.LANCAMENTO_CONTABIL LC"),
            u("WHERE LC.CODIGO_EMPRESA = :EMPRESA)"),
        });
        MainTable->paramByName(u("EMPRESA")).setInteger(1);
        setKeyPreview(true);
        DBGrid1->onTitleClick = [this](QObject*, int column) { CliqueTitulo(DBGrid1, column); };
        create();
    }

    ui::DBGrid* DBGrid1;
};

// One criterion as the browse window keeps it.
struct Row {
    const char* conector;
    const char* campo;
    const char* operador;
    QString valor1;
    QString valor2 = QString();
};

class FilterWindowFixture : public browsetest::BrowseDatabase {
protected:
    explicit FilterWindowFixture(testbackend::Backend backend) : browsetest::BrowseDatabase(backend) {}
    ~FilterWindowFixture() override
    {
        if (window)
            window->free();
    }

    void show()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Ctrl+F in the browse window; `user` acts in the builder while it is shown and must end it.
    void filter(const std::function<void(Builder&)>& user)
    {
        // From the browse window, as the user is after a dialog closed.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_TRUE(pressCtrlF(window, window->DBGrid1, user)) << "Ctrl+F showed no filter builder";
    }

    // The browse window's saved criteria replaced by `rows`, then Ctrl+F and OK.
    void filterWith(const std::vector<Row>& rows)
    {
        setSaved(rows);
        filter([](Builder& b) { b.ok(); });
    }

    void setSaved(const std::vector<Row>& rows)
    {
        data::Query& q = *window->Q_Criterio_Filtro2;
        q.close();
        q.open();
        for (const Row& r : rows) {
            q.append();
            q.fieldByName(u("conector")).setValue(u(r.conector));
            q.fieldByName(u("campo")).setValue(u(r.campo));
            q.fieldByName(u("operador")).setValue(u(r.operador));
            q.fieldByName(u("valor1")).setValue(r.valor1);
            q.fieldByName(u("valor2")).setValue(r.valor2);
            q.post();
        }
    }

    QStringList saved() const
    {
        QStringList out;
        data::Query& q = *window->Q_Criterio_Filtro2;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cols;
            for (int i = 0; i < q.fieldCount(); ++i)
                cols << q.field(i).asText().trimmed();
            out << cols.join(u("|"));
        }
        return out;
    }

    // The "Número" of the rows the window lists, in order.
    QStringList numbers() const
    {
        QStringList out;
        data::Query& q = *window->MainTable;
        if (!q.isActive())
            return {u("closed")};
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, 0).toText();
        return out;
    }

    // The same, by number.
    QStringList listed() const
    {
        QStringList out = numbers();
        std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return out;
    }

    // The statement's lines after the base statement.
    QStringList clause() const { return window->MainTable->sql().mid(6); }
    int linesWith(const char* marker) const { return window->MainTable->sql().filter(u(marker)).size(); }

    void clickTitle(int column)
    {
        QHeaderView* header = window->DBGrid1->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
        QCoreApplication::processEvents();
    }

    QPointer<TF_Lancamentos> window = new TF_Lancamentos;
};
class FilterWindow : public libtest::OnEachBackend<FilterWindowFixture> {};

} // namespace filtertest
