// Unformatted printing of reply trees. Numbers follow the wire rule the
// remote peers parse (the packaged cJSON prints them differently): an integer
// within 32 bits as "%d", another integral value below 1e60 as "%.0f", a
// magnitude below 1e-6 or above 1e9 as "%e", anything else as "%f".
#pragma once

#include <cstddef>
#include <string>

struct cJSON;

std::string FormatJsonNumber(double value);
// The item as compact JSON text; strings are escaped as cJSON escapes them,
// and a '#' after '}' as \u0023, so that no string holds the "}#" that ends
// a frame.
std::string PrintJsonUnformatted(const cJSON* item);
// The same, appended to out.
void AppendJsonUnformatted(std::string& out, const cJSON* item);
// nLen bytes of s as a JSON string, appended to out.
void AppendJsonString(std::string& out, const char* s, size_t nLen);
