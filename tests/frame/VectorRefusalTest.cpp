// File > Import and File > Open of an SVG file the reader refuses for what
// it holds (nesting, chains of references, what Qt Svg would leave out or
// draw otherwise): the message box names the file, the reason and its
// bound, in the shipped English and Chinese texts, and nothing is imported.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "FileMenuTest.h"
#include "Lang.h"
#include "VectorLimits.h"

namespace {

using VectorRefusalTest = FileMenuTest;

// Needs KVT_SOURCE_DIR to point at the source tree. A file that cannot be opened gives an empty
// map, which the test catches when it looks up its key.
std::map<std::wstring, std::wstring> ShippedTexts(const char* file)
{
    QFile f(qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/" + file);
    return f.open(QIODevice::ReadOnly) ? CLang::Parse(f.readAll().toStdString())
                                       : std::map<std::wstring, std::wstring>{};
}

// The 50 mm size and the 50-unit view box make one user unit one millimetre.
QByteArray Svg(const QByteArray& body)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='50mm' "
           "height='50mm' viewBox='0 0 50 50'>" +
           body + "</svg>";
}

const QByteArray kRect = "<rect width='5' height='5' stroke='black' fill='none'/>";

// Uses each placing the next, n deep.
QByteArray ChainedUses(int n)
{
    // For n = 2 the chain is the outer use, u0, u1 and then the group u2 with the rect. That is n
    // + 1 uses in a row, so n = VECTOR_MAX_DEPTH goes one beyond that number.
    QByteArray b = "<use xlink:href='#u0'/><defs>";
    for (int i = 0; i < n; ++i)
        b += "<use id='u" + QByteArray::number(i) + "' xlink:href='#u" + QByteArray::number(i + 1) + "'/>";
    return Svg(b + "<g id='u" + QByteArray::number(n) + "'>" + kRect + "</g></defs>");
}

QByteArray ChainedGradients(int n)
{
    // Makes n gradients in all: the loop links the first n - 1 to their next, and the last holds
    // the stop. For n = 3 that is g0 to g1 to g2.
    QByteArray b = "<defs>";
    for (int i = 0; i + 1 < n; ++i)
        b += "<linearGradient id='g" + QByteArray::number(i) + "' xlink:href='#g" + QByteArray::number(i + 1) + "'/>";
    b += "<linearGradient id='g" + QByteArray::number(n - 1) + "'><stop offset='0' stop-color='red'/></linearGradient>";
    return Svg(b + "</defs><rect width='5' height='5' fill='url(#g0)'/>");
}

// A use placing a group four uses deep that places n uses of a rect.
QByteArray NestedUses(int n)
{
    // The groups are defined innermost first. From the outer use the path is l1, l2, l3, l4, so
    // four uses lead to the group that holds the n uses of r.
    QByteArray b = "<defs><g id='l4'>";
    for (int i = 0; i < n; ++i)
        b += "<use xlink:href='#r' x='" + QByteArray::number(i * 0.1) + "'/>";
    b += "</g><g id='l3'><use xlink:href='#l4'/></g><g id='l2'><use xlink:href='#l3'/></g><g id='l1'><use "
         "xlink:href='#l2'/></g><rect id='r' width='1' height='1' stroke='black' fill='none'/></defs>";
    return Svg(b + "<use xlink:href='#l1'/>");
}

// Loads a language file, and a table of nothing again at its end.
class ScopedLanguage {
public:
    // Only writes the empty table's file; nothing is loaded until Load or the destructor. The
    // folder must outlive this object, as the destructor reads the file from it.
    explicit ScopedLanguage(const QString& folder) : m_strNone(folder + "/none.ini")
    {
        QFile none(m_strNone);
        if (none.open(QIODevice::WriteOnly))
            none.write("NONE=none\n");
    }
    // CLang is one shared instance, so the shipped texts would otherwise stay for later tests. As
    // a destructor it also runs when an ASSERT leaves the test early.
    ~ScopedLanguage() { CLang::Instance()->LoadLangIni(CString(m_strNone.toStdWString())); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;
    int Load(const char* file)
    {
        return CLang::Instance()->LoadLangIni(
            CString((qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/" + file).toStdWString()));
    }

private:
    QString m_strNone;
};

TEST_F(VectorRefusalTest, TheMessageNamesTheReasonAndItsBound)
{
    CreateFrame();
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_NE(nullptr, doc);
    // Each case gives the file, the key of the expected text and the numbers that fill it after
    // the path. NestedUses(300), for example, exceeds the 256 uses that its message names together
    // with the depth 4.
    const struct {
        const char* name;
        QByteArray bytes;
        const wchar_t* key;
        std::vector<int> numbers;
    } cases[] = {
        {"deep.svg", ChainedUses(VECTOR_MAX_DEPTH), L"IDS_VECTOR_DEPTH_LIMIT", {VECTOR_MAX_DEPTH}},
        {"gradients.svg", ChainedGradients(VECTOR_MAX_DEPTH + 1), L"IDS_SVG_GRADIENT_CHAIN", {VECTOR_MAX_DEPTH}},
        {"nested-uses.svg", NestedUses(300), L"IDS_SVG_NESTED_USES", {256, 4}},
        {"self.svg", Svg("<g id='a'><use xlink:href='#a'/></g>"), L"IDS_SVG_SELF_REFERENCE", {}},
        {"damaged.svg", Svg("<path d='M0 0 L10 0 5' stroke='black'/>"), L"IDS_SVG_DAMAGED_PATH", {}},
        {"symbol.svg",
         Svg("<defs><symbol id='s'>" + kRect + "</symbol></defs><use xlink:href='#s'/>"),
         L"IDS_SVG_SYMBOL_PLACED",
         {}},
        {"marker.svg",
         Svg("<defs><marker id='m'><path d='M0 0 L4 2 L0 4z'/></marker></defs><path d='M1 1 L20 20' "
             "stroke='black' marker-end='url(#m)'/>"),
         L"IDS_SVG_MARKERS",
         {}},
        {"clip.svg",
         Svg("<defs><clipPath id='c'><rect width='2' height='2'/></clipPath></defs><g clip-path='url(#c)'>" + kRect +
             "</g>"),
         L"IDS_SVG_CLIP_PATHS",
         {}},
        {"lines.svg",
         Svg("<text x='5' y='10' font-size='4'><tspan x='5' y='10'>One</tspan><tspan x='5' y='15'>Two</tspan>"
             "</text>"),
         L"IDS_SVG_TEXT_PARTS_PLACED",
         {}},
    };
    // Each through File > Import in English, then File > Open in Chinese.
    ScopedLanguage lang(m_dir.path());
    for (const char* language : {"lang_en.ini", "lang_chs.ini"}) {
        SCOPED_TRACE(language);
        ASSERT_EQ(0, lang.Load(language));
        // Parsed apart from the table that CLang has loaded, so the expected message comes from
        // the shipped file itself.
        const std::map<std::wstring, std::wstring> texts = ShippedTexts(language);
        const bool import = std::string(language) == "lang_en.ini";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QFile f(m_dir.filePath(c.name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.bytes) == c.bytes.size());
            f.close();
            // Makes a missing text a plain test failure before texts.at would throw.
            ASSERT_TRUE(texts.count(c.key));
            CString told;
            const std::wstring path = At(c.name);
            // Format takes its arguments as the text's placeholders demand, so the count of
            // numbers chooses the call: the path first, then one or two bounds.
            if (c.numbers.size() == 2)
                told.Format(texts.at(c.key).c_str(), path.c_str(), c.numbers[0], c.numbers[1]);
            else if (c.numbers.size() == 1)
                told.Format(texts.at(c.key).c_str(), path.c_str(), c.numbers[0]);
            else
                told.Format(texts.at(c.key).c_str(), path.c_str());
            // Boxes gather over the whole test, so they are emptied to leave just those of this
            // case.
            m_boxes.clear();
            const size_t drawings = m_frame->GetAllDocs().size();
            if (import) {
                // The answer must wait before the command runs, because the file dialog is
                // answered from it during the command.
                m_answers = {path};
                Command(ID_DRAW_VECTORFILE);
                // The same drawing serves all the imports, so a shape let in by any case would
                // show here.
                EXPECT_TRUE(doc->GetShapeVector().empty());
            } else {
                OpenFromMenu(c.name);
            }
            // Comparing the whole list also demands exactly one box, with no second message.
            EXPECT_EQ(std::vector<std::wstring>{told.str()}, m_boxes);
            // A refused Open must not leave an empty drawing behind, and a refused Import must not
            // add one.
            EXPECT_EQ(drawings, m_frame->GetAllDocs().size()) << "no drawing opened";
        }
    }
}

}  // namespace
