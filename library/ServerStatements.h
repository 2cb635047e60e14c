#pragma once

#include <QString>
#include <QStringList>

// The statements through which the library calls the ERP database server's objects, kept as
// the server expects them (Oracle dialect, line by line where a caller holds them as lines).
// Values always travel as parameters; the one exception is the role switch, whose password
// the server's syntax cannot take as a parameter (see Database1AfterConnect).
namespace library::statements {

inline QString setRolePrefix() { return QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY "); }
inline QString setNlsParameters() { return QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"); }
inline QString setEmpresa() { return QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"); }

inline QString nomeEmpresa()
{
    return QStringLiteral("select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
}
inline QStringList logotipoEmpresa()
{
    return {QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA"),
            QStringLiteral(" WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA")};
}
inline QString usuarioBanco() { return QStringLiteral("select user \"USER\" from dual"); }
inline QString empresaAtual() { return QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"); }
inline QString dataHoraServidor() { return QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"); }
inline QString proximoSequencial(const QString& sequence)
{
    return QStringLiteral("SELECT ") + sequence + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL");
}

inline QString sessionRows()
{
    return QStringLiteral("select * from korva.korva_session where name like '*BDE*%' order by n_value");
}
inline QString deleteSessionRows() { return QStringLiteral("delete korva.korva_session where name like '*BDE*%'"); }

inline QString mensagemErro() { return QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual"); }
inline QString gravaInconsistencia()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
        + QStringLiteral("END;");
}
inline QString zeraInconsistencia()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
        + QStringLiteral("  DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
}

} // namespace library::statements
