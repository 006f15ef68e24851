// Every UI-text key the code asks for is in both language files, and no
// text a user sees is written in the code instead.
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

// The program's own source folders whose texts a user sees.
const char* const kSourceFolders[] = {"app",    "document", "frame",       "marking",
                                      "remote", "libs",     "platform/ui", "usbdriver"};

template <typename Fn>
void ForEachSource(const QString& root, Fn fn)
{
    for (const char* folder : kSourceFolders) {
        QDirIterator it(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                fn(path.mid(root.size() + 1), QString::fromUtf8(f.readAll()));
        }
    }
}

// Literal texts handed straight to something a user sees: message boxes,
// window and control texts, status lines, Qt widgets and the controls and
// captions of dialog templates. Language keys ("IDS_X", "IDOK") and texts
// without letters are not literals.
QStringList VisibleLiterals(const QString& source)
{
    static const QString lit = QStringLiteral(R"re((?:L|QStringLiteral\(|QString\()?"((?:[^"\\]|\\.)*)")re");
    static const QRegularExpression forms[] = {
        QRegularExpression(
            QStringLiteral(
                R"(\b(?:AfxMessageBox|MessageBox|MessageBoxW|ShowStatus|SetWindowText|SetDlgItemText|SetMessageText|)"
                R"(SetPaneText|setWindowTitle|setText|setToolTip|setStatusTip|setPlaceholderText|setTitle|addItem|)"
                R"(AddString)\((?:\s*\w+\s*,)?[\s(]*(?:CString\()?)") +
            lit),
        QRegularExpression(
            QStringLiteral(R"(\bnew\s+(?:QLabel|QPushButton|QCheckBox|QRadioButton|QGroupBox|QAction)\()") + lit),
        QRegularExpression(QStringLiteral(R"(\{\s*(?:kvt::)?CtrlKind::\w+\s*,[^,{}]+(?:,\s*-?\d+\s*){4},\s*)") + lit),
        QRegularExpression(QStringLiteral(R"((?:DialogTemplate\s+\w+\s*\{|RegisterDialogTemplate\([^,]+,\s*\{|)"
                                          R"(\bcaption\s*=)\s*)") +
                           lit),
    };
    static const QRegularExpression key(QStringLiteral("^[A-Z][A-Z0-9_]+$"));
    static const QRegularExpression letters(QStringLiteral("[a-z]|[^\\x00-\\x7F]"));
    QStringList found;
    for (const QRegularExpression& re : forms)
        for (auto m = re.globalMatch(source); m.hasNext();) {
            const QString text = m.next().captured(1);
            if (!key.match(text).hasMatch() && letters.match(text).hasMatch())
                found << text;
        }
    return found;
}

TEST(LangKeysTest, BothLanguageFilesHoldEveryKeyTheCodeUses)
{
    const QString root = qEnvironmentVariable("KVT_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty());
    // Keys appear as GetString(L"KEY"), or as a text of the key families passed
    // to any helper that looks it up (menu items, prompts, captions).
    const QRegularExpression re(
        QStringLiteral("(?:GetString|Warn|UiText|UiFormat)\\(L\"([A-Z][A-Z0-9_]+)\"|"
                       "L\"((?:IDS|IDC|MENU|DLG|TIP|AFX_IDS|AFX_IDP)_[A-Z0-9_]+|IDOK|IDCANCEL)\""));
    std::set<QString> keys;
    ForEachSource(root, [&](const QString&, const QString& text) {
        for (auto m = re.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            keys.insert(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
        }
    });
    ASSERT_GE(keys.size(), 10u);
    for (const char* file : {"lang_chs.ini", "lang_en.ini"}) {
        const auto texts = LoadFile(root + "/dist/lang/" + file);
        for (const QString& k : keys)
            EXPECT_TRUE(texts.count(k.toStdWString())) << file << " lacks " << k.toStdString();
    }
}

TEST(LangKeysTest, EnglishTextsHoldNoChineseCharactersOrFullWidthMarks)
{
    const QString root = qEnvironmentVariable("KVT_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty());
    // A text copied from the Chinese table keeps its full-width colon or
    // bracket ("Card ID\xFF1A"), which English shows as a wide gap.
    const auto texts = LoadFile(root + "/dist/lang/lang_en.ini");
    ASSERT_GE(texts.size(), 100u);
    for (const auto& [key, text] : texts) {
        if (key == L"IDS_SET_LANG_CHS")  // the Chinese language's own name
            continue;
        for (const wchar_t c : text)
            EXPECT_FALSE((c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF))
                << std::string(key.begin(), key.end()) << " holds U+" << std::hex << unsigned(c);
    }
}

TEST(LangKeysTest, NoUserVisibleTextIsWrittenInTheCode)
{
    const QString root = qEnvironmentVariable("KVT_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty());
    // Shown only when the language file itself cannot be read.
    const QStringList allowed = {QStringLiteral("load lang resouse fail!")};
    int files = 0;
    ForEachSource(root, [&](const QString& path, const QString& text) {
        ++files;
        for (const QString& literal : VisibleLiterals(text))
            if (!allowed.contains(literal))
                ADD_FAILURE() << path.toStdString() << " shows the literal \"" << literal.toStdString()
                              << "\" instead of a language key";
    });
    EXPECT_GT(files, 50);
}

TEST(LangKeysTest, TheLiteralScanKnowsTheFormsTextsTakeToTheScreen)
{
    const struct {
        const char* source;
        const char* literal;  // null: nothing to find
    } cases[] = {
        {R"(AfxMessageBox(L"can not open file!");)", "can not open file!"},
        {R"(AfxMessageBox((CString(L"Cannot save ") + path).GetString(), MB_OK);)", "Cannot save "},
        {R"(ShowStatus(L"Ready");)", "Ready"},
        {R"(SetDlgItemText(IDC_X, L"就绪");)", "就绪"},
        {R"(dlg->setWindowTitle(QStringLiteral("Customize"));)", "Customize"},
        {R"(new QCheckBox(QStringLiteral("Show text labels"), dlg);)", "Show text labels"},
        {R"({CtrlKind::Button, IDC_MCD_MARK, 170, 4, 70, 24, L"Mark"},)", "Mark"},
        {R"(kvt::DialogTemplate t{L"Marking parameters", 300, 290, {}};)", "Marking parameters"},
        {R"(t.caption = L"Windows";)", "Windows"},
        {R"({CtrlKind::Button, IDOK, 40, 50, 70, 24, L"IDOK"},)", nullptr},
        {R"({CtrlKind::Static, IDC_X, 4, 4, 70, 24, L"IDS_MCD_READY"},)", nullptr},
        {R"({CtrlKind::Edit, IDC_MCD_COUNT, 495, 32, 60, 20, L"0"},)", nullptr},
        {R"(ShowStatus(kvt::UiText(L"IDS_MCD_READY"));)", nullptr},
        {R"(SetDlgItemText(IDC_MCD_COUNT, count);)", nullptr},
    };
    for (const auto& c : cases) {
        const QStringList found = VisibleLiterals(QString::fromUtf8(c.source));
        if (c.literal)
            EXPECT_EQ(found, QStringList{QString::fromUtf8(c.literal)}) << c.source;
        else
            EXPECT_TRUE(found.isEmpty()) << c.source << " -> " << found.join(u'|').toStdString();
    }
}

TEST(LangKeysTest, LanguageFileRules)
{
    const auto t = CLang::Parse(
        "\xEF\xBB\xBF; note\n[LANG]\nA=one\r\nB = two words \nC=x\\ny\nA=again\nnoequals\n=v\n"
        "D=\"About \"\nE=\" \"\nF=\"\nG=say \"hi\"\n\t H \t=\ta\\\\b\\q "
        "\r\n\r\n;I=no\n#J=no\nK=\xE4\xB8\xAD\xFF\nL=last");
    EXPECT_EQ(10u, t.size());
    EXPECT_EQ(L"again", t.at(L"A"));
    EXPECT_EQ(L"two words", t.at(L"B"));
    EXPECT_EQ(L"x\ny", t.at(L"C"));
    // Quotes around a text keep its blanks; a lone or inner quote is text.
    EXPECT_EQ(L"About ", t.at(L"D"));
    EXPECT_EQ(L" ", t.at(L"E"));
    EXPECT_EQ(L"\"", t.at(L"F"));
    EXPECT_EQ(L"say \"hi\"", t.at(L"G"));
    EXPECT_EQ(L"a\\b\\q", t.at(L"H"));
    EXPECT_EQ(L"\x4E2D\xFFFD", t.at(L"K"));
    EXPECT_EQ(L"last", t.at(L"L")) << "a last line without its line end";
    CLang lang;
    EXPECT_EQ(1, lang.LoadLangIni(L"/nonexistent/lang.ini"));
    EXPECT_EQ(CString(L"IDS_X"), lang.GetString(L"IDS_X"));
}

}  // namespace
