// The platform's texts come from the installed table; a format text of the
// table is used only when its conversions are the platform's own.
#include <gtest/gtest.h>

#include <map>

#include "UiTextSource.h"

namespace {

class CTable : public IUiTextSource {
public:
    std::map<std::wstring, std::wstring> texts;
    CString GetString(const CString& key) const override
    {
        // A key without an entry comes back unchanged; UiText takes that as no text and gives its
        // default instead, as AFX_Y shows below.
        auto it = texts.find(key.str());
        return it == texts.end() ? key : CString(it->second);
    }
};

TEST(UiTextSourceTest, TextsComeFromTheInstalledTableElseTheDefault)
{
    EXPECT_EQ(CString(L"AFX_X"), kvt::UiText(L"AFX_X"));
    EXPECT_EQ(CString(L"Open"), kvt::UiText(L"AFX_X", L"Open"));
    CTable table;
    table.texts = {{L"AFX_X", L"打开"}};
    IUiTextSource* previous = kvt::SetUiTextSource(&table);
    EXPECT_EQ(CString(L"打开"), kvt::UiText(L"AFX_X", L"Open"));
    EXPECT_EQ(CString(L"Save As"), kvt::UiText(L"AFX_Y", L"Save As"));
    // Installing a source returns the one it replaces. The table lives on the stack, so it has to
    // be taken out before the test ends.
    EXPECT_EQ(&table, kvt::SetUiTextSource(previous));
    EXPECT_EQ(CString(L"Open"), kvt::UiText(L"AFX_X", L"Open"));
}

TEST(UiTextSourceTest, AnEditedFormatWithOtherConversionsFallsBackToTheDefault)
{
    // The first two rows keep two %d and are used; %% prints a percent sign and takes no argument,
    // so it does not count. The others differ in type or number of conversions and would misread
    // the two integers passed.
    const struct {
        const wchar_t* table;
        const wchar_t* shown;
    } cases[] = {
        {L"请输入 %d 到 %d 之间的整数。", L"请输入 %d 到 %d 之间的整数。"},
        {L"100%% 在 %d 和 %d 之间", L"100%% 在 %d 和 %d 之间"},
        {L"%s 到 %d", L"Enter an integer between %d and %d."},  // a text where a number goes
        {L"只有 %d", L"Enter an integer between %d and %d."},
        {L"%d %d %d", L"Enter an integer between %d and %d."},
        {L"%n %d", L"Enter an integer between %d and %d."},
    };
    CTable table;
    IUiTextSource* previous = kvt::SetUiTextSource(&table);
    for (const auto& c : cases) {
        // The table stays installed while its text changes, so each round must read the entry
        // afresh.
        table.texts[L"AFX_IDP_PARSE_INT_RANGE"] = c.table;
        EXPECT_EQ(CString(c.shown), kvt::UiFormat(L"AFX_IDP_PARSE_INT_RANGE", L"Enter an integer between %d and %d."))
            << CString(c.table).GetString();
    }
    kvt::SetUiTextSource(previous);
}

}  // namespace
