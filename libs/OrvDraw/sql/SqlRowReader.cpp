#include "SqlRowReader.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// How long a read waits for another program's lock: it runs on the thread
// that lays out and marks, and every host waits with it.
constexpr int kBusyWaitMs = 200;

// An identifier as an SQL quoted name: nothing in it can leave the quotes.
QString QuoteIdent(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// SQLITE_BUSY or SQLITE_LOCKED, extended codes too.
bool IsLocked(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

int Failed(const QSqlError& e, const QString& what, QString* why)
{
    *why = what + QStringLiteral(": ") + e.text();
    return IsLocked(e) ? KVT_SQL_ROW_LOCKED : KVT_SQL_ROW_ERROR;
}

int ReadRow(QSqlDatabase& d, const QString& db, const QString& table, const QString& column, long long offset,
            int maxChars, QString* value, QString* why)
{
    if (!d.open())
        return Failed(d.lastError(), QStringLiteral("cannot open the database ") + db, why);
    QSqlQuery q(d);
    // Tables only: a view is a query the file brings, which may never end.
    // A lock shows at the prepare, which reads the schema: its error is
    // lost by the exec that follows.
    if (!q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")))
        return Failed(q.lastError(), QStringLiteral("cannot read the tables of the database ") + db, why);
    q.addBindValue(table);
    if (!q.exec())
        return Failed(q.lastError(), QStringLiteral("cannot read the tables of the database ") + db, why);
    if (!q.next()) {
        *why = QStringLiteral("no table ") + table + QStringLiteral(" in the database ") + db;
        return KVT_SQL_ROW_ERROR;
    }
    q.finish();
    // The column is named with its table: SQLite would read an unknown bare
    // name in double quotes as a text literal. A value too long is not
    // fetched, only its length.
    const QString col = QuoteIdent(table) + QLatin1Char('.') + QuoteIdent(column);
    const QString text = QStringLiteral("CAST(") + col + QStringLiteral(" AS TEXT)");
    const QString what = QStringLiteral("cannot read ") + table + QStringLiteral(".") + column;
    if (!q.prepare(QStringLiteral("SELECT CASE WHEN length(%1) > ? THEN NULL ELSE %2 END, length(%1) FROM %3 "
                                  "WHERE %2 IS NOT NULL AND trim(%1, char(32, 9, 10, 11, 12, 13)) <> '' "
                                  "ORDER BY rowid LIMIT 1 OFFSET ?")
                       .arg(text, col, QuoteIdent(table))))
        return Failed(q.lastError(), what, why);
    q.addBindValue(maxChars);
    q.addBindValue(offset);
    if (!q.exec())
        return Failed(q.lastError(), what, why);
    if (!q.next())
        return KVT_SQL_ROW_NONE;
    if (q.value(1).toLongLong() > maxChars)
        return KVT_SQL_ROW_TOO_LONG;
    *value = q.value(0).toString();
    return KVT_SQL_ROW_FOUND;
}

}  // namespace

int KvtReadSqlRow(const QString& db, const QString& table, const QString& column, long long offset, int maxChars,
                  QString* value, QString* why)
{
    static QAtomicInt s_counter;
    const QString name = QStringLiteral("kvt_vartext_%1").arg(s_counter.fetchAndAddRelaxed(1));
    int result = KVT_SQL_ROW_ERROR;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        d.setDatabaseName(db);
        d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
        result = ReadRow(d, db, table, column, offset, maxChars, value, why);
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}
