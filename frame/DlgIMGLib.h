// CDlgIMGLib: the image library, a modeless window of the main frame. It
// lists the libraries and the entries of the chosen one as thumbnails,
// makes and deletes libraries, keeps the drawing's selection as a new entry,
// deletes entries, and puts an entry into the drawing when it is dragged
// onto the drawing view.
#pragma once

#include <functional>
#include <vector>

#include "Dialog.h"
#include "ImgLibFolders.h"

class COrvCADDoc;
class COrvCADView;
class QListWidget;
class QObject;
class QEvent;
class QWidget;

class CDlgIMGLib : public CDialog {
    DECLARE_DYNAMIC(CDlgIMGLib)
public:
    CDlgIMGLib();
    ~CDlgIMGLib() override;

    // The drawing the window works on: the frame's active view and document
    // at the moment they are needed (a closed drawing is never touched).
    std::function<COrvCADView*()> m_fnActiveView;
    CString m_strProgramFolder;

    // The libraries and the open library's entries as listed now.
    const std::vector<CString>& GetLibraries() const { return m_vecLibs; }
    const std::vector<CMyDataInfo>& GetEntries() const { return m_vecData; }
    CString GetOpenLibrary() const { return m_strLibName; }
    void SelectLibrary(int nIndex);
    void SelectEntry(int nIndex);
    // Entry nEntry let go over target: imported when target is (inside) the
    // active drawing view; true when it was.
    bool DropEntryOn(int nEntry, QWidget* target);
    QListWidget* GetEntryList() const { return m_pEntryList; }

    void OnBnClickedNewLib();
    void OnBnClickedDelLib();
    void OnBnClickedAddImg();
    void OnBnClickedDelImg();

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnLbnSelchangeLibList();
    DECLARE_MESSAGE_MAP()

private:
    void FillLibraries();
    void ListEntries();
    void UpdateButtons();
    bool OnEntryListEvent(QObject* watched, QEvent* e);

    QListWidget* m_pEntryList = nullptr;  // owned by the window
    QObject* m_pFilter = nullptr;         // owned by the entry list
    std::vector<CString> m_vecLibs;
    std::vector<CMyDataInfo> m_vecData;
    CString m_strLibName;
    int m_nSelectEntry = -1;
    int m_nSelectLib = -1;
    int m_nDragEntry = -1;
    bool m_bPressed = false;
    bool m_bDragging = false;
    bool m_bFilling = false;
    int m_nPressX = 0, m_nPressY = 0;
};
