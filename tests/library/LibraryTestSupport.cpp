#include "LibraryTestSupport.h"

#include <server/Server.h>
#include <server/Sql.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace libtest {

const QString& rolePassword()
{
    static const QString password = [] {
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        const QString all = letters + QStringLiteral("0123456789");
        QString p(letters.at(QRandomGenerator::global()->bounded(letters.size())));
        while (p.size() < 29)
            p += all.at(QRandomGenerator::global()->bounded(all.size()));
        return p;
    }();
    return password;
}

ErpSession::ErpSession(const QString& user, double company, bool enableRole)
{
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open an in-memory database");
    server::createSchema(db_);
    server::install(db_, {user, company});
    server::loadDemo(db_);
    server::setRolePassword(db_, QStringLiteral("KORVA_USER"), rolePassword());
    if (enableRole) {
        server::sql::Statement role(db_, QStringLiteral("SELECT set_role('KORVA_USER', ?1)"));
        role.bind(1, rolePassword());
        role.run();
    }
}

ErpSession::~ErpSession()
{
    if (!db_)
        return;
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

bool ErpSession::closeCleanly()
{
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    const bool clean = sqlite3_close(db_) == SQLITE_OK;
    if (!clean)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    return clean;
}

void createDemoFile(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create the database file");
    server::createSchema(db);
    server::install(db, {QStringLiteral("KORVA"), 1.0});
    server::loadDemo(db);
    server::setRolePassword(db, QStringLiteral("KORVA_USER"), rolePassword());
    sqlite3_close(db);
}

void ErpSession::exec(const QString& sql)
{
    server::InternalScope internal(db_);
    server::sql::exec(db_, sql);
}

QString ErpSession::text(const QString& sql)
{
    server::InternalScope internal(db_);
    server::sql::Statement st(db_, sql);
    return st.step() ? st.text(0) : QString();
}

long long ErpSession::number(const QString& sql)
{
    server::InternalScope internal(db_);
    server::sql::Statement st(db_, sql);
    return st.step() ? st.integer(0) : -1;
}

void ErpSession::traceStatements()
{
    traced_.clear();
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
            // The driver's connection settings are no statements of the session.
            const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            if (!sql.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
                static_cast<QStringList*>(context)->append(sql);
            return 0;
        },
        &traced_);
}

ModalProbe::ModalProbe(std::function<void(QWidget*)> action)
    : timer_(new QTimer)
{
    timer_->setInterval(10);
    QObject::connect(timer_, &QTimer::timeout, timer_, [timer = timer_, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        action(modal);
    });
    timer_->start();
}

ModalProbe::~ModalProbe()
{
    delete timer_;
}

void writeSessionRow(ErpSession& s, const QString& name, const QString& value, double position)
{
    server::sql::Statement st(s.handle(),
                              QStringLiteral("INSERT INTO KORVA__KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"));
    st.bind(1, name).bind(2, value).bind(3, position);
    st.run();
}

} // namespace libtest
