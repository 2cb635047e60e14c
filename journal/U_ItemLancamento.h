#pragma once

#include "C_ItemLancamento.h"
#include "ItemEditorLink.h"

#include <data/Value.h>

#include <cstdint>

// The entry item editor: edits the browser's current item, looks up the names of its codes,
// fills what the account decides and refuses an inactive cost object. The header editor creates
// one for each item command; while it lives the browser reaches it through its F_ItemLancamento.
class TF_ItemLancamento : public TCF_ItemLancamento, public ItemEditorLink {
    Q_OBJECT
public:
    TF_ItemLancamento(QWidget* owner, TF_Lancamento* browser);

    // The commitment code of the account last looked up (0: none).
    double codigo_empenho = 0;
    // 1: the unified chart's cost-object rule applies; read at every show.
    std::int32_t plano_contas_unificado = 0;

    void FormShow(QObject* sender) override;
    void verifica_conta_contabil(double codigoEmpenho);
    void ExibeCampoValor(std::int32_t vPermiteLancamentoME);
    void HabilitaCodigoAnalitico(bool usable);
    void AtualizaDiferenca(bool deleting);
    // Puts the origin selector on the origin with this code and shows the item's party name;
    // with no such origin the name stays as it was.
    void posicionaOrigem(const QString& code);

    void DBEdit2Exit(QObject* sender);
    void DBEdit2KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void SpeedButton1Click(QObject* sender);
    void DBEdit3Exit(QObject* sender);
    void DBEdit3KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void SpeedButton2Click(QObject* sender);
    void DBEdit1Exit(QObject* sender);
    void DBEdit1KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void SpeedButton8Click(QObject* sender);
    void cxDBLookupComboBox1PropertiesChange(QObject* sender);
    void DBEdit4Exit(QObject* sender);
    void DBEdit4KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void SpeedButton3Click(QObject* sender);
    void DBEdit6Exit(QObject* sender);
    void DBEdit7Exit(QObject* sender);

    // What the browser's item handlers ask of the open editor.
    void DBEdit2Exit() override;
    void focusExchangeDate() override;
    void verifica_conta_contabil() override;
    int possui_objeto_custo() const override;
    int possui_centro_custo() const override;
    double codigo_conta_contabil() const override;

private:
    bool itemEditing() const;
    double empresa() const;
    // The party name of the item's analytic code for the selector's origin.
    void mostraNomeAnalitico(const data::Value& key);
    void setUsable(QWidget* field, bool usable);
};
