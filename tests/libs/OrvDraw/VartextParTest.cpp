// Variable-text parts: stepping rules, VIN check digits, text-file lines,
// database rows, copies and the document file (format 2 and the flat items
// of format 1).
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>

#include "CodePage.h"
#include "FileUtil.h"
#include "Fonts.h"
#include "ResetVarTxt.h"
#include "ShapeArchive.h"
#include "VartextPar.h"

namespace {

class VartextParTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    VartextParTest() { CResetVarTxt::Instance()->SetStorePath(Path("VarCurValue.dat")); }
    ~VartextParTest() override { CResetVarTxt::Instance()->SetStorePath(L""); }
    CString Path(const char* name) const { return CString(dir.filePath(name).toStdWString()); }
    void WriteFile(const char* name, const QByteArray& data) const
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // A database of one table (name given) with a column "val" holding rows.
    void MakeDb(const char* file, const QString& table, const QStringList& rows) const
    {
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "maker");
            d.setDatabaseName(dir.filePath(file));
            ASSERT_TRUE(d.open());
            QSqlQuery q(d);
            QString quoted = table;
            quoted.replace("\"", "\"\"");
            ASSERT_TRUE(q.exec("CREATE TABLE \"" + quoted + "\" (val TEXT)"));
            ASSERT_TRUE(q.exec("CREATE TABLE keep (x INTEGER)"));
            for (const QString& r : rows) {
                q.prepare("INSERT INTO \"" + quoted + "\" (val) VALUES (?)");
                q.addBindValue(r);
                ASSERT_TRUE(q.exec());
            }
        }
        QSqlDatabase::removeDatabase("maker");
    }
};

std::unique_ptr<TEXT_SN_PAR> Serial(long long start, long long cur, long long step, long long reset, int digits)
{
    auto sn = std::make_unique<TEXT_SN_PAR>();
    sn->llStart = start;
    sn->llCurrent = cur;
    sn->llStep = step;
    sn->llReset = reset;
    sn->nDigits = digits;
    return sn;
}

// The variable-text parameters of a text shape.
VARTEXT_PAR VarOf(const CBaseShape* shape)
{
    CString text, font;
    int n = 0;
    FONTS_PAR fp;
    CODEBAR_PAR cp;
    VARTEXT_PAR vp;
    if (auto* t = dynamic_cast<const CFonts*>(shape))
        t->GetFonts(text, n, font, fp, cp, vp);
    return vp;
}

}  // namespace

TEST_F(VartextParTest, SnPlusStepsByTheResetRule)
{
    struct Case {
        long long start, cur, step, reset;
        int digits;
        const wchar_t* text;  // the part's text before (empty: from llCurrent)
        int n;
        const wchar_t* expect;
    };
    const Case cases[] = {
        {1, 5, 1, 0, 0, L"", 3, L"8"},
        {1, 5, 1, 0, 4, L"", 3, L"0008"},
        {8, 9, 1, 10, 0, L"", 2, L"8"},    // 10, then past the reset: the start
        {8, 9, 1, 10, 0, L"", 5, L"8"},    // 10 8 9 10 8
        {1, 9, 2, 10, 0, L"", 1, L"1"},    // 11 passes 10
        {10, 4, -3, 2, 0, L"", 1, L"10"},  // counting down past 2
        {10, 4, -3, 2, 0, L"", 2, L"7"},
        {10, 3, 1, 5, 0, L"", 2, L"5"},  // below a start past the reset: steps up to the reset first
        {10, 3, 1, 5, 0, L"", 4, L"10"},
        {10, 3, 1, 5, 0, L"", 6, L"10"},     // from the start every step passes the reset
        {8, 9, 1, 0, 0, L"", -20, L"8"},     // back, never before the start
        {1, 1, 1, 0, 3, L"042", 1, L"043"},  // from the text the part shows
        {1, 7, 1, 0, 0, L"x", 0, L"7"},      // text no number: llCurrent
        {1, -3, 1, 0, 3, L"", 1, L"-002"},
        {1, 9223372036854775800LL, 5, 0, 0, L"", 4, L"9223372036854775807"},  // saturates, no overflow
        {1, LLONG_MIN, 1, 0, 21, L"", 0, L"-009223372036854775808"},
        {1, 5, 1, 0, 40, L"", 1, L"0000000000000000000000000000000000000006"},
        {1, 5, 1, 0, 99, L"", 1, L"0000000000000000000000000000000000000006"},  // at most 40 digits
    };
    for (const Case& c : cases) {
        auto sn = Serial(c.start, c.cur, c.step, c.reset, c.digits);
        sn->strText = c.text;
        EXPECT_EQ(sn->SnPlus(c.n, false), CString(c.expect)) << c.cur << " + " << c.n;
        EXPECT_EQ(sn->strText, CString(c.text));  // not applied
        EXPECT_EQ(sn->SnPlus(c.n, true), CString(c.expect));
        EXPECT_EQ(sn->strText, CString(c.expect));
    }
    // An array of 2 x 2 copies: each copy shows the one before it advanced once.
    auto src = Serial(1, 1, 1, 0, 4);
    src->ProduceText(true);
    CString prev = src->strText;
    for (const wchar_t* want : {L"0002", L"0003", L"0004"}) {
        auto copy = src->ClonePart();
        auto* c = static_cast<TEXT_SN_PAR*>(copy.get());
        c->strText = prev;
        prev = c->SnPlus(1, true);
        EXPECT_EQ(prev, CString(want));
    }
}

TEST_F(VartextParTest, VinCheckDigitAndSerial)
{
    for (const wchar_t* vin : {L"1M8GDM9AXKP042788", L"1HGCM82633A004352", L"11111111111111111"})
        EXPECT_EQ(TEXT_CARVIN_PAR::CheckDigit(vin), CString(vin).GetString()[8]) << CString(vin).GetString();
    EXPECT_EQ(TEXT_CARVIN_PAR::CheckDigit(L"1M8GDM9AXKP04278"), 0);   // 16 characters
    EXPECT_EQ(TEXT_CARVIN_PAR::CheckDigit(L"1M8GDM9AXKP0427O8"), 0);  // O is no VIN character
    EXPECT_EQ(TEXT_CARVIN_PAR::WithCheckDigit(L"1m8gdm9a0kp042788"), CString(L"1M8GDM9AXKP042788"));

    struct Case {
        const wchar_t* text;
        int len, n;
        const wchar_t* serial;  // expected last characters
    };
    const Case cases[] = {
        {L"1M8GDM9AXKP042788", 6, 1, L"042789"},  {L"1M8GDM9AXKP042788", 6, 12, L"042800"},
        {L"1M8GDM9AXKP999999", 6, 1, L"000000"},  // wraps at 10^6
        {L"1M8GDM9AXKP000000", 6, -1, L"999999"}, {L"1M8GDM9AXKP042788", 2, 13, L"042701"},
    };
    for (const Case& c : cases) {
        TEXT_CARVIN_PAR v;
        v.nSnLen = c.len;
        v.strText = c.text;
        const CString out = v.CarSnPlus(c.n, true);
        ASSERT_EQ(out.GetLength(), 17);
        EXPECT_EQ(CString(out.GetString() + 11), CString(c.serial));
        EXPECT_EQ(out.GetString()[8], TEXT_CARVIN_PAR::CheckDigit(out));  // made anew
        EXPECT_EQ(v.strText, out);
    }
    // No VIN to step: the text stays.
    TEXT_CARVIN_PAR bad;
    bad.strText = L"not a vin";
    EXPECT_EQ(bad.CarSnPlus(1, true), CString(L"not a vin"));
}

TEST_F(VartextParTest, TextFileLines)
{
    WriteFile("lines.txt", "alpha\r\nbeta\ngamma\n");
    TEXT_FILES_PAR f;
    f.strPath = Path("lines.txt");
    EXPECT_EQ(f.nSourceState, VARTEXT_SOURCE_UNKNOWN);  // made from the file at the first layout
    EXPECT_EQ(f.ProduceText(true), CString(L"alpha"));
    EXPECT_EQ(f.nSourceState, VARTEXT_SOURCE_OK);
    EXPECT_EQ(f.GetTxtLine(1), CString(L"beta"));
    EXPECT_EQ(f.strPos, CString(L"2"));
    EXPECT_EQ(f.GetTxtLine(1), CString(L"gamma"));
    EXPECT_EQ(f.nSourceState, VARTEXT_SOURCE_OK);
    // Past the end (the empty end after the last line end is no line):
    // empty, no wrap, and the part says it ran out.
    EXPECT_EQ(f.GetTxtLine(1), CString(L""));
    EXPECT_EQ(f.nSourceState, VARTEXT_SOURCE_EXHAUSTED);
    EXPECT_EQ(f.GetTxtLine(3), CString(L""));
    EXPECT_EQ(f.nSourceState, VARTEXT_SOURCE_EXHAUSTED);
    EXPECT_EQ(TEXT_FILES_PAR(f).nSourceState, VARTEXT_SOURCE_EXHAUSTED);  // copies say the same
    f.VarChangeSn(2);
    EXPECT_EQ(f.strText, CString(L"alpha"));
    EXPECT_EQ(f.nSourceState, VARTEXT_SOURCE_OK);

    // A blank line would mark the other parts alone: a position on one
    // shows the next line with text. An empty file has no line.
    WriteFile("gaps.txt", "a\n\n \t\nb\n\n");
    WriteFile("empty.txt", "");
    const struct {
        const char* file;
        const char* pos;
        const wchar_t* text;
        int state;
        const wchar_t* shown;  // the position afterwards
    } lines[] = {
        {"gaps.txt", "2", L"b", VARTEXT_SOURCE_OK, L"4"},
        {"gaps.txt", "4", L"b", VARTEXT_SOURCE_OK, L"4"},
        {"gaps.txt", "5", L"", VARTEXT_SOURCE_EXHAUSTED, L"6"},
        {"empty.txt", "1", L"", VARTEXT_SOURCE_EXHAUSTED, L"1"},
        {"none.txt", "1", L"", VARTEXT_SOURCE_UNREADABLE, L"1"},
    };
    for (const auto& c : lines) {
        TEXT_FILES_PAR p;
        p.strPath = Path(c.file);
        p.strPos = CString(QString(c.pos).toStdWString());
        EXPECT_EQ(p.ProduceText(true), CString(c.text)) << c.file << " " << c.pos;
        EXPECT_EQ(p.nSourceState, c.state) << c.file << " " << c.pos;
        EXPECT_EQ(p.strPos, CString(c.shown)) << c.file << " " << c.pos;
    }
    f.nIncrement = 2;
    f.VarChangeSn(0);
    EXPECT_EQ(f.strText, CString(L"gamma"));
    f.VarChangeSn(1);
    EXPECT_EQ(f.strText, CString(L"alpha"));
    f.VarChangeSn(1);  // never before the start line
    EXPECT_EQ(f.strPos, CString(L"1"));
    f.strPos = L"rubbish";
    EXPECT_EQ(f.ProduceText(true), CString(L"alpha"));

    TEXT_FILES_PAR missing;
    missing.strPath = Path("none.txt");
    EXPECT_EQ(missing.GetTxtLine(1), CString(L""));
    TEXT_FILES_PAR unnamed;
    EXPECT_EQ(unnamed.ProduceText(true), CString(L""));
    EXPECT_EQ(unnamed.nSourceState, VARTEXT_SOURCE_UNREADABLE);

    // What a document may name that is no text file to read: empty at once,
    // neither blocking (a pipe without writer) nor reading without end.
    ASSERT_EQ(mkfifo(dir.filePath("pipe").toLocal8Bit().constData(), 0600), 0);
    {
        QFile big(dir.filePath("big.bin"));  // sparse: one line of 64 MB of zeros
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize((qint64(64) << 20) + 1));
    }
    for (const char* name : {"pipe", "big.bin", "."}) {
        TEXT_FILES_PAR odd;
        odd.strPath = Path(name);
        EXPECT_EQ(odd.ProduceText(true), CString(L"")) << name;
        EXPECT_EQ(odd.nSourceState, VARTEXT_SOURCE_UNREADABLE) << name;
    }
}

TEST_F(VartextParTest, DatabaseRows)
{
    const QString odd = QStringLiteral("we\"ird name");
    MakeDb("rows.db", odd, {"r0", "r1", "r2"});
    TEXT_SQL_PAR s;
    s.strDbPath = Path("rows.db");
    s.strTable = CString(odd.toStdWString());
    s.strColumn = L"val";
    EXPECT_EQ(s.nSourceState, VARTEXT_SOURCE_UNKNOWN);
    EXPECT_EQ(s.ProduceText(true), CString(L"r0"));
    EXPECT_EQ(s.nSourceState, VARTEXT_SOURCE_OK);
    s.SetStartPos(1);
    EXPECT_EQ(s.ProduceText(true), CString(L"r1"));
    s.VarChangeSn(0);
    EXPECT_EQ(s.strText, CString(L"r2"));
    s.VarChangeSn(0);
    EXPECT_EQ(s.strText, CString(L""));  // past the last row
    EXPECT_EQ(s.nSourceState, VARTEXT_SOURCE_EXHAUSTED);
    s.bReset = 1;  // the document's database reset
    EXPECT_EQ(s.ProduceText(true), CString(L"r1"));
    EXPECT_EQ(s.nSourceState, VARTEXT_SOURCE_OK);
    EXPECT_EQ(s.bReset, 0);
    s.VarChangeSn(1);
    EXPECT_EQ(s.nRow, 0);

    // Whatever the names hold, they stay names: nothing else runs.
    struct Bad {
        const wchar_t *db, *table, *column;
    };
    const Bad bads[] = {
        {L"none.db", L"t", L"val"},
        {L"rows.db", L"missing", L"val"},
        {L"rows.db", L"we\"ird name", L"nocolumn"},  // not read as a text literal
        {L"rows.db", L"keep\"; DROP TABLE keep; --", L"val"},
        {L"rows.db", L"keep", L"x FROM keep; DROP TABLE keep; --"},
        {L"rows.db", L"", L"val"},
    };
    for (const Bad& b : bads) {
        TEXT_SQL_PAR q;
        q.strDbPath = Path(QString::fromWCharArray(b.db).toUtf8().constData());
        q.strTable = b.table;
        q.strColumn = b.column;
        EXPECT_EQ(q.ProduceText(true), CString(L"")) << CString(b.table).GetString();
        EXPECT_EQ(q.nSourceState, VARTEXT_SOURCE_UNREADABLE) << CString(b.table).GetString();
    }
    // A row without a value would mark the other parts alone: rows whose
    // value is NULL, empty or blank are no rows of the text.
    MakeDb("blank.db", "t", {"", "  "});
    TEXT_SQL_PAR blank;
    blank.strDbPath = Path("blank.db");
    blank.strTable = L"t";
    blank.strColumn = L"val";
    EXPECT_EQ(blank.ProduceText(true), CString(L""));
    EXPECT_EQ(blank.nSourceState, VARTEXT_SOURCE_EXHAUSTED);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.db")));  // a missing database is not made
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "check");
        d.setDatabaseName(dir.filePath("rows.db"));
        ASSERT_TRUE(d.open());
        EXPECT_TRUE(d.tables().contains("keep"));
    }
    QSqlDatabase::removeDatabase("check");
}

// Rows come from tables only: a view of a database may be a query that
// never ends (a recursive one without a bound), which would stop the layout
// and the marking for good.
TEST_F(VartextParTest, DatabaseViewsAreNotRead)
{
    MakeDb("views.db", "t", {"r0"});
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "views");
        d.setDatabaseName(dir.filePath("views.db"));
        ASSERT_TRUE(d.open());
        QSqlQuery q(d);
        ASSERT_TRUE(
            q.exec("CREATE VIEW endless(val, rowid) AS WITH RECURSIVE r(x) AS "
                   "(SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x, -x FROM r"));
        ASSERT_TRUE(q.exec("CREATE VIEW plain AS SELECT val FROM t"));
    }
    QSqlDatabase::removeDatabase("views");
    alarm(20);  // ends the test program if the query never ends
    for (const wchar_t* table : {L"endless", L"plain"}) {
        TEXT_SQL_PAR s;
        s.strDbPath = Path("views.db");
        s.strTable = table;
        s.strColumn = L"val";
        EXPECT_EQ(s.ProduceText(true), CString(L"")) << table;
    }
    alarm(0);
    TEXT_SQL_PAR s;  // its table, named in other letter case, still reads
    s.strDbPath = Path("views.db");
    s.strTable = L"T";
    s.strColumn = L"val";
    EXPECT_EQ(s.ProduceText(true), CString(L"r0"));
}

// Steps count lines and rows that hold text: blank ones in between are
// passed over going on and going back. A line or value longer than a text
// may be, or a line whose bytes are no text in the encoding it is read in,
// is refused where it is read (the text is empty and says why), and a
// database another program holds locked says so after a short wait.
TEST_F(VartextParTest, SourcesPassOverBlanksAndRefuseHugeValuesAndLocks)
{
    WriteFile("gaps.txt", QByteArray("a\n\nb\n  \nc\n") + QByteArray(VARTEXT_MAX_VALUE_CHARS + 1, 'x') + "\nd\n");
    TEXT_FILES_PAR f;
    f.strPath = Path("gaps.txt");
    const struct {
        int mode;
        int steps;
        const wchar_t* text;
        const wchar_t* pos;
        int state;
    } moves[] = {
        {0, 1, L"b", L"3", VARTEXT_SOURCE_OK},      {0, 1, L"c", L"5", VARTEXT_SOURCE_OK},
        {1, 2, L"a", L"1", VARTEXT_SOURCE_OK},      {0, 2, L"c", L"5", VARTEXT_SOURCE_OK},
        {0, 1, L"", L"6", VARTEXT_SOURCE_TOO_LONG}, {1, 1, L"c", L"5", VARTEXT_SOURCE_OK},
        {0, 2, L"d", L"7", VARTEXT_SOURCE_OK},      {0, 1, L"", L"8", VARTEXT_SOURCE_EXHAUSTED},
    };
    for (const auto& m : moves) {
        f.nIncrement = m.steps;
        f.VarChangeSn(m.mode);
        EXPECT_EQ(f.strText, CString(m.text)) << m.mode << " " << m.steps << " to " << CString(m.pos).GetString();
        EXPECT_EQ(f.strPos, CString(m.pos));
        EXPECT_EQ(f.nSourceState, m.state);
    }
    WriteFile("gbk.txt", QByteArray("a\n") + QByteArray::fromStdString(kvt::EncodeCodePage(936, L"批001")) + "\nb\n");
    TEXT_FILES_PAR gbk;
    gbk.strPath = Path("gbk.txt");
    gbk.VarChangeSn(0);
    EXPECT_EQ(gbk.strText, CString(L"")) << "no replacement characters";
    EXPECT_EQ(gbk.nSourceState, VARTEXT_SOURCE_NOT_TEXT);
    EXPECT_EQ(gbk.strPos, CString(L"2"));
    EXPECT_EQ(gbk.strReadAs, CString(L"UTF-8"));
    gbk.VarChangeSn(0);
    EXPECT_EQ(gbk.strText, CString(L"b"));
    EXPECT_EQ(gbk.nSourceState, VARTEXT_SOURCE_OK);

    // NULL, empty and blank values are no rows; a value too long is refused.
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "maker");
        d.setDatabaseName(dir.filePath("gaps.db"));
        ASSERT_TRUE(d.open());
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec("CREATE TABLE t (val)"));
        for (const QVariant& v : QVariantList{QVariant(), "r1", "", " \t", 7, QString(VARTEXT_MAX_VALUE_CHARS + 1, 'y'),
                                              QString(VARTEXT_MAX_VALUE_CHARS, 'z')}) {
            q.prepare("INSERT INTO t (val) VALUES (?)");
            q.addBindValue(v);
            ASSERT_TRUE(q.exec());
        }
    }
    QSqlDatabase::removeDatabase("maker");
    TEXT_SQL_PAR row;
    row.strDbPath = Path("gaps.db");
    row.strTable = L"t";
    row.strColumn = L"val";
    const struct {
        std::wstring text;
        int state;
    } rows[] = {{L"r1", VARTEXT_SOURCE_OK},
                {L"7", VARTEXT_SOURCE_OK},
                {L"", VARTEXT_SOURCE_TOO_LONG},
                {std::wstring(VARTEXT_MAX_VALUE_CHARS, L'z'), VARTEXT_SOURCE_OK},
                {L"", VARTEXT_SOURCE_EXHAUSTED}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (i)
            row.VarChangeSn(0);
        else
            row.ProduceText(true);
        EXPECT_EQ(row.strText, CString(rows[i].text)) << i;
        EXPECT_EQ(row.nSourceState, rows[i].state) << i;
    }

    row.VarChangeSn(2);
    QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
    holder.setDatabaseName(dir.filePath("gaps.db"));
    ASSERT_TRUE(holder.open());
    ASSERT_TRUE(QSqlQuery(holder).exec("BEGIN EXCLUSIVE"));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(row.ProduceText(true), CString(L""));
    EXPECT_EQ(row.nSourceState, VARTEXT_SOURCE_LOCKED);
    EXPECT_LT(t.elapsed(), 3000) << "not the driver's 5 s";
    ASSERT_TRUE(holder.commit());
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase("holder");
    EXPECT_EQ(row.ProduceText(true), CString(L"r1"));
}

TEST_F(VartextParTest, MarkStepsEveryKindAndCopiesStandAlone)
{
    WriteFile("l.txt", "a\nb\nc\nd\n");
    MakeDb("d.db", "t", {"x0", "x1", "x2", "x3"});
    VARTEXT_PAR vp;
    vp.nMode = 1;
    vp.AddPart(Serial(1, 1, 1, 0, 2))->nIncrement = 2;
    auto vin = std::make_unique<TEXT_CARVIN_PAR>();
    vin->strStart = L"1M8GDM9AXKP000001";
    vin->nIncrement = 2;
    vp.AddPart(std::move(vin));
    auto file = std::make_unique<TEXT_FILES_PAR>();
    file->strPath = Path("l.txt");
    file->nIncrement = 2;
    vp.AddPart(std::move(file));
    auto sql = std::make_unique<TEXT_SQL_PAR>();
    sql->strDbPath = Path("d.db");
    sql->strTable = L"t";
    sql->strColumn = L"val";
    sql->nIncrement = 2;
    vp.AddPart(std::move(sql));
    vp.AddPart(std::make_unique<TEXT_KEYIN_PAR>())->strText = L"|k";
    const auto vinText = [](int serial) {
        return TEXT_CARVIN_PAR::WithCheckDigit(CString((L"1M8GDM9A0KP00000" + std::to_wstring(serial)).c_str()));
    };
    const auto expect = [&](const wchar_t* sn, int serial, const wchar_t* line, const wchar_t* row) {
        return CString(sn) + vinText(serial) + line + row + L"|k";
    };
    EXPECT_EQ(vp.GetText(1), expect(L"01", 1, L"a", L"x0"));
    EXPECT_EQ(vp.vecParts[0]->bReady, 1);

    VARTEXT_PAR copy(vp);
    std::unique_ptr<VARTEXT_PAR> clone(vp.Clone());
    vp.VarChangeSn(0);
    EXPECT_EQ(vp.GetText(1), expect(L"03", 3, L"c", L"x2"));
    vp.VarChangeSn(1);
    EXPECT_EQ(vp.GetText(1), expect(L"01", 1, L"a", L"x0"));
    vp.VarChangeSn(0);
    vp.VarChangeSn(2);
    EXPECT_EQ(vp.GetText(1), expect(L"01", 1, L"a", L"x0"));

    // Copies are their own.
    copy.VarChangeSn(0);
    static_cast<TEXT_KEYIN_PAR*>(copy.vecParts[4].get())->strText = L"|typed";
    EXPECT_EQ(clone->GetText(1), expect(L"01", 1, L"a", L"x0"));
    VARTEXT_PAR assigned;
    assigned = copy;
    copy.vecParts.clear();
    EXPECT_EQ(assigned.GetText(1), CString(L"03") + vinText(3) + L"cx2|typed");
}

TEST_F(VartextParTest, DocumentFileKeepsEveryPart)
{
    EnsureGuiApp();
    VARTEXT_PAR vp;
    vp.nMode = 1;
    vp.AddPart(std::make_unique<TEXT_FIXED_PAR>())->strText = L"F";
    auto sn = Serial(3, 7, 2, 99, 5);
    sn->strText2 = L"second";
    sn->nIncrement = 4;
    vp.AddPart(std::move(sn));
    auto date = std::make_unique<TEXT_DATE_PAR>();
    date->strFormat = L"%d";
    vp.AddPart(std::move(date));
    auto vin = std::make_unique<TEXT_CARVIN_PAR>();
    vin->strStart = L"1HGCM82633A004352";
    vin->nSnLen = 4;
    vin->llStep = 3;
    vin->strText2 = L"v2";
    vp.AddPart(std::move(vin));
    auto file = std::make_unique<TEXT_FILES_PAR>();
    file->strPath = L"/nowhere/f.txt";
    file->strPos = L"12";
    file->nStartLine = 2;
    vp.AddPart(std::move(file));
    auto sql = std::make_unique<TEXT_SQL_PAR>();
    sql->strDbPath = L"/nowhere/d.db";
    sql->strTable = L"tab";
    sql->strColumn = L"col";
    sql->nRow = 5;
    sql->nStartPos = 2;
    sql->bReset = 1;
    vp.AddPart(std::move(sql));
    auto key = std::make_unique<TEXT_KEYIN_PAR>();
    key->bExactLen = 1;
    key->nExactLen = 8;
    key->bMin = 1;
    key->ullMin = 100;
    key->bMax = 1;
    key->ullMax = 18446744073709551615ull;
    key->nStored = 3;
    key->strStored = L"kept";
    key->nInputNo = 2;
    key->strText = L"typed";
    vp.AddPart(std::move(key));

    CShapeArchiveOut out;
    vp.Save(out);
    CShapeArchiveIn in(out.Data(), out.Size());
    VARTEXT_PAR back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(in.Remaining(), 0u);
    // Written again, the copy gives the same bytes: every member came back.
    CShapeArchiveOut again;
    back.Save(again);
    EXPECT_EQ(again.Buffer(), out.Buffer());
    ASSERT_EQ(back.vecParts.size(), 7u);
    EXPECT_EQ(back.vecParts[3]->nType, VARTEXT_ITEM_CARVIN);
    EXPECT_EQ(static_cast<TEXT_KEYIN_PAR*>(back.vecParts[6].get())->ullMax, 18446744073709551615ull);

    // Through a whole document file as well.
    FONTS_PAR fp;
    auto* t = new CFonts();
    t->SetFonts(L"F", 0, L"DejaVu Sans", fp, CODEBAR_PAR(), vp);
    std::vector<CBaseShape*> shapes = {t};
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("doc.qdxx"), CDocParam(), shapes));
    std::vector<CBaseShape*> loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("doc.qdxx"), loaded, nullptr, nullptr));
    ASSERT_EQ(loaded.size(), 2u);
    const VARTEXT_PAR lv = VarOf(loaded[1]);
    EXPECT_EQ(lv.vecParts.size(), 7u);
    EXPECT_EQ(static_cast<TEXT_SQL_PAR*>(lv.vecParts[5].get())->strColumn, CString(L"col"));
    for (CBaseShape* s : loaded)
        delete s;
    delete t;

    // An unknown part type is a damaged stream, not a crash.
    CShapeArchiveOut junk;
    junk.I32(1);
    junk.U32(1);
    junk.I32(55);
    CShapeArchiveIn jin(junk.Data(), junk.Size());
    VARTEXT_PAR j;
    EXPECT_FALSE(j.Read(jin));
}

// A document of format 1 (flat items) made at test time: the text is saved
// with a marker in place of its variable-text mode, and the items of the old
// layout go in there; header version, lengths and checksum are made anew.
TEST_F(VartextParTest, FormatOneDocumentStillOpens)
{
    EnsureGuiApp();
    const int32_t marker = 0x5EC0DE11;
    VARTEXT_PAR empty;
    empty.nMode = marker;
    auto* t = new CFonts();
    t->SetFonts(L"old", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), empty);
    std::vector<CBaseShape*> shapes = {t};
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("new.qdxx"), CDocParam(), shapes));
    delete t;
    QFile nf(dir.filePath("new.qdxx"));
    ASSERT_TRUE(nf.open(QIODevice::ReadOnly));
    QByteArray all = nf.readAll();
    nf.close();

    const auto item = [](CShapeArchiveOut& a, int type, const wchar_t* text, long long start, long long cur,
                         int digits) {
        a.I32(type);
        a.Text(text);
        a.U64(uint64_t(start));
        a.U64(uint64_t(cur));
        a.U64(1);
        a.U64(0);
        a.I32(digits);
        a.I32(0);
    };
    CShapeArchiveOut items;
    items.I32(1);
    items.U32(4);
    item(items, VARTEXT_ITEM_FIXED, L"SN-", 0, 0, 0);
    item(items, VARTEXT_ITEM_SERIAL, L"", 5, 7, 3);
    item(items, VARTEXT_ITEM_DATE, L"%Y", 0, 0, 0);
    item(items, VARTEXT_ITEM_DATABASE, L"row", 0, 0, 0);

    const int header = 28;
    QByteArray oldVp(reinterpret_cast<const char*>(&marker), 4);
    oldVp.append(4, '\0');
    const qsizetype at = all.indexOf(oldVp, header);
    ASSERT_GT(at, 0);
    all.replace(at, 8, QByteArray(items.Buffer().data(), qsizetype(items.Buffer().size())));
    const uint32_t grow = uint32_t(items.Buffer().size()) - 8;
    // The text is the second record: u16 kind, u32 length after the first.
    uint32_t firstLen = 0;
    std::memcpy(&firstLen, all.constData() + header + 2, 4);
    const qsizetype textLenAt = header + 6 + qsizetype(firstLen) + 2;
    uint32_t textLen = 0;
    std::memcpy(&textLen, all.constData() + textLenAt, 4);
    textLen += grow;
    // Nor had the shape's base its array byte (at 76 with no caption and no links).
    const qsizetype arrayAt = textLenAt + 4 + 76;
    ASSERT_EQ(0, all[arrayAt]);
    all.remove(arrayAt, 1);
    --textLen;
    std::memcpy(all.data() + textLenAt, &textLen, 4);
    const uint32_t version = 1;
    const uint64_t payload = uint64_t(all.size() - header);
    const uint32_t crc = QdxCrc32(all.constData() + header, size_t(payload));
    std::memcpy(all.data() + 8, &version, 4);
    std::memcpy(all.data() + 16, &payload, 8);
    std::memcpy(all.data() + 24, &crc, 4);
    WriteFile("old.qdx", all);

    std::vector<CBaseShape*> loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("old.qdx"), loaded, nullptr, nullptr)) << CFileUtil::GetLastError().GetString();
    ASSERT_EQ(loaded.size(), 2u);
    VARTEXT_PAR vp = VarOf(loaded[1]);
    EXPECT_EQ(vp.nMode, 1);
    ASSERT_EQ(vp.vecParts.size(), 4u);
    EXPECT_EQ(vp.vecParts[1]->nType, VARTEXT_ITEM_SERIAL);
    const CString s = vp.GetText(1);
    EXPECT_EQ(s.Left(6), CString(L"SN-007"));
    EXPECT_EQ(s.Right(3), CString(L"row"));  // database items of format 1 keep their text
    EXPECT_EQ(s.GetLength(), 13);
    for (CBaseShape* sh : loaded)
        delete sh;
}

// The store keeps file lines and VIN serials too: a document reopened after
// an unsaved run continues where the marks stopped.
TEST_F(VartextParTest, StoreContinuesFileLinesAndVins)
{
    EnsureGuiApp();
    WriteFile("l.txt", "a\nb\nc\n");
    VARTEXT_PAR vp;
    vp.nMode = 1;
    auto file = std::make_unique<TEXT_FILES_PAR>();
    file->strPath = Path("l.txt");
    vp.AddPart(std::move(file));
    auto vin = std::make_unique<TEXT_CARVIN_PAR>();
    vin->strStart = L"1M8GDM9AXKP042788";
    vp.AddPart(std::move(vin));
    auto* t = new CFonts();
    t->SetFonts(vp.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    std::vector<CBaseShape*> shapes = {t};
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("s.qdxx"), CDocParam(), shapes));
    t->UpdateToNextShape();
    t->UpdateToNextShape();
    CResetVarTxt::Instance()->SaveVarCurValue(shapes, Path("s.qdxx"));
    delete t;

    std::vector<CBaseShape*> loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("s.qdxx"), loaded, nullptr, nullptr));
    ASSERT_EQ(loaded.size(), 2u);
    VARTEXT_PAR back = VarOf(loaded[1]);
    EXPECT_EQ(back.GetText(1), L"c" + TEXT_CARVIN_PAR::WithCheckDigit(L"1M8GDM9A0KP042790"));
    for (CBaseShape* s : loaded)
        delete s;
}

// A stored value goes back only into a part of the type that stored it: a
// text whose parts were edited after its last run keeps the new parts' values.
// Lines of the older store (no type) are serials.
TEST_F(VartextParTest, StoreValuesGoBackOnlyIntoPartsOfTheirType)
{
    EnsureGuiApp();
    WriteFile("l.txt", "a\nb\nc\n");
    VARTEXT_PAR serial;
    serial.nMode = 1;
    serial.AddPart(Serial(1, 500, 1, 0, 0));
    auto* t = new CFonts();
    t->SetFonts(serial.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), serial);
    std::vector<CBaseShape*> shapes = {t};
    CResetVarTxt::Instance()->SaveVarCurValue(shapes, Path("e.qdxx"));

    // The same text now shows a file's lines in place of the serial.
    VARTEXT_PAR lines;
    lines.nMode = 1;
    auto file = std::make_unique<TEXT_FILES_PAR>();
    file->strPath = Path("l.txt");
    lines.AddPart(std::move(file));
    t->SetFonts(lines.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), lines);
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("e.qdxx"), CDocParam(), shapes));
    const auto loadedText = [&] {
        std::vector<CBaseShape*> loaded;
        EXPECT_TRUE(CFileUtil::LoadQdx(Path("e.qdxx"), loaded, nullptr, nullptr));
        const CString s = loaded.size() == 2 ? VarOf(loaded[1]).GetText(1) : CString(L"?");
        for (CBaseShape* sh : loaded)
            delete sh;
        return s;
    };
    EXPECT_EQ(loadedText(), CString(L"a"));  // not line 500

    // A line of the older store puts a serial back.
    t->SetFonts(serial.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), serial);
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("e.qdxx"), CDocParam(), shapes));
    const GUID g = t->GetBaseID();
    const QUuid id(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                   g.Data4[6], g.Data4[7]);
    WriteFile("VarCurValue.dat", id.toString(QUuid::WithoutBraces).toUtf8() + " 0 42\n");
    EXPECT_EQ(loadedText(), CString(L"42"));
    delete t;
}

// A store that cannot be read is never written over: a store over its size
// bound (grown, or damaged at its end) kept the serials of every other
// document, which a save of one document's values would throw away; a pipe
// in its place would stop the program for good.
TEST_F(VartextParTest, StoreThatCannotBeReadIsKept)
{
    EnsureGuiApp();
    VARTEXT_PAR vp;
    vp.nMode = 1;
    vp.AddPart(Serial(1, 7, 1, 0, 0));
    CFonts t;
    t.SetFonts(vp.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    const std::vector<CBaseShape*> shapes = {&t};
    const QByteArray other = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + " 0 12345 1\n";

    WriteFile("VarCurValue.dat", other);
    ASSERT_EQ(0, truncate(dir.filePath("VarCurValue.dat").toLocal8Bit().constData(), (64 << 20) + 1));
    CResetVarTxt::Instance()->SaveVarCurValue(shapes, Path("k.qdxx"));
    QFile big(dir.filePath("VarCurValue.dat"));
    EXPECT_EQ(big.size(), (64 << 20) + 1);
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    EXPECT_EQ(big.read(other.size()), other);
    EXPECT_EQ(0, CResetVarTxt::Instance()->GetSavedCount());
    big.close();

    ASSERT_TRUE(QFile::remove(dir.filePath("VarCurValue.dat")));
    ASSERT_EQ(0, mkfifo(dir.filePath("VarCurValue.dat").toLocal8Bit().constData(), 0600));
    alarm(20);  // ends the test program if a pipe is waited on
    CResetVarTxt::Instance()->SaveVarCurValue(shapes, Path("k.qdxx"));
    EXPECT_EQ(0, CResetVarTxt::Instance()->RestoreVarCurValue(shapes, Path("k.qdxx")));
    alarm(0);
    struct stat st {};
    ASSERT_EQ(0, stat(dir.filePath("VarCurValue.dat").toLocal8Bit().constData(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
