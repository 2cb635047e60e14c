/*
 * Runs a modal window that edits one record of a query lent by the caller. A mode operation stores
 * the query in MainTable, puts it into insert or edit state where the mode needs it, shows the
 * window and tidies up after it closes. Save commands first flush the focused control through
 * ExecutaOnExit, then Grava posts, applies and commits in one transaction. FormClose catches
 * whatever is still unsaved. A read-only alter call is prepared by SaveObjectsNow, carried out in
 * FormActivate, and undone by the next NovoRegistro from SavedObjects.
 */
#include "C_DetailGrid5.h"

#include "EnterKey.h"
#include "UserRights.h"

#include <data/Query.h>
#include <lang/TranslationTable.h>
#include <library/SessionRoutines.h>
#include <library/U_Datamodule_Library.h>
#include <ui/BusyCursor.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/MessageBox.h>

#include <QScopeGuard>

#include <stdexcept>

namespace {

// The literals are UTF-8 and some hold accented letters, as in "&Añade", so they are decoded
// explicitly.
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Accepts null, which counts as unable. A widget inside a hidden or disabled parent is refused
// too, because Qt reports the effective state.
bool canTakeFocus(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

bool isEditing(const data::Query& q)
{
    return q.state() == data::DataSetState::Edit || q.state() == data::DataSetState::Insert;
}

// Buttons are widgets and menu items are actions, with only QObject in common, so the kind is
// found by casting. Null or another kind of object is ignored.
void setCommandEnabled(QObject* command, bool enabled)
{
    if (auto* widget = qobject_cast<QWidget*>(command))
        widget->setEnabled(enabled);
    else if (auto* action = qobject_cast<QAction*>(command))
        action->setEnabled(enabled);
}

bool commandEnabled(const QObject* command)
{
    if (auto* widget = qobject_cast<const QWidget*>(command))
        return widget->isEnabled();
    if (auto* action = qobject_cast<const QAction*>(command))
        return action->isEnabled();
    return false;
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget* owner, const QString& name)
    : TF_Global_Form5(owner, name)
{
    setBorderStyle(ui::BorderStyle::Single, true, false);
    setClientSize(525, 347);
    setKeyPreview(true);

    B_Novo = ToolBar1->addButton(s("B_Novo"), s("&Novo"), s("Gravar e inserir um registro"));
    B_Grava = ToolBar1->addButton(s("B_Grava"), s("&Grava"), s("Gravar e fechar a tela"));
    Template_Separator2 = ToolBar1->addSeparator(s("Template_Separator2"), 8);
    B_Sair = ToolBar1->addButton(s("B_Sair"), s("&Sair"), s("Fechar a janela"));

    PopupMenu1 = new ui::PopupMenu(s("PopupMenu1"), this);
    Novo1 = PopupMenu1->addItem(s("Novo1"), s("&Novo"), QKeySequence(Qt::Key_Insert));
    Grava1 = PopupMenu1->addItem(s("Grava1"), s("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = PopupMenu1->addItem(s("N1"), s("-"));
    Sair1 = PopupMenu1->addItem(s("Sair1"), s("&Sair"), QKeySequence(Qt::Key_Escape));
    setPopupMenu(PopupMenu1);

    PopupMenu2 = new ui::PopupMenu(s("PopupMenu2"), this);
    Adiciona1 = PopupMenu2->addItem(s("Adiciona1"), s("&Adiciona"), QKeySequence(Qt::Key_Insert));
    Modifica1 = PopupMenu2->addItem(s("Modifica1"), s("&Modifica"), QKeySequence(Qt::Key_Return));
    Exclui1 = PopupMenu2->addItem(s("Exclui1"), s("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete));

    // Without the library data module the table gets a null dispatcher instead of the shared one.
    siLang_F_DetailGrid5 = new lang::TranslationTable(
        s("siLang_F_DetailGrid5"), this, DataModule_Library ? DataModule_Library->siLangDispatcher_Main : nullptr);
    // A button and its menu item get the same translations, listed as Portuguese, Spanish,
    // English. The strings below keep that order.
    for (const char* c : {"B_Novo", "Novo1"})
        siLang_F_DetailGrid5->addCaption(s(c), {s("&Novo"), s("&Nuevo"), s("&New")});
    for (const char* c : {"B_Sair", "Sair1"})
        siLang_F_DetailGrid5->addCaption(s(c), {s("&Sair"), s("&Salir"), s("E&xit")});
    siLang_F_DetailGrid5->addCaption(s("Adiciona1"), {s("&Adiciona"), s("&Añade"), s("&Adds")});
    siLang_F_DetailGrid5->addCaption(s("Exclui1"), {s("&Exclui"), s("&Borra"), s("&Delete")});
    siLang_F_DetailGrid5->addString(
        s("IDS_0"), {s("Deseja excluir registro?"), s("Desea borrar el registro?"), s("Do you delete record?")});
    siLang_F_DetailGrid5->addString(s("IDS_1"), {s("Dados alterados. Deseja gravar o registro?"),
                                                 s("Desea gravar el registro?"), s("Do you save record?")});

    // The lambdas call virtual methods, so an override in a derived window is reached without
    // binding the event again.
    onCreate = [this](QObject* sender) { FormCreate(sender); };
    onShow = [this](QObject* sender) { FormShow(sender); };
    onActivate = [this](QObject* sender) { FormActivate(sender); };
    onKeyPress = [this](QObject* sender, QChar& key) { FormKeyPress(sender, key); };
    onClose = [this](QObject* sender, ui::CloseAction& action) { FormClose(sender, action); };
    B_Novo->onClick = [this](QObject* sender) { B_NovoClick(sender); };
    B_Grava->onClick = [this](QObject* sender) { B_GravaClick(sender); };
    B_Sair->onClick = [this](QObject* sender) { B_SairClick(sender); };
    Novo1->onClick = [this](QObject* sender) { Novo1Click(sender); };
    Grava1->onClick = [this](QObject* sender) { Grava1Click(sender); };
    Sair1->onClick = [this](QObject* sender) { Sair1Click(sender); };
}

QString TF_DetailGrid5::text(const char* id) const
{
    return siLang_F_DetailGrid5->string(QLatin1String(id));
}

// ---- mode operations -------------------------------------------------------------------------

void TF_DetailGrid5::NovoRegistro(data::Query& MTable)
{
    MainTable = &MTable;
    readRights();
    // Undoes the locking that an earlier alter call without the update right left on this
    // instance. The count is cleared only afterwards, since it tells the loop how many slots are
    // filled; on a fresh instance it is 0 and nothing happens.
    restoreSavedObjects();
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
    // The insert comes before the window is shown, so the show handlers already find the new
    // record.
    Novo();
    showModal();
    // A record still in insert or edit state after closing is dropped here, so the caller does not
    // get its query back in the middle of an edit.
    cancelPendingEdit();
}

// Altera is called with or without the update right. When the right is missing, FormActivate locks
// the controls, FormClose asks nothing, and the final cancel drops the edit state.
void TF_DetailGrid5::AlteraRegistro(data::Query& MTable)
{
    MainTable = &MTable;
    readRights();
    // Only the show handler comes back here; the commands keep whatever state they have.
    if (!onShow)
        onShow = SavedObjects[0].OnShow;
    // Only a request: the locking itself is done by FormActivate once the window becomes active.
    SaveObjectsNow = NO_Update;
    Altera();
    showModal();
    cancelPendingEdit();
}

// Calls neither Novo nor Altera, so the query stays in the state it came in. The previous state of
// the four commands is remembered, so one that was already disabled is still disabled after the
// call.
void TF_DetailGrid5::ConsultaRegistro(data::Query& MTable)
{
    MainTable = &MTable;
    const std::array<QObject*, 4> commands{B_Grava, B_Novo, Grava1, Novo1};
    std::array<bool, 4> enabled{};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        enabled[i] = commandEnabled(commands[i]);
        setCommandEnabled(commands[i], false);
    }
    consultando_ = true;
    // The flag is cleared even when showModal throws; otherwise later new and save clicks on this
    // instance would be ignored.
    const auto consulted = qScopeGuard([this] { consultando_ = false; });
    showModal();
    for (std::size_t i = 0; i < commands.size(); ++i)
        setCommandEnabled(commands[i], enabled[i]);
}

void TF_DetailGrid5::ExcluiRegistro(data::Query& MTable, bool Pergunta, std::int32_t Retorno)
{
    // The user's answer replaces the Retorno passed in. With Pergunta false and Retorno 6 the
    // record is deleted unasked; another value returns before MainTable or the transaction is
    // touched.
    if (Pergunta)
        Retorno = ui::messageBox(text("IDS_0"), ui::MsgIcon::Confirmation, ui::MsgButtons::YesNo);
    if (Retorno != ui::mrYes)
        return;
    MainTable = &MTable;
    data::Connection& connection = MTable.connection();
    // Joins a transaction that is already open. The commit or rollback below then ends that one as
    // well.
    if (!connection.inTransaction())
        connection.startTransaction();
    try {
        // With cached updates the deletion is only local until applyUpdates sends it to the
        // server, so OnCommit runs when the server already has it.
        MTable.deleteRecord();
        MTable.applyUpdates();
        if (OnCommit)
            OnCommit(true);
        // Also when a server block has ended the transaction: a commit then fails if the
        // block rolled the deletion back, instead of passing for done.
        connection.commit();
    } catch (...) {
        // The deleted record comes back with every other change not yet saved.
        undoTransaction([this] { Cancela(); });
        throw;
    }
    // The cached changes are settled only after the commit has succeeded. Done earlier, a failed
    // commit would leave Cancela nothing to bring back.
    MTable.commitUpdates();
}

void TF_DetailGrid5::readRights()
{
    const UserRights rights = readUserRights();
    NO_Insert = rights.NO_Insert;
    NO_Update = rights.NO_Update;
    NO_Delete = rights.NO_Delete;
}

// Slot 0 carries only the show handler; controls start at slot 1. With a count of 3, slot 0 sets
// onShow and slots 1 and 2 restore a control each.
void TF_DetailGrid5::restoreSavedObjects()
{
    for (int k = 0; k < SavedObjectsCount; ++k) {
        const TSavedObject& slot = SavedObjects[static_cast<std::size_t>(k)];
        if (k == 0) {
            onShow = slot.OnShow;
            continue;
        }
        // The guarded pointer is null when the control was destroyed after its state was saved.
        if (!slot.SavedObject)
            continue;
        // The class name decides which saved field is meaningful: Enabled for commands, ReadOnly
        // for grids.
        if (slot.SavedClass == QLatin1String("TSpeedButton") || slot.SavedClass == QLatin1String("TMenuItem"))
            setCommandEnabled(slot.SavedObject, slot.Enabled);
        else if (slot.SavedClass == QLatin1String("TDBGrid"))
            if (auto* grid = qobject_cast<ui::DBGrid*>(slot.SavedObject.data()))
                grid->setReadOnly(slot.ReadOnly);
    }
}

void TF_DetailGrid5::cancelPendingEdit()
{
    // MainTable is a guarded pointer, so a query destroyed while the window was open is simply
    // skipped.
    if (MainTable && isEditing(*MainTable))
        MainTable->cancel();
}

// ---- record operations -----------------------------------------------------------------------

data::Query& TF_DetailGrid5::mainTable() const
{
    if (!MainTable)
        throw std::logic_error(QStringLiteral("%1: nenhuma tabela em edição").arg(objectName()).toStdString());
    return *MainTable;
}

void TF_DetailGrid5::Novo()
{
    mainTable().insert();
}

void TF_DetailGrid5::Altera()
{
    mainTable().edit();
}

// Throws when no mode operation has set a table, and rethrows a failed save after cleaning up, so
// callers reach their next step only once the record is committed.
void TF_DetailGrid5::Grava()
{
    data::Query& q = mainTable();
    data::Connection& connection = q.connection();
    if (!connection.inTransaction())
        connection.startTransaction();
    try {
        // Posting puts the record into the update cache and applyUpdates sends the cache to the
        // server; OnCommit needs both done to work with the stored row.
        q.post();
        q.applyUpdates();
        if (OnCommit)
            OnCommit(false);
        // Commits an open transaction, also one the caller opened; a transaction that a server
        // block already committed leaves nothing to do, one it rolled back fails here.
        connection.commit();
    } catch (...) {
        // The record goes back to editing with the user's values; its changes stay pending.
        undoTransaction([this] { Altera(); });
        throw;
    }
    q.commitUpdates();
}

// Discards every cached change of the query, not just those of the current record. Unlike Novo,
// Altera and Grava it accepts a missing table.
void TF_DetailGrid5::Cancela()
{
    if (MainTable)
        MainTable->cancelUpdates();
}

void TF_DetailGrid5::undoTransaction(const std::function<void()>& recover) noexcept
{
    // Rollback and recovery have separate try blocks, so a rollback that fails, for example
    // because the transaction has already ended, does not keep the record from being recovered.
    try {
        if (MainTable)
            MainTable->connection().rollback();
    } catch (...) {
    }
    try {
        if (MainTable)
            recover();
    } catch (...) {
    }
}

// Does what leaving the focused control would do, without the focus really moving on. An exception
// from the leave check passes to the caller, which is how a rejected value stops the save that
// would follow.
void TF_DetailGrid5::ExecutaOnExit()
{
    const QPointer<QWidget> control = activeControl();
    auto* edit = dynamic_cast<ui::DBEdit*>(control.data());
    ui::Notify leaveCheck;
    // The handler is taken out of the edit while the focus is removed, so it does not run at that
    // moment. It is called once, explicitly, after the typed text has reached its field.
    if (edit)
        std::swap(leaveCheck, edit->onExit);
    // Whatever the leave check does, the edit gets its handler back and the focus returns.
    const auto restore = qScopeGuard([&] {
        // The check may have destroyed, hidden or disabled the control, hence the guarded pointer
        // and the focus test.
        if (edit && control)
            edit->onExit = leaveCheck;
        if (canTakeFocus(control))
            setActiveControl(control);
    });
    // Taking the focus away hands the text being typed to its field.
    setActiveControl(nullptr);
    if (leaveCheck)
        leaveCheck(control);
}

// ---- handlers --------------------------------------------------------------------------------

void TF_DetailGrid5::FormCreate(QObject*)
{
    // An empty callback by default; a derived window sets its own after calling this handler.
    OnCommit = [](bool) {};
    // Read once, at creation, so the initial control must have been designated by then.
    FirstTabField = activeControl();
}

void TF_DetailGrid5::FormShow(QObject*)
{
    // Repeated at every show because the instance is reused and the focus may have been left
    // elsewhere.
    if (canTakeFocus(FirstTabField))
        setActiveControl(FirstTabField);
}

void TF_DetailGrid5::FormActivate(QObject*)
{
    if (!SaveObjectsNow)
        return;
    if (!isVisible())
        show();
    raise();
    applyReadOnlyPresentation();
    // Makes the locking happen once per request. If a later activation repeated it, the already
    // disabled states would overwrite the original ones in the slots.
    SaveObjectsNow = false;
}

void TF_DetailGrid5::applyReadOnlyPresentation()
{
    SavedObjects[0] = TSavedObject();
    SavedObjects[0].OnShow = onShow;
    // An empty onShow is also the sign by which AlteraRegistro knows it must take the handler back
    // from slot 0.
    onShow = nullptr;
    SavedObjectsCount = 1;
    for (const Component& c : components()) {
        QObject* o = c.object;
        // The two close commands are left out, so the user can still leave the locked window.
        const bool command = (c.className == QLatin1String("TSpeedButton") && o != B_Sair)
            || (c.className == QLatin1String("TMenuItem") && o != Sair1);
        auto* grid = c.className == QLatin1String("TDBGrid") ? qobject_cast<ui::DBGrid*>(o) : nullptr;
        if (!command && !grid)
            continue;
        // Past the last slot a component is still made read-only, but nothing will restore it.
        if (SavedObjectsCount < SavedObjectsSlots) {
            TSavedObject& slot = SavedObjects[static_cast<std::size_t>(SavedObjectsCount++)];
            slot = TSavedObject();
            slot.SavedObject = o;
            slot.SavedClass = c.className;
            // The state must be read before the control is locked below, or the lock itself would
            // be saved.
            if (grid)
                slot.ReadOnly = grid->readOnly();
            else
                slot.Enabled = commandEnabled(o);
        }
        if (grid)
            grid->setReadOnly(true);
        else
            setCommandEnabled(o, false);
    }
}

void TF_DetailGrid5::FormKeyPress(QObject*, QChar& key)
{
    enterMovesOn(*this, key);
}

void TF_DetailGrid5::FormClose(QObject*, ui::CloseAction& action)
{
    if (!MainTable || NO_Update)
        return;
    // Brings text still being typed into the record before the test for changes; otherwise a last
    // value not yet left would go unnoticed.
    if (isEditing(*MainTable))
        ExecutaOnExit();
    // No question without cached updates, or when nothing is pending and the current record is
    // unaltered. After a successful Grava the window therefore closes silently.
    if (!MainTable->cachedUpdates() || !(MainTable->updatesPending() || RegistroAlterado(MainTable)))
        return;
    switch (ui::messageBox(text("IDS_1"), ui::MsgIcon::Confirmation, ui::MsgButtons::YesNoCancel)) {
    case ui::mrYes:
        // A failed save throws out of this handler, with the record already back in edit state.
        Grava();
        break;
    case ui::mrNo:
        Cancela();
        break;
    default:
        // Cancel, or any answer other than yes and no, keeps the window open with the edit
        // untouched.
        action = ui::CloseAction::None;
        break;
    }
}

// A consulted record is not saved by any path: the commands are disabled, and a click made by
// code (a menu or a key of a descendant) stops here too.
void TF_DetailGrid5::B_NovoClick(QObject*)
{
    if (consultando_)
        return;
    // The order matters: typed text reaches the record, the record is saved, and only then does a
    // new one start. An exception in either of the first two steps leaves the user on the current
    // record.
    ExecutaOnExit();
    Grava();
    Novo();
    // The show handler prepares the new record as if the window had just opened. Its sender is
    // B_Novo, which lets a handler tell the two cases apart; it is empty while the window is
    // locked.
    if (onShow)
        onShow(B_Novo);
}

void TF_DetailGrid5::B_GravaClick(QObject*)
{
    if (consultando_)
        return;
    ExecutaOnExit();
    Grava();
    // Reached only when the save succeeded, so a failure leaves the window open.
    closeForm();
}

void TF_DetailGrid5::B_SairClick(QObject*)
{
    closeForm();
}

void TF_DetailGrid5::Novo1Click(QObject*)
{
    // Going through the button makes the menu follow whatever handler a derived window gives
    // B_Novo.
    B_Novo->click();
}

void TF_DetailGrid5::Grava1Click(QObject*)
{
    B_Grava->click();
}

void TF_DetailGrid5::Sair1Click(QObject*)
{
    B_Sair->click();
}

void TF_DetailGrid5::CliqueTitulo(QObject* sender, int column)
{
    const ui::BusyCursor busy(ui::Cursor::DatabaseWait);
    auto* grid = dynamic_cast<ui::DBGrid*>(sender);
    data::Query* query = grid ? grid->dataSet() : nullptr;
    // A sender that is not a grid, a grid without a query, or a column outside 0 to columnCount()
    // - 1 leaves the query alone.
    if (!query || column < 0 || column >= grid->columnCount())
        return;
    QString fieldName = grid->column(column).fieldName;
    const QString orderMarker = s("/* Clausula ORDER BY */");
    QStringList lines = query->sql();
    // The last line holding the order marker; one on the first line counts as none.
    int markerLine = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(orderMarker))
            markerLine = i;
    if (markerLine != 0)
        lines = lines.mid(0, markerLine);
    else
        lines << s("/* Clausula WHERE */");
    // Quotes inside the name are doubled to keep it one identifier: A"B becomes "A""B".
    lines << orderMarker << s("ORDER BY \"") + fieldName.replace(QLatin1Char('"'), s("\"\"")) + QLatin1Char('"');
    query->setSql(lines);
    query->open();
}
