#pragma once

// What the browser's item handlers ask of the item editor open on its items: the editor
// registers itself with the browser that opened it while it is shown, so that with several
// browsers open each one talks to its own editor.
class ItemEditorLink {
public:
    virtual ~ItemEditorLink() = default;

    // The leave handler of the editor's branch field: shows the branch's description.
    virtual void DBEdit2Exit() = 0;
    // Puts the focus into the exchange-date field.
    virtual void focusExchangeDate() = 0;
    // Re-reads the account's facts into the editor's Q_ContaContabil and applies its
    // cost-object rule, with the editor's stored unified chart code.
    virtual void verifica_conta_contabil() = 0;
    // Facts of the account Q_ContaContabil holds after verifica_conta_contabil.
    virtual int possui_objeto_custo() const = 0;
    virtual int possui_centro_custo() const = 0;
    virtual double codigo_conta_contabil() const = 0;
};
