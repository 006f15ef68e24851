// The frame fixture with its file dialogs scripted: each dialog is recorded
// and takes the next answer given (a cancel when none is left), so a test
// drives File > Open, Save and Save As as the menu gives them, in a
// temporary folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "CommandIds.h"
#include "DrawingFrameTest.h"
#include "FileDialog.h"

class FileMenuTest : public DrawingFrameTest {
protected:
    void SetUp() override
    {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_prevDialog = kvt::SetFileDialogHandler([this](const kvt::FileDialogRequest& r) {
            m_requests.push_back(r);
            kvt::FileDialogAnswer a;
            if (!m_answers.empty()) {
                a.result = IDOK;
                a.paths = {m_answers.front()};
                m_answers.erase(m_answers.begin());
            }
            return a;
        });
    }
    void TearDown() override
    {
        kvt::SetFileDialogHandler(m_prevDialog);
        DrawingFrameTest::TearDown();
    }
    std::wstring At(const char* name) const { return m_dir.filePath(name).toStdWString(); }
    QByteArray Bytes(const char* name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // File > Open of the file name in the folder, as the menu gives it; the
    // drawing then active.
    COrvCADDoc* OpenFromMenu(const char* name)
    {
        m_answers = {At(name)};
        Command(ID_FILE_OPEN);
        auto* doc = dynamic_cast<COrvCADDoc*>(m_frame->GetActiveDoc());
        if (doc)
            m_docs.push_back(doc);
        return doc;
    }
    // The same for a file of these bytes written first.
    COrvCADDoc* OpenFromMenu(const char* name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return nullptr;
        f.close();
        return OpenFromMenu(name);
    }

    QTemporaryDir m_dir;
    std::vector<kvt::FileDialogRequest> m_requests;
    std::vector<std::wstring> m_answers;
    kvt::FileDialogHandler m_prevDialog;
};
