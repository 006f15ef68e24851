// A drawing document in a temporary folder, with message boxes recorded,
// and snapshots of its shapes by GUID and box for the document tests.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "Circle.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"
#include "WinApp.h"

// The state a step leaves: the list order by GUID and each shape's box.
struct Snapshot {
    std::vector<GUID> order;
    std::vector<Gdiplus::RectF> boxes;
};

inline Snapshot Take(const COrvCADDoc& doc)
{
    Snapshot s;
    for (CBaseShape* sh : doc.GetShapeVector()) {
        s.order.push_back(sh->GetBaseID());
        s.boxes.push_back(sh->GetRectangle());
    }
    return s;
}

inline void ExpectSame(const Snapshot& want, const Snapshot& got, const std::string& where)
{
    ASSERT_EQ(want.order.size(), got.order.size()) << where;
    for (size_t i = 0; i < want.order.size(); ++i) {
        EXPECT_TRUE(want.order[i] == got.order[i]) << where << ": shape " << i << " differs";
        EXPECT_NEAR(want.boxes[i].X, got.boxes[i].X, 1e-3) << where << " shape " << i;
        EXPECT_NEAR(want.boxes[i].Y, got.boxes[i].Y, 1e-3) << where << " shape " << i;
        EXPECT_NEAR(want.boxes[i].Width, got.boxes[i].Width, 1e-3) << where << " shape " << i;
        EXPECT_NEAR(want.boxes[i].Height, got.boxes[i].Height, 1e-3) << where << " shape " << i;
    }
}

class DocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        m_prev = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDNO;
        });
        ASSERT_TRUE(m_dir.isValid());
        COrvCADDoc::SetUntitledFolder(CString(m_dir.path().toStdWString().c_str()));
    }
    void TearDown() override { kvt::SetMessageBoxHandler(m_prev); }

    CBaseShape* Add(CBaseShape* s)
    {
        m_doc.AddShape(std::unique_ptr<CBaseShape>(s));
        return s;
    }
    void AddGrid()
    {
        // Two rows of three, 10 mm boxes 20 mm apart, then a circle.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                Add(new CRectangle(Gdiplus::RectF(float(col * 20), float(50 - row * 20), 10, 10)));
        Add(new CCircle(100, 0, 5));
    }
    CString Path(const char* name) const { return CString(m_dir.filePath(name).toStdWString().c_str()); }

    QTemporaryDir m_dir;
    COrvCADDoc m_doc;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prev;
};
