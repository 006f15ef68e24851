// The database rows of variable texts, a module of its own
// (libOrvDrawSql.so) that the drawing library loads at the first row read:
// Qt Sql stays out of every start.
#pragma once

#include <QString>

// The column's value in the row at offset (rowid order) of table in the
// SQLite file db, opened read-only; false with why. found: whether the table
// has that row (past its last row the value is empty).
extern "C" bool KvtReadSqlRow(const QString& db, const QString& table, const QString& column, long long offset,
                              QString* value, bool* found, QString* why);
using KvtReadSqlRowFn = bool (*)(const QString&, const QString&, const QString&, long long, QString*, bool*, QString*);
