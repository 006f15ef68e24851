// The object list's reorders as list arithmetic: the anchor rules of a drop,
// linked shapes travelling with their master, and the moves to either end.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ObjListOrder.h"
#include "Rectangle.h"

using namespace kvt::frame;

namespace {

// Shapes named by letters; a lower-case letter is linked to the upper-case one before it.
class ObjListOrderTest : public ::testing::Test {
protected:
    void Make(const std::string& names)
    {
        CBaseShape* master = nullptr;
        for (char c : names) {
            auto s = std::make_unique<CRectangle>(Gdiplus::RectF(0, 0, 1, 1));
            s->NewBaseID();
            if (std::islower(static_cast<unsigned char>(c))) {
                s->m_nLinkFlag = 1;
                master->m_vecLinkGUID.push_back(s->GetBaseID());
            } else {
                master = s.get();
            }
            m_names[s.get()] = c;
            m_list.push_back(s.get());
            m_owned.push_back(std::move(s));
        }
        m_rows = ObjListRows(m_list);
    }
    std::vector<bool> Sel(const std::string& picked) const
    {
        std::vector<bool> sel;
        for (CBaseShape* r : m_rows)
            sel.push_back(picked.find(m_names.at(r)) != std::string::npos);
        return sel;
    }
    std::string Names(const std::vector<CBaseShape*>& v) const
    {
        std::string out;
        for (CBaseShape* s : v)
            out += m_names.at(s);
        return out;
    }
    ShapeResolver Resolver() const
    {
        return [this](const GUID& g) -> CBaseShape* {
            for (CBaseShape* s : m_list)
                if (s->GetBaseID() == g)
                    return s;
            return nullptr;
        };
    }
    // The list after the drop, or "-" when nothing moves.
    std::string Drop(const std::string& picked, int nDrop) const
    {
        std::vector<CBaseShape*> after;
        return MoveRowsTo(m_list, m_rows, Sel(picked), nDrop, Resolver(), after) ? Names(after) : "-";
    }

    std::vector<std::unique_ptr<CBaseShape>> m_owned;
    std::vector<CBaseShape*> m_list, m_rows;
    std::map<CBaseShape*, char> m_names;
};

}  // namespace

TEST_F(ObjListOrderTest, AnchorRulesOfADrop)
{
    Make("ABCDE");
    ASSERT_EQ(Names(m_rows), "ABCDE");
    const struct {
        const char* picked;
        int drop;
        const char* want;
    } cases[] = {
        {"BD", 0, "BDACE"},  // before the first unselected row
        {"BD", 5, "ACEBD"},  // after the last unselected row
        {"BD", 3, "ACBDE"},  // after the nearest unselected row above
        {"DB", 1, "ABDCE"},  // top-to-bottom order kept
        {"AB", 1, "ABCDE"},  // none above: before the first unselected below
        {"A", 0, "ABCDE"},   // its own place
        {"", 2, "-"},        // nothing selected
        {"ABCDE", 2, "-"},   // everything selected
    };
    for (const auto& c : cases)
        EXPECT_EQ(Drop(c.picked, c.drop), c.want) << c.picked << " to " << c.drop;
}

TEST_F(ObjListOrderTest, LinkedShapesStayWithTheirMaster)
{
    Make("MabXY");
    ASSERT_EQ(Names(m_rows), "MXY");
    EXPECT_EQ(Drop("M", 3), "XYMab");  // the master takes its linked shapes along
    EXPECT_EQ(Drop("Y", 1), "MabYX");  // dropped after a master: after its last linked shape
    EXPECT_EQ(Drop("X", 1), "MabXY");
    EXPECT_EQ(Drop("MXY", 1), "-");  // every shape, linked ones included
    std::vector<CBaseShape*> after;
    EXPECT_FALSE(MoveRowsToEnd(m_list, m_rows, Sel("MXY"), true, Resolver(), after));
    ASSERT_TRUE(MoveRowsToEnd(m_list, m_rows, Sel("Y"), true, Resolver(), after));
    EXPECT_EQ(Names(after), "YMabX");
    ASSERT_TRUE(MoveRowsToEnd(m_list, m_rows, Sel("M"), false, Resolver(), after));
    EXPECT_EQ(Names(after), "XYMab");
}

// A stale or repeated link never puts a shape into the list twice.
TEST_F(ObjListOrderTest, BadLinksTakeNothingTwice)
{
    Make("MaXY");
    CBaseShape* m = m_rows[0];
    m->m_vecLinkGUID.push_back(m->m_vecLinkGUID.front());  // repeated
    m->m_vecLinkGUID.push_back(CBaseShape::MakeGUID());    // no such shape
    m_rows[1]->m_vecLinkGUID.push_back(m->GetBaseID());    // X names its own master
    EXPECT_EQ(Names(CollectMovedShapes(m_list, m_rows, Sel("MX"), Resolver())), "MaX");
    EXPECT_EQ(Drop("M", 3), "XYMa");
}
