#include "ObjPropPage.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "AppMessages.h"

BOOL CObjPropPage::CreatePage(CWnd* pParent, UINT nID, QWidget* pContent)
{
    QWidget* parent = pParent ? pParent->GetWidget() : nullptr;
    if (!parent || !pContent || m_hWnd)
        return FALSE;
    // The window is a plain holder as tall as its content: the pane around
    // the dialog scrolls, the page never does on its own.
    auto* holder = new QWidget(parent);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    m_pContent = pContent;
    NarrowFields();
    box->addWidget(pContent);
    if (!AttachWidget(holder, nID, true, L"ObjPropPage"))
        return FALSE;
    holder->show();
    return TRUE;
}

int CObjPropPage::ContentHeight(int cx) const
{
    QWidget* holder = GetWidget();
    if (!holder)
        return 0;
    return holder->hasHeightForWidth() ? holder->heightForWidth(cx) : holder->sizeHint().height();
}

void CObjPropPage::NarrowFields()
{
    if (!m_pContent)
        return;
    // Fields narrow with the pane rather than being cut off at its edge.
    for (QWidget* field : m_pContent->findChildren<QWidget*>())
        if (field->inherits("QAbstractSpinBox") || field->inherits("QComboBox") || field->inherits("QLineEdit"))
            field->setMinimumWidth(48);
    // A list of kinds keeps its longest item whole: where its label leaves
    // too little room, the form puts it under the label instead.
    for (QComboBox* list : m_pContent->findChildren<QComboBox*>()) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        list->setMinimumWidth(std::max(48, widest + 32));
    }
    // So do buttons, down to their text: the style's own floor for a button
    // (80 pixels) put two of them beside a combo past the pane's edge.
    for (QPushButton* button : m_pContent->findChildren<QPushButton*>())
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
}

LRESULT CObjPropPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_OBJPROP_REFRESH) {
        if (m_fnRefresh)
            m_fnRefresh();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
