/*
 * Checks the JSON wrapper and the JSON printer against small literal texts. The lookup tests parse
 * a string with CJson::Parse, walk down with GetChild and GetChildAt and read typed values through
 * out parameters, where a false return means no usable value was found. The printer tests build or
 * parse plain cJSON trees and compare the printed text with a fixed string or with cJSON's own
 * unformatted output.
 */
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Json.h"
#include "JsonPrint.h"

TEST(JsonTest, FirstMemberWithTheKeyDecidesWhateverItsCaseAndType)
{
    // Key matching ignores case, so "n" and "N" are the same key here and the earlier member, the
    // number 5, hides the string "x".
    auto root = CJson::Parse(R"({"n":5,"N":"x","s":"text","d":2.9,"m":-2.9,"big":1e12})");
    int n = 0;
    const char* s = nullptr;
    EXPECT_TRUE(root->GetInt("N", n));
    EXPECT_EQ(n, 5);
    // Fails although a string stands under "N": the search stops at "n":5 and does not go on to a
    // member of the fitting type.
    EXPECT_FALSE(root->GetString("N", s));
    EXPECT_TRUE(root->GetString("S", s));
    EXPECT_STREQ(s, "text");
    EXPECT_FALSE(root->GetInt("s", n));  // a string is never read as a number

    struct {
        const char* key;
        // GetInt drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2, and holds 1e12
        // at the largest 32-bit int; GetDouble returns each value unchanged.
        int cut;
        double value;
    } numbers[] = {{"d", 2, 2.9}, {"m", -2, -2.9}, {"big", 2147483647, 1e12}};
    for (const auto& c : numbers) {
        int i = 0;
        double d = 0;
        EXPECT_TRUE(root->GetInt(c.key, i)) << c.key;
        EXPECT_EQ(i, c.cut) << c.key;
        EXPECT_TRUE(root->GetDouble(c.key, d)) << c.key;
        EXPECT_DOUBLE_EQ(d, c.value) << c.key;
    }
    double missing = 0;
    EXPECT_FALSE(root->GetDouble("missing", missing));
}

TEST(JsonTest, InvalidTextFailsEveryLookup)
{
    // Malformed, empty, cut off before its closing brace, and no text at all: Parse still hands
    // back an object, so the lookups can be called and simply fail.
    for (const char* text : std::initializer_list<const char*>{"{bad}", "", "{\"F\":\"L\"", nullptr}) {
        auto root = CJson::Parse(text);
        ASSERT_TRUE(root);
        const char* s = nullptr;
        int n = 0;
        double d = 0;
        EXPECT_FALSE(root->GetString("F", s));
        EXPECT_FALSE(root->GetInt("F", n));
        EXPECT_FALSE(root->GetDouble("F", d));
        EXPECT_FALSE(root->GetChild("F"));
        EXPECT_FALSE(root->GetChildAt(0));
    }
}

TEST(JsonTest, ChildrenByKeyAndIndex)
{
    auto root = CJson::Parse(R"({"DS":["a","b","c"],"O":[[{"N":1,"X":0.5}]]})");
    auto list = root->GetChild("ds");
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->GetChildAt(3));
    auto first = list->GetChildAt(-5);  // below 0: the first element
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->GetNode()->valuestring, "a");
    EXPECT_STREQ(list->GetChildAt(2)->GetNode()->valuestring, "c");

    auto outer = root->GetChild("O");
    auto inner = outer->GetChildAt(0);
    auto item = inner->GetChildAt(0);
    ASSERT_TRUE(item);
    double x = 0;
    EXPECT_TRUE(item->GetDouble("x", x));
    EXPECT_EQ(x, 0.5);
}

TEST(JsonTest, ChildOutlivingItsRootOrItsParentAnswersNothing)
{
    auto root = CJson::Parse(R"({"P":{"Q":{"N":3}}})");
    auto p = root->GetChild("P");
    auto q = p->GetChild("Q");
    int n = 0;
    EXPECT_TRUE(q->GetInt("N", n));

    p.reset();  // the chain up to the root is broken
    EXPECT_FALSE(q->GetInt("N", n));

    // The object for "P" dies at the end of this statement, so q2 loses its chain even though root
    // is still alive.
    auto q2 = root->GetChild("P")->GetChild("Q");
    EXPECT_FALSE(q2->GetInt("N", n));  // its parent was a temporary

    auto p3 = root->GetChild("P");
    root.reset();
    EXPECT_FALSE(p3->GetChild("Q"));
    EXPECT_EQ(p3->GetNode(), nullptr);
}

TEST(JsonPrintTest, NumbersFollowTheWireRule)
{
    // Whole numbers print as digits and fractional ones with six decimals, so 0.5 gives 0.500000;
    // very small or very large values switch to an exponent, as 1e-7 and 1e70 do, and NaN, which
    // JSON cannot express, becomes null.
    struct {
        double value;
        const char* text;
    } cases[] = {
        {1, "1"},
        {0, "0"},
        {-7, "-7"},
        {0.5, "0.500000"},
        {100.0, "100"},
        {0.0000001, "1.000000e-07"},
        {-0.0000001, "-1.000000e-07"},
        {static_cast<double>(0.1f), "0.100000"},
        {2147483647.0, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648"},  // integral beyond 32 bits: "%.0f"
        {3e9, "3000000000"},
        {3.5e9 + 0.25, "3.500000e+09"},
        {1e70, "1.000000e+70"},
        {123.456, "123.456000"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatJsonNumber(c.value), c.text) << c.value;
}

TEST(JsonPrintTest, TreesPrintLikeCJsonApartFromNumbers)
{
    // Without fractional numbers the packaged printer is the reference.
    const char* texts[] = {
        R"({"F":"GADS","DS":["a","b"],"MSG":"","S":1})",
        R"({"F":"X","E":{},"A":[],"T":true,"N":null,"B":false,"Neg":-3})",
        "{\"s\":\"q\\\"b\\\\n\\n r\\r t\\t \\u0001 \\b\\f \xe4\xb8\xad \x7f\"}",
    };
    for (const char* text : texts) {
        cJSON* tree = cJSON_Parse(text);
        ASSERT_NE(tree, nullptr) << text;
        char* reference = cJSON_PrintUnformatted(tree);
        EXPECT_EQ(PrintJsonUnformatted(tree), reference);
        cJSON_free(reference);
        cJSON_Delete(tree);
    }

    // Fractional numbers are where the two printers part, so the expected text is written out: 0.5
    // must keep six decimals.
    cJSON* reply = cJSON_CreateObject();
    cJSON_AddStringToObject(reply, "F", "SOR");
    cJSON_AddNumberToObject(reply, "X", 0.5);
    cJSON_AddNumberToObject(reply, "S", 1);
    EXPECT_EQ(PrintJsonUnformatted(reply), R"({"F":"SOR","X":0.500000,"S":1})");
    cJSON_Delete(reply);
}

// "}#" ends a frame: no printed string holds it, and a parser reads every
// string back as it was.
TEST(JsonPrintTest, NoStringHoldsTheFrameEnd)
{
    for (const char* text : {"}#", "a}}#b", "}#}#", "#}", "}", "}\\#", "x}#\"y"}) {
        cJSON* tree = cJSON_CreateObject();
        // The text serves as both name and value, so both places must keep the frame end out.
        cJSON_AddStringToObject(tree, text, text);
        const std::string printed = PrintJsonUnformatted(tree);
        EXPECT_EQ(printed.find("}#"), std::string::npos) << printed;
        cJSON* back = cJSON_Parse(printed.c_str());
        ASSERT_NE(back, nullptr) << printed;
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(back, text);
        ASSERT_TRUE(cJSON_IsString(item)) << printed;
        EXPECT_STREQ(item->valuestring, text) << printed;
        cJSON_Delete(back);
        cJSON_Delete(tree);
    }
}
