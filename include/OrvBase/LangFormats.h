// The conversions of the language texts the program formats. A text is a
// printf format there: one whose conversions differ from what the program
// passes would read arguments it is not given, so the table refuses it at
// load (a translation's slip must not end the program).
#pragma once

#include <cstddef>
#include <string>

// The conversions of a printf-style text as the platform's formatting reads
// them, one token each, blank-separated: a '*' width or precision, then the
// size prefix and conversion letter as written ("d", "I64d", ".3f" gives
// "f"); "%%" and a '%' that starts no conversion take no argument and give none.
std::wstring LangTextConversions(const std::wstring& text);
// The conversions the program's formatting of key's text expects; empty for
// a key whose text it never formats with arguments.
std::wstring LangKeyConversions(const std::wstring& key);
// How many keys the program formats with arguments (the table's rows).
size_t LangFormattedKeyCount();
