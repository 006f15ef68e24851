// The database rows of variable texts, a module of its own
// (libOrvDrawSql.so) that the drawing library loads at the first row read:
// Qt Sql stays out of every start.
#pragma once

#include <QString>

// What a read found.
#define KVT_SQL_ROW_FOUND 0
#define KVT_SQL_ROW_NONE 1      // the table has no such row
#define KVT_SQL_ROW_LOCKED 2    // another program holds the database locked
#define KVT_SQL_ROW_TOO_LONG 3  // the value is longer than maxChars
#define KVT_SQL_ROW_ERROR 4     // no such file, table or column, or the read failed (why says which)

// The column's value in the row at offset (rowid order) of the rows of table
// whose value holds text (NULL, empty and blank values are passed over), in
// the SQLite file db, opened read-only. A lock another program holds is
// waited for a short time only. Returns KVT_SQL_ROW_*; why for the errors.
extern "C" int KvtReadSqlRow(const QString& db, const QString& table, const QString& column, long long offset,
                             int maxChars, QString* value, QString* why);
using KvtReadSqlRowFn = int (*)(const QString&, const QString&, const QString&, long long, int, QString*, QString*);
