// An image-library entry (its XML file) as placing it into a drawing reads
// it: every element, nested groups and hatch blocks.
#include "FuzzSupport.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "WinApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        kvtfuzz::Folder();
        kvt::EnsureApplication();
        kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest&) { return IDOK; });
        return true;
    }();
    (void)ready;
    const CString path = kvtfuzz::WriteInput(".xml", data, size);
    COrvCADDoc doc;  // a new drawing each time: nothing carries over
    doc.ImportShapeXmlAt(path, nullptr);
    return 0;
}
