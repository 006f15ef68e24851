#include "QtSvgWarnings.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <mutex>

#include "String.h"
#include "SvgLongPaths.h"
#include "VectorLimits.h"

namespace {

// What the innermost watch of this thread caught.
thread_local CQtSvgWarnings::tagCaught* t_pCaught = nullptr;
QtMessageHandler g_pPrevious = nullptr;
QLoggingCategory::CategoryFilter g_pPreviousFilter = nullptr;
// Whether the logging rules ask for Qt Svg's drawing messages themselves.
std::atomic<bool> g_bDrawMessagesAsked{false};

constexpr const char* kWarnings = "qt.svg";
constexpr const char* kDrawMessages = "qt.svg.draw";

// Qt Svg says that it leaves a use out only in a debug message, off by
// default. A category is on or off for every thread at once, not for one
// read: it is on for good, its messages caught on a watched thread and
// passed on only where the rules ask for them, as before.
void FilterDrawMessages(QLoggingCategory* category)
{
    if (g_pPreviousFilter)
        g_pPreviousFilter(category);
    if (std::strcmp(category->categoryName(), kDrawMessages) == 0) {
        g_bDrawMessagesAsked = category->isDebugEnabled();
        category->setEnabled(QtDebugMsg, true);
    }
}

// Every message goes on as before; Qt Svg's warnings and drawing messages on
// a watched thread are also kept.
void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && type == QtDebugMsg && std::strcmp(context.category, kDrawMessages) == 0) {
        if (t_pCaught && !t_pCaught->bDrawMessage) {
            t_pCaught->list.append(text);
            t_pCaught->bDrawMessage = true;
        }
        if (!g_bDrawMessagesAsked)
            return;
    } else if (t_pCaught && type == QtWarningMsg && context.category && std::strcmp(context.category, kWarnings) == 0) {
        t_pCaught->list.append(text);
    }
    if (g_pPrevious)
        g_pPrevious(type, context, text);
}

bool RefuseLost(const wchar_t* reason, const wchar_t* key, int a = 0, int b = 0)
{
    tagVectorReadWhy why;
    why.key = key;
    why.numbers[0] = a;
    why.numbers[1] = b;
    SetVectorReadError(CString(reason), why);
    return true;
}

}  // namespace

CQtSvgWarnings::CQtSvgWarnings() : m_pOuter(t_pCaught)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_pPrevious = qInstallMessageHandler(Catch);
        g_pPreviousFilter = QLoggingCategory::installFilter(FilterDrawMessages);
    });
    t_pCaught = &m_caught;
}

CQtSvgWarnings::~CQtSvgWarnings()
{
    t_pCaught = m_pOuter;
}

bool CQtSvgWarnings::LostInput(const std::function<bool(const QString& id)>& held) const
{
    for (const QString& w : m_caught.list) {
        if (w.contains(QLatin1String("Invalid path data")))
            return RefuseLost(SVG_DAMAGED_PATH, SVG_DAMAGED_PATH_KEY);
        // "link #id is undefined!": an element of the file Qt does not draw
        // (a symbol), placed by a use.
        static const QLatin1String link("link #"), undefined(" is undefined!");
        const qsizetype at = w.indexOf(link);
        if (at >= 0 && w.endsWith(undefined)) {
            const QString id = w.mid(at + link.size(), w.size() - at - link.size() - undefined.size());
            if (held(id)) {
                const QString why = QStringLiteral(
                                        "the file places an element the SVG reader cannot draw (#%1, a symbol or "
                                        "what one holds)")
                                        .arg(id);
                return RefuseLost(why.toStdWString().c_str(), L"IDS_SVG_SYMBOL_PLACED");
            }
        }
        if (w.contains(QLatin1String("Too many nested use nodes"))) {
            CString why;
            why.Format(
                L"a use of the file places more than %d other uses, some nested %d or more uses deep, which the "
                L"SVG reader leaves out",
                SVG_QT_NESTED_USES, SVG_QT_NESTED_USE_LEVELS);
            return RefuseLost(why.GetString(), L"IDS_SVG_NESTED_USES", SVG_QT_NESTED_USES, SVG_QT_NESTED_USE_LEVELS);
        }
    }
    return false;
}
