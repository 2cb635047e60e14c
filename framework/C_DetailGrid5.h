#pragma once

#include "C_Global_Form5.h"

#include <ui/Menu.h>

#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

namespace data {
class Query;
}
namespace lang {
class TranslationTable;
}

// One slot of the states a read-only presentation saved: slot 0 holds the window's show
// handler, the others a command or grid with the state it had.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass; // "TSpeedButton", "TMenuItem" or "TDBGrid": selects what is restored
    bool Enabled = false;
    bool ReadOnly = false;
    ui::Notify OnShow;
};

// The base of the record-editing windows. The caller owns a query with cached updates and its
// data source; the window edits the query's current record in place (its data controls bind to
// the caller's data source) in one of four modes: new, alter, consult or delete. Saving posts
// the record and applies the cached updates inside a transaction; closing with unsaved changes
// asks whether to save. Without the user's update right an alter call shows the record with
// every command but the close command disabled.
//
// One instance may serve many calls: whatever a mode operation does not set again (the saved
// control states above all) carries over from the previous call.
//
// Handlers are virtual: a derived window overrides them and calls the inherited ones where it
// needs their steps. Its layout class adds controls, designates the initial control with
// setActiveControl() and calls create() last.
class TF_DetailGrid5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    static constexpr int SavedObjectsSlots = 513;

    explicit TF_DetailGrid5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_DetailGrid5"));

    ui::SpeedButton* B_Novo;
    ui::SpeedButton* B_Grava;
    QWidget* Template_Separator2;
    ui::SpeedButton* B_Sair;
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Novo1;
    ui::MenuItem* Grava1;
    ui::MenuItem* N1;
    ui::MenuItem* Sair1;
    // The list menu a descendant binds to its own list of detail rows; the base gives it no handlers.
    ui::PopupMenu* PopupMenu2;
    ui::MenuItem* Adiciona1;
    ui::MenuItem* Modifica1;
    ui::MenuItem* Exclui1;
    lang::TranslationTable* siLang_F_DetailGrid5;

    QPointer<data::Query> MainTable;
    QPointer<QWidget> FirstTabField;
    // Runs inside the save or delete transaction after the cached updates were applied and
    // before the commit: true for a deletion, false for a save.
    std::function<void(bool deleting)> OnCommit;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    std::array<TSavedObject, SavedObjectsSlots> SavedObjects;
    std::int32_t SavedObjectsCount = 0;
    bool SaveObjectsNow = false;

    // ---- mode operations; all but ExcluiRegistro show the window modally and return when it closes
    void NovoRegistro(data::Query& MTable);
    void AlteraRegistro(data::Query& MTable);
    void ConsultaRegistro(data::Query& MTable);
    // Retorno stands for the answer when Pergunta is false (mrYes, 6, deletes).
    void ExcluiRegistro(data::Query& MTable, bool Pergunta, std::int32_t Retorno);
    // Whether the window is showing its record for ConsultaRegistro: nothing may change it then.
    bool consultando() const { return consultando_; }

    // ---- record operations
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();

    // ---- handlers
    virtual void FormCreate(QObject* sender);
    virtual void FormShow(QObject* sender);
    virtual void FormActivate(QObject* sender);
    virtual void FormKeyPress(QObject* sender, QChar& key);
    virtual void FormClose(QObject* sender, ui::CloseAction& action);
    virtual void B_NovoClick(QObject* sender);
    virtual void B_GravaClick(QObject* sender);
    virtual void B_SairClick(QObject* sender);
    virtual void Novo1Click(QObject* sender);
    virtual void Grava1Click(QObject* sender);
    virtual void Sair1Click(QObject* sender);
    // Title click of a data grid (the sender) over a query: orders the query by the column.
    virtual void CliqueTitulo(QObject* sender, int column);

private:
    bool consultando_ = false;
    // MainTable, or a failure when no mode operation has set it.
    data::Query& mainTable() const;
    void readRights();
    void restoreSavedObjects();
    void applyReadOnlyPresentation();
    void cancelPendingEdit();
    // Undoes a failed save or delete: rolls back an open transaction, then `recover`. The
    // failure being handled is what the user must see, so a failure of this cleanup gives way
    // to it.
    void undoTransaction(const std::function<void()>& recover) noexcept;
    QString text(const char* id) const;
};
