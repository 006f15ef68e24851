#include "MarkCard.h"

namespace {
// The kinds whose ids once separated kind and address with '#'.
const wchar_t* const kOldKinds[] = {L"usb", L"net"};

// The kind of id ("usb", "net") when id starts with it and sep; else null.
const wchar_t* KindOf(const CString& id, wchar_t sep)
{
    for (const wchar_t* kind : kOldKinds)
        if (id.GetLength() > 4 && id.Left(3).CompareNoCase(kind) == 0 && id[3] == sep)
            return kind;
    return nullptr;
}
}  // namespace

CString CMarkCard::CanonicalId(const CString& id)
{
    return KindOf(id, L'#') ? id.Left(3) + L"-" + id.Mid(4) : id;
}

CString CMarkCard::LegacyId(const CString& id)
{
    return KindOf(id, L'-') ? id.Left(3) + L"#" + id.Mid(4) : CString();
}

tagDevPar CMarkCard::GetDevPar() const
{
    std::lock_guard<std::mutex> lock(m_devMutex);
    return m_dev;
}

void CMarkCard::SetAlias(const CString& alias)
{
    std::lock_guard<std::mutex> lock(m_devMutex);
    m_dev.strAlias = alias;
}

void CMarkCard::SetMaster(int master)
{
    std::lock_guard<std::mutex> lock(m_devMutex);
    m_dev.nMaster = master;
}

void CMarkCard::SetZdcParName(const CString& name)
{
    std::lock_guard<std::mutex> lock(m_devMutex);
    m_dev.strZdcParName = name;
}
