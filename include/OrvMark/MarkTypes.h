// Records and message numbers of the marking manager.
#pragma once

#include <string>
#include <vector>

#include "PenPar.h"
#include "String.h"
#include "WinTypes.h"

class CBaseShape;

#define MAX_MARK_DEVICES 24

// Card types (the transmission types of ReInitDevices, plus our simulator).
#define MARK_DEV_USB 3
#define MARK_DEV_NET 4
#define MARK_DEV_SIM 5

// Card models (tagDevPar::nModel): the card's hardware, which sets the
// firmware it needs and whether it has a stand-alone work mode. 0: not known.
#define MARK_MODEL_UNKNOWN 0
#define MARK_MODEL_64K_R 14

// Marking states.
#define MARK_STATE_INVALID 0
#define MARK_STATE_PREPARING 1
#define MARK_STATE_MARKING 2
#define MARK_STATE_PAUSED 3
#define MARK_STATE_FINISHED 4
#define MARK_STATE_CANCELLED 5
#define MARK_STATE_ERROR 10

// Messages the manager sends to the window given to UDPInit/SetNotifyWnd
// (WM_UDP_DEVICE_CHANGED, WM_SET_CUR_DEV, WM_MARK_DATA, WM_MARK_STEPPED,
// WM_MARK_REFUSED, WM_IOSTATE_SETPORTS).
#include "AppMessages.h"

// tagMarkCtlData::nRedLight of the outline preview (1: plain red light).
#define MARK_REDLIGHT_OUTLINE 2

// One card as listed by GetAllDevices.
struct tagDevPar {
    CString strDevID;
    int nType = 0;    // MARK_DEV_*
    CString strType;  // type text shown to the user
    WORD wVersion[4] = {0, 0, 0, 0};
    WORD wFirmware = 0;
    int nModel = MARK_MODEL_UNKNOWN;
    CString strAlias;
    CString strAddress;  // USB path or IP text
    BYTE byIP[4] = {0, 0, 0, 0};
    CString strZdcParName;
    int nMaster = 0;
};

// One document bound to a card: its path, the shapes to mark (owned by the
// document, not by this record) and a copy of its pens.
struct tagDocShape {
    CString strDocPath;
    // The title the drawing is listed by, as its shapes were taken (a DXF's
    // drawing is "logo.dxf" and would be saved as "logo.qdxx"); empty for a
    // file that is not open, named by its file's name.
    CString strDocTitle;
    std::vector<CBaseShape*> vecShapes;
    std::vector<tagPenPar> vecPens;
    // The shapes were put in marking order: a shape whose reverse flag the
    // ordering set is marked from its last point to its first. Without it
    // the flags (kept in drawings from earlier orders) do not count.
    bool bOrdered = false;
};

struct tagDevDocs {
    CString strDevID;
    std::vector<tagDocShape> vecDocShapes;
};

struct tagMarkerState {
    int nState = MARK_STATE_INVALID;
    int nMarkCount = 0;
    int nProgress = 0;        // percent of the current pass
    double dElapsedMs = 0.0;  // of the current job, or of the last one once ended
};

// A flattened path in millimetres (y up) with its pen number.
struct tagMarkPoint {
    double x = 0.0;
    double y = 0.0;
};
// Control steps of the marking order: a path without points that makes the
// card wait, set an output or wait for an input when its turn comes.
enum {
    MARK_CTL_NONE = 0,
    MARK_CTL_DELAY = 1,    // dValue ms on the mark clock
    MARK_CTL_INPUT = 2,    // wait until input nPort is at nLevel
    MARK_CTL_OUTPUT = 3,   // output nPort to nLevel
    MARK_CTL_EXTAXIS = 4,  // move axis nPort by dValue mm
    MARK_CTL_ENCODER = 5,  // wait for dValue mm of encoder travel
};
struct tagMarkControl {
    int nKind = MARK_CTL_NONE;
    double dValue = 0.0;
    int nPort = 0;
    int nLevel = 0;
};
struct tagMarkPolyline {
    std::vector<tagMarkPoint> vecPoints;
    int nPen = 0;
    bool bClosed = false;
    int nPenTable = 0;  // which document's pens (set by the manager)
    int nShape = -1;    // which of the job's shape names (set by the manager)
    tagMarkControl control;
    bool IsControl() const { return control.nKind != MARK_CTL_NONE; }
};

// One recorded move of a card: to (x, y) in device coordinates (mm), with
// the laser on or off, with pen nPen (-1 for laser-off moves).
struct tagMarkVector {
    double x = 0.0;
    double y = 0.0;
    bool bLaserOn = false;
    int nPen = -1;
    // A control step at the head's place (no move); its time is its delay.
    tagMarkControl control;
};

#define MARK_REFUSAL_FIELD 0        // the paths leave the card's field
#define MARK_REFUSAL_TEXT_SOURCE 1  // a variable text's file or database gave no value
#define MARK_REFUSAL_VALUE_STORE 2  // the variable texts' next values cannot be stored

// MARK_REFUSAL_TEXT_SOURCE: why the text has no value.
#define MARK_SOURCE_EXHAUSTED 0   // no line or row left
#define MARK_SOURCE_UNREADABLE 1  // the file or database cannot be read
#define MARK_SOURCE_LOCKED 2      // another program holds the database locked
#define MARK_SOURCE_TOO_LONG 3    // the line or value is longer than a text may be
#define MARK_SOURCE_NOT_TEXT 4    // the line's bytes are no text in the encoding it is read in
// MARK_REFUSAL_VALUE_STORE: why the store does not take them.
#define MARK_STORE_FULL 0
#define MARK_STORE_UNWRITABLE 1
#define MARK_STORE_UNREADABLE 2
// MARK_REFUSAL_FIELD: how the paths leave it.
#define MARK_FIELD_OUTSIDE 0      // they reach beyond it, as far as the extent says
#define MARK_FIELD_NO_POSITION 1  // a point (or where the correction sends it) is no finite number

// A real mark refused before it started. MARK_REFUSAL_FIELD: its paths leave
// the card's field, a square of dFieldSize mm centred on the origin; the
// extent in mm of their points that have a place (with MARK_FIELD_NO_POSITION
// a point has none, and the drawing and shape named are that point's). MARK_REFUSAL_TEXT_SOURCE: a variable text of the
// drawing has no line or row to show (its source ran out, cannot be read,
// gave too long a value or a line that is no text in its encoding). MARK_REFUSAL_VALUE_STORE: the values the texts take
// after the mark cannot be stored, so a restart would mark them again.
struct tagFieldRefusal {
    int nKind = MARK_REFUSAL_FIELD;
    // The drawing (its path and the title it is listed by, as tagDocShape
    // has them) and the name of its first shape that leaves the field, or of
    // the text that has no value.
    CString strDocPath;
    CString strDocTitle;
    CString strShape;
    // MARK_REFUSAL_TEXT_SOURCE: the text file or database;
    // MARK_REFUSAL_VALUE_STORE: the store file.
    CString strSource;
    int nReason = 0;      // MARK_FIELD_*, MARK_SOURCE_* or MARK_STORE_*
    int nLine = 0;        // MARK_SOURCE_TOO_LONG, MARK_SOURCE_NOT_TEXT: the line or row (1 = the first)
    int nMaxChars = 0;    // MARK_SOURCE_TOO_LONG: the longest a value may be
    CString strEncoding;  // MARK_SOURCE_NOT_TEXT: the encoding the line was read in
    double dFieldSize = 0.0;
    double dMinX = 0.0;
    double dMaxX = 0.0;
    double dMinY = 0.0;
    double dMaxY = 0.0;
};

// Factory command: 2-byte big-endian code, 10 parameter bytes.
struct tagOrvCMD {
    BYTE byData[12] = {};
};
struct tagOrvSTATE {
    BYTE byData[12] = {};
};
