// A text file as variable texts read their lines from it (any encoding the
// text-file reader tells by its byte-order mark), line by line and whole.
#include <string>

#include "FuzzSupport.h"
#include "TextFileRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString path = kvtfuzz::WriteInput(".txt", data, size);
    {
        CTextFileRead f(path.GetString());
        std::wstring line;
        while (f.ReadLine(line)) {
        }
    }
    CTextFileRead whole(path.GetString());
    CString text;
    whole.Read(text, L"\r\n");
    return 0;
}
