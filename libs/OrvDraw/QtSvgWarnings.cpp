#include "QtSvgWarnings.h"

#include <QtGlobal>

#include <cstring>
#include <mutex>

#include "SvgLongPaths.h"

namespace {

// The list of the innermost watch of this thread.
thread_local QStringList* t_pCaught = nullptr;
QtMessageHandler g_pPrevious = nullptr;

// Every message goes on as before; Qt Svg's warnings on a watched thread are
// also kept.
void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (t_pCaught && type == QtWarningMsg && context.category && std::strcmp(context.category, "qt.svg") == 0)
        t_pCaught->append(text);
    if (g_pPrevious)
        g_pPrevious(type, context, text);
}

}  // namespace

CQtSvgWarnings::CQtSvgWarnings() : m_pOuter(t_pCaught)
{
    static std::once_flag installed;
    std::call_once(installed, [] { g_pPrevious = qInstallMessageHandler(Catch); });
    t_pCaught = &m_listCaught;
}

CQtSvgWarnings::~CQtSvgWarnings()
{
    t_pCaught = m_pOuter;
}

QString CQtSvgWarnings::LostInput(const std::function<bool(const QString& id)>& held) const
{
    for (const QString& w : m_listCaught) {
        if (w.contains(QLatin1String("Invalid path data")))
            return QString::fromWCharArray(SVG_DAMAGED_PATH);
        // "link #id is undefined!": an element of the file Qt does not draw
        // (a symbol), placed by a use.
        static const QLatin1String link("link #"), undefined(" is undefined!");
        const qsizetype at = w.indexOf(link);
        if (at >= 0 && w.endsWith(undefined)) {
            const QString id = w.mid(at + link.size(), w.size() - at - link.size() - undefined.size());
            if (held(id))
                return QStringLiteral(
                           "the file places an element the SVG reader cannot draw (#%1, a symbol or "
                           "what one holds)")
                    .arg(id);
        }
        if (w.contains(QLatin1String("Too many nested use nodes")))
            return QStringLiteral("the file's uses are nested deeper than the SVG reader follows");
    }
    return QString();
}
