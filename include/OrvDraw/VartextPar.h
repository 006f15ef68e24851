// VARTEXT_PAR: variable texts. A text whose variable-text flag (nMode) is set
// shows the texts of its parts joined in order: fixed texts, serial numbers,
// dates, vehicle identification numbers, lines of a text file, database rows
// and texts typed by the operator before each mark.
//
// Per mark (VarChangeSn(0)) a part moves on by its increment member (0 counts
// as 1): serials and VINs by that many steps, file parts that many lines,
// database parts that many rows. Mode 1 goes back as far (never before the
// start), mode 2 back to the start.
#pragma once

#include <memory>
#include <vector>

#include "String.h"

class CShapeArchiveIn;
class CShapeArchiveOut;
class CVarPartIo;

#define VARTEXT_ITEM_FIXED 0
#define VARTEXT_ITEM_SERIAL 1
#define VARTEXT_ITEM_DATE 2
#define VARTEXT_ITEM_DATABASE 6
#define VARTEXT_ITEM_TEXT_FILES 7
#define VARTEXT_ITEM_KEYINPUT 8
#define VARTEXT_ITEM_CARVIN 11

// Whether a file or database part's text is its source's value, as of the
// last time the part made it. Not kept in document files.
#define VARTEXT_SOURCE_UNKNOWN (-1)  // not made since it was read or created
#define VARTEXT_SOURCE_OK 0
#define VARTEXT_SOURCE_EXHAUSTED 1   // past the last line or row: the text is empty
#define VARTEXT_SOURCE_UNREADABLE 2  // the file or database cannot be read: the text is empty
#define VARTEXT_SOURCE_LOCKED 3      // another program holds the database locked: the text is empty
#define VARTEXT_SOURCE_TOO_LONG 4    // the line or value is over VARTEXT_MAX_VALUE_CHARS: the text is empty
#define VARTEXT_SOURCE_NOT_TEXT 5    // the line's bytes are no text in the encoding it is read in: the text is empty

// The longest line or database value a part takes (a QR code holds at most
// 7089 digits). A longer one would make an outline the document file cannot
// hold; it is refused where it is read.
#define VARTEXT_MAX_VALUE_CHARS 8192

struct TEXT_BASE_PAR {  // one part of a variable text
    virtual ~TEXT_BASE_PAR();
    int nType = VARTEXT_ITEM_FIXED;        // VARTEXT_ITEM_*
    int nIncrement = 1;                    // steps per mark
    int bReady = 0;                        // set on the first part once the parts have made their text
    CString strText;                       // current text
    int nSourceState = VARTEXT_SOURCE_OK;  // VARTEXT_SOURCE_*: file and database parts only
    // File and database parts: a mark of the text was refused, and the next
    // mark reads the source again (a line mended meanwhile is taken). Not
    // kept in document files.
    bool bReadAgain = false;

    // Makes the part's text anew (dates from the clock when bNow), keeps it
    // in strText and returns it.
    virtual CString ProduceText(bool bNow);
    virtual std::unique_ptr<TEXT_BASE_PAR> ClonePart() const = 0;
    // 0 next mark, 1 previous, 2 back to the start.
    virtual void VarChangeSn(int mode) { (void)mode; }
    // The value the variable-text store keeps between runs; false: none.
    virtual bool GetCurValue(long long& v) const
    {
        (void)v;
        return false;
    }
    virtual void SetCurValue(long long v) { (void)v; }
    // The value GetCurValue gives after VarChangeSn(0), the part left as it is.
    virtual bool GetNextValue(long long& v) const;
    // The members of the kind, after the common ones, in the document file:
    // one list for writing and reading.
    virtual void IoMembers(CVarPartIo& io);

    // A new part of the type, or null for a type we do not know.
    static std::unique_ptr<TEXT_BASE_PAR> CreatePart(int nType);

protected:
    // Steps per mark: the increment member, at least 1.
    int Steps() const { return nIncrement > 0 ? nIncrement : 1; }
};

struct TEXT_FIXED_PAR : TEXT_BASE_PAR {
    TEXT_FIXED_PAR() { nType = VARTEXT_ITEM_FIXED; }
    std::unique_ptr<TEXT_BASE_PAR> ClonePart() const override { return std::make_unique<TEXT_FIXED_PAR>(*this); }
};

struct TEXT_DATE_PAR : TEXT_BASE_PAR {
    TEXT_DATE_PAR() { nType = VARTEXT_ITEM_DATE; }
    CString strFormat = L"%Y-%m-%d";  // strftime format; empty means this one
    CString ProduceText(bool bNow) override;
    std::unique_ptr<TEXT_BASE_PAR> ClonePart() const override { return std::make_unique<TEXT_DATE_PAR>(*this); }
    void IoMembers(CVarPartIo& io) override;
};

// A serial number: llCurrent advances by llStep per step; a step past llReset
// (0: never) goes back to llStart. The text is llCurrent zero-padded to nDigits.
struct TEXT_SN_PAR : TEXT_BASE_PAR {
    TEXT_SN_PAR() { nType = VARTEXT_ITEM_SERIAL; }
    long long llStart = 1;
    long long llCurrent = 1;
    long long llStep = 1;
    long long llReset = 0;
    int nDigits = 0;   // 0..40
    CString strText2;  // second text field, kept for the caller

    // The serial text advanced n steps (n < 0 goes back, not before the
    // start) from the serial the part's text shows (llCurrent when the text is
    // not a number). bApply: the part takes the new value and text.
    CString SnPlus(int n, bool bApply);
    CString ProduceText(bool bNow) override;
    std::unique_ptr<TEXT_BASE_PAR> ClonePart() const override { return std::make_unique<TEXT_SN_PAR>(*this); }
    void VarChangeSn(int mode) override;
    bool GetCurValue(long long& v) const override
    {
        v = llCurrent;
        return true;
    }
    void SetCurValue(long long v) override;
    void IoMembers(CVarPartIo& io) override;

    // The text of a value.
    CString Format(long long v) const;
    // v advanced n steps by the reset rule.
    long long Advance(long long v, long long n) const;
    // Every mark would write the start again: no step, or a limit (0: none)
    // that does not lie beyond the start in the step's direction.
    bool NeverSteps() const
    {
        return llStep == 0 || (llReset != 0 && (llStep > 0 ? llReset <= llStart : llReset >= llStart));
    }
};

// A 17-character vehicle identification number whose last nSnLen characters
// (digits) are a serial that steps by llStep and wraps at 10^nSnLen.
// Check digit (position 9): each character has its value (digits as they
// are; A-H 1-8, J-N 1-5, P 7, R 9, S-Z 2-9), weighted by position
// 8 7 6 5 4 3 2 10 0 9 8 7 6 5 4 3 2; the sum modulo 11 is the digit, 10 is
// "X". I, O and Q are not VIN characters: such a VIN (or one of another
// length) keeps its text and does not step.
struct TEXT_CARVIN_PAR : TEXT_BASE_PAR {
    TEXT_CARVIN_PAR() { nType = VARTEXT_ITEM_CARVIN; }
    CString strStart;  // the VIN a reset goes back to
    int nSnLen = 6;    // 1..8 trailing digits
    long long llStep = 1;
    CString strText2;  // second text field, kept for the caller

    // The VIN advanced n steps from the one the part's text shows (strStart
    // when the text is no VIN), check digit made anew. bApply: the part takes it.
    CString CarSnPlus(int n, bool bApply);
    CString ProduceText(bool bNow) override;
    std::unique_ptr<TEXT_BASE_PAR> ClonePart() const override { return std::make_unique<TEXT_CARVIN_PAR>(*this); }
    void VarChangeSn(int mode) override;
    bool GetCurValue(long long& v) const override;
    void SetCurValue(long long v) override;
    void IoMembers(CVarPartIo& io) override;

    // '0'..'9' or 'X' for a 17-character VIN; 0 when it is no VIN.
    static wchar_t CheckDigit(const CString& vin);
    // The VIN with its check digit put in, or empty when it is no VIN.
    static CString WithCheckDigit(const CString& vin);
};

// A line of a text file (any encoding the text-file reader knows). strPos is
// the number of the line shown (1 = the first). Blank lines (nothing but
// white space) are passed over: a position on one shows the next line that
// holds text, and a step moves on that many such lines. Past the last line
// the text is empty (no line is marked twice by wrapping round); a reset goes
// back to nStartLine. A file that cannot be read (missing, no regular file,
// above 64 MB), a line over VARTEXT_MAX_VALUE_CHARS or one whose bytes are no
// text in the encoding it is read in (a GBK file without a byte-order mark
// read in the UTF-8 code page) gives an empty text and a log line, never
// replacement characters. nSourceState says which the text is; marking
// refuses a text whose file gave no line.
struct TEXT_FILES_PAR : TEXT_BASE_PAR {
    TEXT_FILES_PAR()
    {
        nType = VARTEXT_ITEM_TEXT_FILES;
        nSourceState = VARTEXT_SOURCE_UNKNOWN;
    }
    CString strPath;
    CString strPos = L"1";  // position text: the line shown
    int nStartLine = 1;
    CString strReadAs;  // the encoding the file was last read in (not kept in document files)

    // Moves n lines on (n < 1 stays) and returns that line; the part's text
    // and position text take it.
    CString GetTxtLine(int n);
    CString ProduceText(bool bNow) override;
    std::unique_ptr<TEXT_BASE_PAR> ClonePart() const override { return std::make_unique<TEXT_FILES_PAR>(*this); }
    void VarChangeSn(int mode) override;
    bool GetCurValue(long long& v) const override;
    void SetCurValue(long long v) override;
    void IoMembers(CVarPartIo& io) override;

    int GetLineNo() const;  // strPos as a number, nStartLine when it is none

private:
    // From line from on, the (skip + 1)th line that is not blank, its number
    // in line (when the file runs out, where that line would come), and in
    // state whether the file had it (VARTEXT_SOURCE_*); strReadAs takes the
    // file's encoding.
    CString FindLine(int from, int skip, int& line, int& state);
    // The line n lines that are not blank before cur, never before first.
    int LineBefore(int cur, int n, int first) const;
};

// A value of a SQLite database: column strColumn of table strTable in row
// nRow + nStartPos (0 = the first, rows in rowid order) of the rows whose
// value holds text (NULL, empty and blank values are passed over). Past the
// last such row, when the database, table or column is missing, the database
// is locked by another program past a short wait, or the value is over
// VARTEXT_MAX_VALUE_CHARS, the text is empty (logged; nSourceState says which,
// and marking refuses such a text); a view is not read, as its query could
// run for ever. bReset (set by the document) makes the next text start at the
// first row again.
struct TEXT_SQL_PAR : TEXT_BASE_PAR {
    TEXT_SQL_PAR()
    {
        nType = VARTEXT_ITEM_DATABASE;
        nSourceState = VARTEXT_SOURCE_UNKNOWN;
    }
    CString strDbPath;
    CString strTable;
    CString strColumn;
    int nRow = 0;       // rows moved on by marking
    int nStartPos = 0;  // offset of this text (array copies)
    int bReset = 0;

    void SetStartPos(int n);
    CString ProduceText(bool bNow) override;
    std::unique_ptr<TEXT_BASE_PAR> ClonePart() const override { return std::make_unique<TEXT_SQL_PAR>(*this); }
    void VarChangeSn(int mode) override;
    bool GetCurValue(long long& v) const override
    {
        v = nRow;
        return true;
    }
    void SetCurValue(long long v) override;
    // Reads no row: a locked database is waited for once per mark, not twice.
    bool GetNextValue(long long& v) const override;
    void IoMembers(CVarPartIo& io) override;
};

// Text typed by the operator before each mark; the marking side fills strText.
struct TEXT_KEYIN_PAR : TEXT_BASE_PAR {
    TEXT_KEYIN_PAR() { nType = VARTEXT_ITEM_KEYINPUT; }
    int bExactLen = 0;
    int nExactLen = 10;
    int bMin = 0;
    unsigned long long ullMin = 0;
    int bMax = 0;
    unsigned long long ullMax = 0;
    int nStored = 0;  // kept and passed on, not used
    CString strStored;
    int nInputNo = 0;  // input bit to wait for (0: none)
    std::unique_ptr<TEXT_BASE_PAR> ClonePart() const override { return std::make_unique<TEXT_KEYIN_PAR>(*this); }
    void IoMembers(CVarPartIo& io) override;
};

struct VARTEXT_PAR {
    int nMode = 0;  // the variable-text flag: 0 plain text; otherwise the parts make the text
    std::vector<std::unique_ptr<TEXT_BASE_PAR>> vecParts;

    VARTEXT_PAR() = default;
    VARTEXT_PAR(const VARTEXT_PAR& o);
    VARTEXT_PAR& operator=(const VARTEXT_PAR& o);
    VARTEXT_PAR(VARTEXT_PAR&&) noexcept = default;
    VARTEXT_PAR& operator=(VARTEXT_PAR&&) noexcept = default;
    ~VARTEXT_PAR();

    // Appends a part (owned from here); returns it.
    TEXT_BASE_PAR* AddPart(std::unique_ptr<TEXT_BASE_PAR> part);
    // 0 next, 1 previous, 2 back to the start values.
    void VarChangeSn(int mode);
    // Every part makes its text anew (dates from the clock when bNow); the
    // texts joined. Sets the first part's ready flag.
    CString GetText(int bNow);
    VARTEXT_PAR* Clone() const { return new VARTEXT_PAR(*this); }  // caller owns the copy

    // The document file: the current form, and the flat items of version 1.
    void Save(CShapeArchiveOut& ar) const;
    bool Read(CShapeArchiveIn& ar);
    bool ReadVersion1(CShapeArchiveIn& ar);
};
