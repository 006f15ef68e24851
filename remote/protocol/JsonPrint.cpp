/*
 * Turns a cJSON tree into compact text by appending to a string the caller passes in. AppendJson
 * walks the tree recursively, sending numbers through FormatJsonNumber and both keys and string
 * values through AppendJsonString, which escapes them. The tree is only read, and no state is kept
 * between calls, so callers may build up one text from several appends.
 */
#include "JsonPrint.h"

#include <cjson/cJSON.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "Format.h"

// The tests run from narrow to wide: 5 gives "5", 3000000000 gives "3000000000", 0.0000005 gives
// "5.000000e-07", 2500000000.5 gives "2.500000e+09" and 0.5 gives "0.500000".
std::string FormatJsonNumber(double d)
{
    if (!std::isfinite(d))
        return "null";  // JSON has no spelling for these
    // The range is checked before the cast, since converting a double outside int is undefined.
    // The tolerance works upward from an integer only: 1e-17 prints as "0", while -1e-17 has floor
    // -1 and goes on to "%e".
    if (std::fabs(std::floor(d) - d) <= DBL_EPSILON && d <= INT_MAX && d >= INT_MIN) {
        // What "%d" prints, without a format: most replies carry such a number ("S").
        char text[16];
        // to_chars writes no terminator, so the end pointer it returns bounds the string; the
        // longest value, -2147483648, takes 11 characters.
        return std::string(text, std::to_chars(text, text + sizeof text, static_cast<int>(d)).ptr);
    }
    if (std::fabs(std::floor(d) - d) <= DBL_EPSILON && std::fabs(d) < 1.0e60)
        return kvt::FormatA("%.0f", d);
    // Zero has been printed above, so the lower bound does not turn it into an exponent form.
    if (std::fabs(d) < 1.0e-6 || std::fabs(d) > 1.0e9)
        return kvt::FormatA("%e", d);
    return kvt::FormatA("%f", d);
}

namespace {

// The bytes a JSON string holds as they are. '}' is looked at: "}#" ends a
// frame, so inside a string its '#' is escaped.
struct tagPlainBytes {
    bool plain[256];
    constexpr tagPlainBytes() : plain()
    {
        // Bytes below 32 stay false from the initialiser and get escaped; those from 128 up are
        // plain, so UTF-8 sequences pass unchanged.
        for (int c = 32; c < 256; ++c)
            plain[c] = c != '"' && c != '\\' && c != '}';
    }
};
constexpr tagPlainBytes kPlain;

}  // namespace

void AppendJsonString(std::string& out, const char* s, size_t nLen)
{
    static const char hex[] = "0123456789abcdef";
    // Unsigned bytes keep the table index within 0 to 255. A null s prints as "" whatever nLen
    // says. s must not point into out, whose buffer may move as it grows.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s ? s : "");
    const unsigned char* const end = s ? p + nLen : p;
    const unsigned char* plainEnd = p;
    while (plainEnd != end && kPlain.plain[*plainEnd])
        ++plainEnd;
    if (plainEnd == end) {
        // Nothing to escape, as in nearly every key and text: one copy with its quotes.
        const size_t at = out.size();
        const size_t n = size_t(end - p);
        out.resize(at + n + 2);
        char* const d = out.data() + at;
        d[0] = '"';
        std::memcpy(d + 1, p, n);
        d[n + 1] = '"';
        return;
    }
    out.reserve(out.size() + nLen + 2);
    out += '"';
    for (;;) {
        // Plain characters in one piece: a reply is mostly them.
        const unsigned char* run = p;
        while (p != end && kPlain.plain[*p])
            ++p;
        out.append(reinterpret_cast<const char*>(run), size_t(p - run));
        if (p == end)
            break;
        switch (*p) {
            case '}':
                out += '}';
                if (p + 1 != end && p[1] == '#') {
                    out += "\\u0023";
                    ++p;
                }
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += hex[*p >> 4];
                out += hex[*p & 15];
        }
        ++p;
    }
    out += '"';
}

static void AppendJsonString(std::string& out, const char* s)
{
    AppendJsonString(out, s, s ? std::strlen(s) : 0);
}

static void AppendJson(std::string& out, const cJSON* item)
{
    // cJSON keeps flags such as cJSON_IsReference above the low byte; unmasked, a flagged node
    // would match no case and print nothing.
    switch (item->type & 0xFF) {
        case cJSON_False:
            out += "false";
            break;
        case cJSON_True:
            out += "true";
            break;
        case cJSON_NULL:
            out += "null";
            break;
        case cJSON_Number:
            out += FormatJsonNumber(item->valuedouble);
            break;
        case cJSON_String:
            AppendJsonString(out, item->valuestring);
            break;
        case cJSON_Raw:
            out += item->valuestring ? item->valuestring : "";
            break;
        case cJSON_Array:
        case cJSON_Object: {
            const bool isObject = (item->type & 0xFF) == cJSON_Object;
            out += isObject ? '{' : '[';
            for (const cJSON* child = item->child; child; child = child->next) {
                if (child != item->child)
                    out += ',';
                if (isObject) {
                    AppendJsonString(out, child->string);
                    out += ':';
                }
                AppendJson(out, child);
            }
            out += isObject ? '}' : ']';
            break;
        }
        default:
            break;  // an invalid node prints nothing, as in cJSON
    }
}

std::string PrintJsonUnformatted(const cJSON* item)
{
    std::string out;
    out.reserve(128);  // a usual reply at once, not grown step by step
    // A null item appends nothing, so the result is then an empty string.
    AppendJsonUnformatted(out, item);
    return out;
}

void AppendJsonUnformatted(std::string& out, const cJSON* item)
{
    if (item)
        AppendJson(out, item);
}
