// Every UI-text key the code asks for is in both language files.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <set>

#include "Lang.h"

namespace {

std::map<std::wstring, std::wstring> LoadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return CLang::Parse(f.readAll().toStdString());
}

TEST(LangKeysTest, BothLanguageFilesHoldEveryKeyTheCodeUses)
{
    const QString root = qEnvironmentVariable("KVT_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty());
    // Keys appear as GetString(L"KEY"), or as a text of the key families passed
    // to any helper that looks it up (menu items, prompts, captions).
    const QRegularExpression re(QStringLiteral(
        "(?:GetString|Warn)\\(L\"([A-Z][A-Z0-9_]+)\"\\)|L\"((?:IDS|IDC|MENU|DLG|TIP|AFX_IDS)_[A-Z0-9_]+)\""));
    std::set<QString> keys;
    for (const char* folder : {"app", "document", "frame", "marking", "remote", "libs"}) {
        QDirIterator it(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = re.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                keys.insert(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
            }
        }
    }
    ASSERT_GE(keys.size(), 10u);
    for (const char* file : {"lang_chs.ini", "lang_en.ini"}) {
        const auto texts = LoadFile(root + "/dist/lang/" + file);
        for (const QString& k : keys)
            EXPECT_TRUE(texts.count(k.toStdWString())) << file << " lacks " << k.toStdString();
    }
}

TEST(LangKeysTest, LanguageFileRules)
{
    const auto t = CLang::Parse("\xEF\xBB\xBF; note\n[LANG]\nA=one\r\nB = two words \nC=x\\ny\nA=again\nnoequals\n=v\n");
    EXPECT_EQ(3u, t.size());
    EXPECT_EQ(L"again", t.at(L"A"));
    EXPECT_EQ(L"two words", t.at(L"B"));
    EXPECT_EQ(L"x\ny", t.at(L"C"));
    CLang lang;
    EXPECT_EQ(1, lang.LoadLangIni(L"/nonexistent/lang.ini"));
    EXPECT_EQ(CString(L"IDS_X"), lang.GetString(L"IDS_X"));
}

}  // namespace
