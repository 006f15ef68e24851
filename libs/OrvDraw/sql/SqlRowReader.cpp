#include "SqlRowReader.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// An identifier as an SQL quoted name: nothing in it can leave the quotes.
QString QuoteIdent(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

bool KvtReadSqlRow(const QString& db, const QString& table, const QString& column, long long offset, QString* value,
                   bool* found, QString* why)
{
    *found = false;
    static QAtomicInt s_counter;
    const QString name = QStringLiteral("kvt_vartext_%1").arg(s_counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        d.setDatabaseName(db);
        d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!d.open()) {
            *why = QStringLiteral("cannot open the database ") + db + QStringLiteral(": ") + d.lastError().text();
        } else {
            QSqlQuery q(d);
            // Tables only: a view is a query the file brings, which may never end.
            q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
            q.addBindValue(table);
            const bool isTable = q.exec() && q.next();
            q.finish();
            if (!isTable) {
                *why = QStringLiteral("no table ") + table + QStringLiteral(" in the database ") + db;
            } else {
                // The column is named with its table: SQLite would read an
                // unknown bare name in double quotes as a text literal.
                q.prepare(QStringLiteral("SELECT ") + QuoteIdent(table) + QLatin1Char('.') + QuoteIdent(column) +
                          QStringLiteral(" FROM ") + QuoteIdent(table) +
                          QStringLiteral(" ORDER BY rowid LIMIT 1 OFFSET ?"));
                q.addBindValue(offset);
                if (!q.exec()) {
                    *why = QStringLiteral("cannot read ") + table + QStringLiteral(".") + column +
                           QStringLiteral(": ") + q.lastError().text();
                } else {
                    ok = true;
                    *found = q.next();
                    if (*found)
                        *value = q.value(0).toString();
                }
            }
            q.finish();
        }
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
