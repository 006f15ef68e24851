/*
 * Retraces a list of path points on a black canvas, one segment per tick of a step timer. The
 * button handlers write state, index and delay into the record that State() returns, and OnTimer
 * acts on it: the step timer draws, and a slower look timer notices when the run has left
 * PREVIEW_RUNNING and puts timers, flag and icon back to rest. CyanBefore turns that state into
 * the split between cyan and red, so state and m_nNext must be set before a Redraw. The canvas
 * keeps the picture in an image, so a repaint only copies it.
 */
#include "DlgPreview.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>
#include <functional>

#include "DialogTemplate.h"
#include "Lang.h"

using namespace kvt::preview;

namespace {

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kCyan(0x00, 0xFF, 0xFF);
// Side of a button and also the pitch of the row: 1 + k * 48 gives the left edges 1, 49, 97, 145
// and 193 that the template lists too.
const int kButton = 48;

// Registration is a side effect of construction, so one function-local static in the dialog's
// constructor does it once for the process. That static is built in the constructor's body, after
// the CDialogEx base has been given the id.
struct CDlgPreviewTemplate {
    CDlgPreviewTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t;
        t.caption = L"MENU_VIEW_TRAK";
        t.cx = 800;
        t.cy = 600;
        // The row sits at 551, which is 600 - 49, the same rule LayoutButtons applies to the real
        // height. The pause button has no size and is hidden later; its work is done by the
        // preview button, which toggles.
        t.controls = {
            {CtrlKind::Button, IDC_BTN_SPEEDDOWN, 1, 551, kButton, kButton, L""},
            {CtrlKind::Button, IDC_BTN_PREVIEW, 49, 551, kButton, kButton, L""},
            {CtrlKind::Button, IDC_BTN_STOP, 97, 551, kButton, kButton, L""},
            {CtrlKind::Button, IDC_BTN_SPEEDUP, 145, 551, kButton, kButton, L""},
            {CtrlKind::Button, IDC_BTN_QUIT, 193, 551, kButton, kButton, L""},
            {CtrlKind::Button, IDC_BTN_PAUSE, 0, 0, 0, 0, L""},
        };
        kvt::RegisterDialogTemplate(IDD_DLG_PREVIEW, t);
    }
};

CString PreviewText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// The buttons' pictures, drawn in the style of symbolic icons: light grey on black.
enum class Glyph { Slower, Play, Pause, Stop, Faster, Quit };

// Draws one glyph on a transparent 32 by 32 image, so the button's own background shows around it.
// Shapes are filled without an outline; only the cross of Quit needs a pen, as a line has no area
// to fill.
QIcon GlyphIcon(Glyph g)
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    // A triangle with its upright side at x0 and its tip at x1. The order of the two sets the
    // direction: tri(10, 24) points right, tri(26, 16) points left.
    const auto tri = [&](double x0, double x1) {
        QPainterPath path;
        path.moveTo(x0, 8);
        path.lineTo(x1, 16);
        path.lineTo(x0, 24);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (g) {
        case Glyph::Play:
            tri(10, 24);
            break;
        case Glyph::Pause:
            p.drawRect(QRectF(9, 8, 5, 16));
            p.drawRect(QRectF(18, 8, 5, 16));
            break;
        case Glyph::Stop:
            p.drawRect(QRectF(9, 9, 14, 14));
            break;
        case Glyph::Faster:
            tri(6, 16);
            tri(16, 26);
            break;
        case Glyph::Slower:
            tri(26, 16);
            tri(16, 6);
            break;
        case Glyph::Quit:
            p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(9, 9), QPointF(23, 23));
            p.drawLine(QPointF(23, 9), QPointF(9, 23));
            break;
    }
    return QIcon(QPixmap::fromImage(img));
}

}  // namespace

// The picture of the paths: drawn whole when shown or resized (cyan up to
// the current segment, red from it), then one cyan segment at a time.
class CPreviewCanvas : public QWidget {
public:
    // cyanBefore: the segments shown cyan by a rebuild are those before it.
    CPreviewCanvas(QWidget* parent, const std::vector<tagPreviewPoint>& pts, std::function<int()> cyanBefore)
        : QWidget(parent), m_pts(pts), m_cyanBefore(std::move(cyanBefore))
    {
        // Tells Qt not to clear the widget before a paint, which avoids flicker but obliges
        // paintEvent to cover every pixel itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Segment i joins point i - 1 to point i, so counting starts at 1 and a list of fewer than two
    // points leaves the picture black. With cyanBefore 3, segments 1 and 2 come out cyan and the
    // rest red. Neighbouring points of different paths are not joined.
    void Rebuild(int cyanBefore)
    {
        // At least one pixel each way: a zero-sized QImage is null and could not be painted on.
        m_image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_image.fill(Qt::black);
        QPainter p(&m_image);
        for (size_t i = 1; i < m_pts.size(); ++i)
            if (m_pts[i].path == m_pts[i - 1].path) {
                // Width 0 is Qt's cosmetic pen, one pixel wide whatever the scale.
                p.setPen(QPen(int(i) < cyanBefore ? kCyan : kRed, 0));
                p.drawLine(Line(int(i)));
            }
        update();
    }
    // Adds one cyan line over the picture the last Rebuild left, so the cost of a step does not
    // grow with the number of points. The caller must pass a segment that exists, from 1 to the
    // last point's index.
    void DrawSegment(int i)
    {
        if (m_image.isNull())
            return;
        QPainter p(&m_image);
        p.setPen(QPen(kCyan, 0));
        const QLineF l = Line(i);
        p.drawLine(l);
        // A line drawn leftwards or upwards gives a negative size, hence normalized, and a level
        // one has no height, hence the margin. From (50, 20) to (10, 20) the area to repaint
        // becomes x 8, y 18, 44 wide and 4 high.
        update(QRectF(l.p1(), l.p2()).normalized().adjusted(-2, -2, 2, 2).toAlignedRect());
    }
    const QImage& Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Until a rebuild has matched the image to the widget, the part it does not cover would
        // stay unpainted.
        if (m_image.size() != size())
            p.fillRect(rect(), Qt::black);
        p.drawImage(0, 0, m_image);
    }
    // A resize mid-run or after the end keeps what was retraced.
    void resizeEvent(QResizeEvent*) override { Rebuild(m_cyanBefore()); }

private:
    // Point coordinates are used as widget pixels without scaling. The index must be at least 1,
    // since the start point is the one before it.
    QLineF Line(int i) const
    {
        return QLineF(m_pts[size_t(i) - 1].x, m_pts[size_t(i) - 1].y, m_pts[size_t(i)].x, m_pts[size_t(i)].y);
    }
    const std::vector<tagPreviewPoint>& m_pts;
    // Asked at each resize rather than stored as a number, so the rebuild follows the state of
    // that moment.
    std::function<int()> m_cyanBefore;
    QImage m_image;
};

IMPLEMENT_DYNAMIC(CDlgPreview, CDialogEx)

BEGIN_MESSAGE_MAP(CDlgPreview, CDialogEx)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_BTN_PREVIEW, OnPreview)
ON_BN_CLICKED(IDC_BTN_PAUSE, OnPause)
ON_BN_CLICKED(IDC_BTN_STOP, OnStop)
ON_BN_CLICKED(IDC_BTN_SPEEDUP, OnSpeedUp)
ON_BN_CLICKED(IDC_BTN_SPEEDDOWN, OnSpeedDown)
ON_BN_CLICKED(IDC_BTN_QUIT, OnQuit)
END_MESSAGE_MAP()

CDlgPreview::CDlgPreview(const std::vector<tagPreviewPoint>& points, CWnd* pParent)
    : CDialogEx(IDD_DLG_PREVIEW, pParent), m_vecPoints(points)
{
    static CDlgPreviewTemplate s_template;
}

CDlgPreview::~CDlgPreview()
{
    // The canvas reads the points: it goes before them.
    delete m_pCanvas.data();
}

// The image belongs to the canvas, so the pointer is good only while the canvas lives. QPointer
// turns null by itself when the dialog's widget takes the canvas down with it.
const QImage* CDlgPreview::GetImage() const
{
    return m_pCanvas ? &m_pCanvas->Image() : nullptr;
}

BOOL CDlgPreview::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetWindowText(PreviewText(L"MENU_VIEW_TRAK"));
    QWidget* dlg = GetWidget();
    if (!dlg)
        return TRUE;
    dlg->setAutoFillBackground(true);
    QPalette pal = dlg->palette();
    pal.setColor(QPalette::Window, Qt::black);
    dlg->setPalette(pal);
    m_pCanvas = new CPreviewCanvas(dlg, m_vecPoints, [this] { return CyanBefore(); });
    // A new child is stacked on top of its siblings and would cover the buttons.
    m_pCanvas->lower();
    const struct {
        int id;
        Glyph glyph;
        const wchar_t* key;
    } buttons[] = {
        {IDC_BTN_SPEEDDOWN, Glyph::Slower, L"IDS_SPEED_DOWN"},
        {IDC_BTN_PREVIEW, Glyph::Play, L"IDS_PREVIEW"},
        {IDC_BTN_STOP, Glyph::Stop, L"IDS_STOP"},
        {IDC_BTN_SPEEDUP, Glyph::Faster, L"IDS_SPEED_UP"},
        {IDC_BTN_QUIT, Glyph::Quit, L"IDS_QUIT"},
        {IDC_BTN_PAUSE, Glyph::Pause, L"IDS_PAUSE"},
    };
    for (const auto& b : buttons) {
        CWnd* w = GetDlgItem(b.id);
        auto* btn = w ? qobject_cast<QAbstractButton*>(w->GetWidget()) : nullptr;
        if (!btn)
            continue;
        btn->setText(QString());
        btn->setIcon(GlyphIcon(b.glyph));
        btn->setIconSize(QSize(32, 32));
        btn->setToolTip(QString::fromWCharArray(PreviewText(b.key).GetString()));
        btn->setStyleSheet(
            QStringLiteral("QPushButton{background:black;border:1px solid #333;}"
                           "QPushButton:hover{border-color:#777;}"));
    }
    if (CWnd* pause = GetDlgItem(IDC_BTN_PAUSE))
        pause->ShowWindow(SW_HIDE);
    // Over the whole screen, so the paths lie where the view shows them.
    if (QScreen* screen = dlg->screen())
        dlg->setGeometry(screen->availableGeometry());
    dlg->setWindowState(dlg->windowState() | Qt::WindowMaximized);
    // Lays out for the size known now; if maximizing changes it later, OnSize does the same again.
    const QSize s = dlg->size();
    LayoutButtons(s.width(), s.height());
    return TRUE;
}

// With a height of 1080 the buttons start at 1031 and end at 1079, one pixel above the edge. The
// canvas fills the whole area beneath them, and its change of size triggers the rebuild.
void CDlgPreview::LayoutButtons(int cx, int cy)
{
    if (m_pCanvas)
        m_pCanvas->setGeometry(0, 0, cx, cy);
    const int ids[] = {IDC_BTN_SPEEDDOWN, IDC_BTN_PREVIEW, IDC_BTN_STOP, IDC_BTN_SPEEDUP, IDC_BTN_QUIT};
    for (int k = 0; k < 5; ++k)
        if (CWnd* w = GetDlgItem(ids[k]))
            w->MoveWindow(1 + k * kButton, cy - 49, kButton, kButton);
}

void CDlgPreview::OnSize(UINT, int cx, int cy)
{
    LayoutButtons(cx, cy);
}

void CDlgPreview::ShowPlayIcon(bool bPlay)
{
    CWnd* w = GetDlgItem(IDC_BTN_PREVIEW);
    if (auto* btn = w ? qobject_cast<QAbstractButton*>(w->GetWidget()) : nullptr)
        btn->setIcon(GlyphIcon(bPlay ? Glyph::Play : Glyph::Pause));
}

// The index of the first segment to leave red. The point count is beyond the last segment, so all
// turn cyan; 1 is the first segment, so none does.
int CDlgPreview::CyanBefore() const
{
    switch (State().nState) {
        case PREVIEW_FINISHED:
            return int(m_vecPoints.size());
        case PREVIEW_STOPPED:
            return 1;
        default:
            return m_nNext;  // running or paused: every segment drawn so far
    }
}

void CDlgPreview::Redraw()
{
    if (m_pCanvas)
        m_pCanvas->Rebuild(CyanBefore());
}

// One button starts, pauses and resumes, and m_bRunning decides which. Pausing leaves both timers
// alone: the next look tick finds the state changed and ends them.
void CDlgPreview::OnPreview()
{
    tagPreviewState& st = State();
    if (m_bRunning) {
        ShowPlayIcon(true);
        st.nState = PREVIEW_PAUSED;
        m_bRunning = 0;
        return;
    }
    SetTimer(ID_TIMER_PREVIEW_LOOK, 100, nullptr);
    ShowPlayIcon(false);
    st.nState = PREVIEW_RUNNING;
    // Resumes at the segment it paused on, which is drawn once more.
    m_nNext = st.nIndex;
    // Needs the state and m_nNext set above: with nIndex 5, segments 1 to 4 are cyan and the fifth
    // onwards red.
    Redraw();
    m_bRunning = 1;
    SetTimer(ID_TIMER_PREVIEW_STEP, UINT(st.nDelay), nullptr);
}

// Changes the state only. Flag and icon follow at the next look tick, up to about 100 ms later.
void CDlgPreview::OnPause()
{
    State().nState = PREVIEW_PAUSED;
}

// Goes back to segment 1 with everything red. The state is set before Redraw, which reads it
// through CyanBefore. The look timer is left to end itself at its next tick.
void CDlgPreview::OnStop()
{
    tagPreviewState& st = State();
    st.nState = PREVIEW_STOPPED;
    st.nIndex = 1;
    m_bRunning = 0;
    KillTimer(ID_TIMER_PREVIEW_STEP);
    ShowPlayIcon(true);
    Redraw();
}

// Counts from the next time OnTimer arms the step timer; a tick already pending still comes after
// the old delay.
void CDlgPreview::OnSpeedUp()
{
    State().nDelay = SpeedUp(State().nDelay);
}

void CDlgPreview::OnSpeedDown()
{
    State().nDelay = SpeedDown(State().nDelay);
}

// Every way of closing ends here. The state record is not a member of the dialog, so it is reset
// to the first segment for whoever reads it next.
void CDlgPreview::OnQuit()
{
    State().nState = PREVIEW_STOPPED;
    State().nIndex = 1;
    KillTimer(ID_TIMER_PREVIEW_STEP);
    KillTimer(ID_TIMER_PREVIEW_LOOK);
    EndDialog(IDCANCEL);
}

void CDlgPreview::OnClose()
{
    OnQuit();
}

void CDlgPreview::OnCancel()
{
    OnQuit();
}

// A positive result from Step is the segment to draw, and the timer is armed again under the same
// id, which replaces the old one. Anything else ends the stepping, and the look timer does the
// remaining cleanup.
void CDlgPreview::OnTimer(UINT_PTR nIDEvent)
{
    tagPreviewState& st = State();
    if (nIDEvent == ID_TIMER_PREVIEW_STEP) {
        const int i = Step(m_vecPoints, st, m_nNext);
        if (i > 0) {
            if (m_pCanvas)
                m_pCanvas->DrawSegment(i);
            // The speed may have changed meanwhile.
            SetTimer(ID_TIMER_PREVIEW_STEP, UINT(st.nDelay), nullptr);
        } else {
            KillTimer(ID_TIMER_PREVIEW_STEP);
        }
        return;
    }
    // One place tidies up after a pause, a stop or a finished run, so the code that changes the
    // state need not know about the timers or the icon.
    if (nIDEvent == ID_TIMER_PREVIEW_LOOK && st.nState != PREVIEW_RUNNING) {
        KillTimer(ID_TIMER_PREVIEW_LOOK);
        KillTimer(ID_TIMER_PREVIEW_STEP);
        m_bRunning = 0;
        ShowPlayIcon(true);
    }
}
