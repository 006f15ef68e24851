/*
 * Adds a side panel to a Qt file dialog and shows in it a picture of the file picked there.
 * PreviewFile loads a path into one of two stores, a list of shapes or an image, and DrawPreview
 * paints the one that is filled. CustomizeQtDialog connects the dialog so that a new pick or a
 * toggled preview box loads or clears the preview and then repaints the pane, which calls back
 * into DrawPreview. The check boxes write straight to the public members.
 */
#include "CustOpenFileDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "FileUtil.h"
#include "GroupShape.h"
#include "Lang.h"
#include "MsgBox.h"
#include "VectorReaders.h"

namespace {
// Longest side, in drawing units, that a group from LoadVectorFileCore may have to be previewed.
constexpr float kMaxPreviewSize = 200000;

QString LangText(const wchar_t* key)
{
    return QString::fromWCharArray(CLang::Instance()->GetString(key).GetString());
}

// The pane the preview is drawn in.
class CPreviewPane : public QWidget {
public:
    explicit CPreviewPane(CCustOpenFileDlg* dlg) : m_pDlg(dlg)
    {
        setMinimumSize(226, 168);  // 151 x 103 dialog units
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_pDlg->DrawPreview(p, rect());
    }

private:
    // Not owned. The dialog object must outlive the pane, since each paint goes through it.
    CCustOpenFileDlg* m_pDlg;
};
}  // namespace

CCustOpenFileDlg::CCustOpenFileDlg(BOOL, LPCTSTR, LPCTSTR, DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD,
                                   BOOL, int nHideMask)
    : CFileDialog(TRUE, nullptr, nullptr, dwFlags | OFN_EXPLORER | OFN_HIDEREADONLY, lpszFilter, pParentWnd),
      m_nHideMask(nHideMask)
{
}

CCustOpenFileDlg::~CCustOpenFileDlg() = default;

// With a mask of 2, for example, only the centre box is left: its own bit is clear, but the mask
// is not zero.
bool CCustOpenFileDlg::IsBoxShown(int box) const
{
    switch (box) {
        case 0:
            return !(m_nHideMask & 2);
        case 1:
            return !(m_nHideMask & 1);
        default:
            return m_nHideMask == 0;
    }
}

void CCustOpenFileDlg::ClearPreview()
{
    m_vecPreview.clear();  // groups own their members
    m_imgPreview = QImage();
    m_rcPreview = {};
}

bool CCustOpenFileDlg::PreviewFile(const CString& path)
{
    ClearPreview();
    // Set before any check, so the path stays known when the load fails. The preview is already
    // empty by then, so each early return leaves nothing of the previous file.
    m_strLastPath = path;
    if (!QFileInfo(QString::fromWCharArray(path.GetString())).isFile())
        return false;
    const CString ext = GetFileExtLower(path);
    std::unique_ptr<CGroupShape> group;
    if (ext == L".qdx" || ext == L".qdxx") {
        std::vector<CBaseShape*> vec;
        if (!CFileUtil::LoadQdx(path, vec, nullptr, nullptr))
            return false;
        // The raw pointers pass to the preview here, which frees them from now on.
        for (CBaseShape* s : vec)
            m_vecPreview.emplace_back(s);
    } else if (ext == L".png" || ext == L".bmp" || ext == L".jpg" || ext == L".jpeg" || ext == L".gif" ||
               ext == L".tif" || ext == L".tiff" || ext == L".emf") {
        QImageReader reader(QString::fromWCharArray(path.GetString()));
        // A preview needs no more than a screen's worth of pixels.
        const QSize size = reader.size();
        // The product is taken in 64 bits because two int sides could overflow. A 10000 x 5000
        // picture exceeds 16777216 pixels and is read at 4096 x 2048. When the reader cannot tell
        // the size, the picture is read unscaled.
        if (size.isValid() && size.width() * qint64(size.height()) > 4096LL * 4096)
            reader.setScaledSize(size.scaled(4096, 4096, Qt::KeepAspectRatio));
        // A failed read gives a null image, which the return at the end reports as false.
        m_imgPreview = reader.read();
    } else {
        // Vector files in millimetres, whatever the import's inch choice.
        group.reset(LoadVectorFileCore(path));
    }
    if (group) {
        const Gdiplus::RectF r = group->GetRectangle();
        // An oversized group is freed on return, as it has not been handed to the preview yet.
        if (r.Width > kMaxPreviewSize || r.Height > kMaxPreviewSize) {
            AfxMessageBox(CLang::Instance()->GetString(L"IDS_VERTEX_FILE_SIZE_TOO_LARGE").GetString(), MB_OK);
            return false;
        }
        m_vecPreview.push_back(std::move(group));
    }
    return !m_vecPreview.empty() || !m_imgPreview.isNull();
}

// For a 226 x 168 pane, bounds of 452 x 168 give s = 0.5 and a result of 0.4; a width of 2260
// gives 0.1 and 0.09. A width of 45200 gives 0.005, where taking off 0.01 would go negative, so
// the result is 0.00485.
double CCustOpenFileDlg::PreviewScale(double w, double h, const Gdiplus::RectF& bounds)
{
    // A side of zero length must not divide; it counts as scale 1, so the other side decides
    // whenever its scale is smaller.
    const double sx = bounds.Width > 0 ? w / bounds.Width : 1;
    const double sy = bounds.Height > 0 ? h / bounds.Height : 1;
    const double s = std::min(sx, sy);
    double out = s;
    if (s < 0.3)
        out = s - 0.01;
    else if (s > 0.3)
        out = s - 0.1;
    // A drawing a hundred times the pane would come out mirrored or empty.
    return out > 0 ? out : s * 0.97;
}

void CCustOpenFileDlg::DrawPreview(QPainter& p, const QRect& client) const
{
    p.fillRect(client, m_crBack);
    if (!m_imgPreview.isNull()) {
        const QSize fit = m_imgPreview.size().scaled(client.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint(client.x() + (client.width() - fit.width()) / 2,
                                 client.y() + (client.height() - fit.height()) / 2),
                          fit),
                    m_imgPreview);
        return;
    }
    if (m_vecPreview.empty())
        return;
    // Bounds of every shape but the document's parameter record.
    QRectF bounds;
    // Uniting with a null rectangle returns the other one, so the empty start value does not pull
    // the origin into the bounds.
    for (const auto& s : m_vecPreview)
        if (s->GetShapeKind() != CAD_SHAPE_DOCPARAM)
            bounds = bounds.united(s->GetPath().boundingRect());
    Gdiplus::RectF rb(float(bounds.x()), float(bounds.bottom()), float(bounds.width()), float(bounds.height()));
    const double s = PreviewScale(client.width(), client.height(), rb);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The painter applies these in reverse: the drawing's centre moves to the origin, is scaled
    // with y turned upwards, and then lands in the middle of the pane.
    p.translate(client.center());
    p.scale(s, -s);
    p.translate(-bounds.center());
    QPen pen(Qt::black);
    // Keeps the line width in screen pixels; otherwise the scale would thin or thicken it.
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const auto& sh : m_vecPreview)
        if (sh->GetShapeKind() != CAD_SHAPE_DOCPARAM)
            p.drawPath(sh->GetPath());
    p.restore();
}

void CCustOpenFileDlg::CustomizeQtDialog(QFileDialog& dlg)
{
    // A native dialog has no Qt layout that could take the panel.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    auto* panel = new QWidget(&dlg);
    auto* box = new QVBoxLayout(panel);
    auto* pane = new CPreviewPane(this);
    auto* chkPreview = new QCheckBox(LangText(L"IDC_CHK_SWITCH"), panel);
    auto* chkCenter = new QCheckBox(LangText(L"IDC_CHK_CENTER"), panel);
    auto* chkInch = new QCheckBox(LangText(L"IDC_CHK_DXFINCH"), panel);
    chkPreview->setObjectName(QStringLiteral("1153"));
    chkCenter->setObjectName(QStringLiteral("1154"));
    chkInch->setObjectName(QStringLiteral("1155"));
    pane->setObjectName(QStringLiteral("1152"));
    // The pane was made without a parent; adding it gives it to the panel, which the dialog owns.
    box->addWidget(pane, 1);
    box->addWidget(chkPreview);
    box->addWidget(chkCenter);
    box->addWidget(chkInch);
    // Set before the signals are connected, so these starting values do not run the handlers.
    chkPreview->setChecked(m_nPreView != 0);
    chkCenter->setChecked(m_nCenter != 0);
    chkInch->setChecked(m_nDxfInch != 0);
    chkPreview->setVisible(IsBoxShown(0));
    chkCenter->setVisible(IsBoxShown(1));
    chkInch->setVisible(IsBoxShown(2));
    // Takes a new column right of the existing ones, over all rows.
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    ClearPreview();
    auto preview = [this, pane](const QString& file) {
        m_strLastPath = CString(file.toStdWString().c_str());
        if (m_nPreView)
            PreviewFile(CString(file.toStdWString().c_str()));
        else
            ClearPreview();
        pane->update();
    };
    // The pane is the context object, so the connection ends when the pane is destroyed.
    QObject::connect(&dlg, &QFileDialog::currentChanged, pane, preview);
    // The flag must change first, because the preview lambda reads it. The last path is recorded
    // even while the box is off, so ticking it shows the file already picked.
    QObject::connect(chkPreview, &QCheckBox::toggled, pane, [this, pane, preview](bool on) {
        m_nPreView = on ? 1 : 0;
        preview(QString::fromWCharArray(m_strLastPath.GetString()));
        pane->update();
    });
    QObject::connect(chkCenter, &QCheckBox::toggled, pane, [this](bool on) { m_nCenter = on ? 1 : 0; });
    QObject::connect(chkInch, &QCheckBox::toggled, pane, [this](bool on) { m_nDxfInch = on ? 1 : 0; });
}
