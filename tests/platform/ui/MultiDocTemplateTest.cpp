#include <gtest/gtest.h>

#include <QMenu>
#include <QObject>
#include <memory>

#include "Document.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "Menu.h"
#include "MultiDocTemplate.h"
#include "View.h"
#include "WinApp.h"

namespace {

constexpr UINT IDR_MAIN = 130;
constexpr UINT IDR_DRAWING = 131;
constexpr UINT ID_CMD_EXIT = 40301;
constexpr UINT ID_CMD_CUT = 40302;

class CMenuDoc : public CDocument {
    DECLARE_DYNCREATE(CMenuDoc)
};
IMPLEMENT_DYNCREATE(CMenuDoc, CDocument)

class CMenuView : public CView {
    DECLARE_DYNCREATE(CMenuView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CMenuView, CView)

// The program's life in short: a main frame showing a drawing with the
// template's menu, then the end (ExitInstance ends frame and template in the
// order given, or leaves the templates to RunApplication).
class CMenuApp : public CWinApp {
public:
    enum class End { FrameOnly, FrameThenTemplates, TemplatesThenFrame };
    explicit CMenuApp(End end) : CWinApp(L"MultiDocTemplateTest"), m_end(end) {}

    BOOL InitInstance() override
    {
        kvt::RegisterMenuResource(IDR_MAIN, {{MF_POPUP, 0, L"File", {{MF_STRING, ID_CMD_EXIT, L"Exit", {}}}}});
        kvt::RegisterMenuResource(IDR_DRAWING, {{MF_POPUP, 0, L"File", {{MF_STRING, ID_CMD_EXIT, L"Exit", {}}}},
                                                {MF_POPUP, 0, L"Edit", {{MF_STRING, ID_CMD_CUT, L"Cut", {}}}}});
        m_frame = std::make_unique<CMDIFrameWnd>();
        if (!m_frame->LoadFrame(IDR_MAIN))
            return FALSE;
        m_pMainWnd = m_frame.get();
        auto* tmpl = new CMultiDocTemplate(IDR_DRAWING, RUNTIME_CLASS(CMenuDoc), RUNTIME_CLASS(CMDIChildWnd),
                                           RUNTIME_CLASS(CMenuView));
        AddDocTemplate(tmpl);
        if (!tmpl->OpenDocumentFile(nullptr) || !tmpl->m_hMenuShared)
            return FALSE;
        shown = m_frame->GetMenu() && m_frame->GetMenu()->m_hMenu == tmpl->m_hMenuShared;
        QObject::connect(static_cast<QMenu*>(tmpl->m_hMenuShared), &QObject::destroyed, [this] { ++menuEnds; });
        // No message loop: straight to ExitInstance, as a start that gives up.
        return FALSE;
    }
    int ExitInstance() override
    {
        CloseAllDocuments(TRUE);
        if (m_end == End::TemplatesThenFrame)
            DeleteDocTemplates();
        m_frame.reset();
        if (m_end == End::FrameThenTemplates)
            DeleteDocTemplates();
        return 0;
    }

    bool shown = false;
    int menuEnds = 0;

private:
    End m_end;
    std::unique_ptr<CMDIFrameWnd> m_frame;
};

// The template's menu is a widget: it must end (once) while the Qt
// application runs, though the application object (a static in the program)
// outlives it. Each case runs a whole application.
TEST(MultiDocTemplateTest, TheSharedMenuEndsOnceWithTheApplicationWhicheverEndsFirst)
{
    const struct {
        CMenuApp::End end;
        const char* name;
    } cases[] = {{CMenuApp::End::FrameOnly, "frame, templates left to RunApplication"},
                 {CMenuApp::End::FrameThenTemplates, "frame, then templates"},
                 {CMenuApp::End::TemplatesThenFrame, "templates while the frame shows the menu, then frame"}};
    for (const auto& [end, name] : cases) {
        SCOPED_TRACE(name);
        auto app = std::make_unique<CMenuApp>(end);
        kvt::RunApplication(app.get(), 0, nullptr);
        EXPECT_TRUE(app->shown);
        EXPECT_EQ(1, app->menuEnds);
        app.reset();
    }
}

}  // namespace
