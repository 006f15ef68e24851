/*
 * Saves and loads an object's fields through a list of properties, each a name, a type, the
 * address of the value and a count. AddProp fills the list, SaveProps writes the entries to a
 * VukFile in that order, and ReadProps reads them back straight into the registered addresses. The
 * fields must therefore outlive the use of the list, and loading must register the same names and
 * types in the same order as saving did. The list, the save mode and the side points share one
 * block that is made only when needed.
 */
#include "VukBase.h"

#include <cstring>

#include "ShapeArchive.h"

// Empties the list so that registering again does not leave each field in it twice; it adds no
// property itself.
bool VukBase::AddAllProp(bool bSave, bool)
{
    SetSaveMode(bSave);
    ClearProps();
    return true;
}

const std::vector<VukBase::tagProp>& VukBase::GetProps() const
{
    // One shared empty list answers for objects without a block, so that asking makes none.
    static const std::vector<tagProp> none;
    return m_pProps ? m_pProps->list : none;
}

void VukBase::ClearProps()
{
    if (m_pProps)
        m_pProps->list.clear();
}

void VukBase::SetSaveMode(bool bSave)
{
    // Turning the mode off makes no block.
    if (bSave && !m_pProps)
        m_pProps = std::make_unique<tagProps>();
    if (m_pProps)
        m_pProps->bSaveMode = bSave;
}

void VukBase::SetSidePoints(std::unique_ptr<tagPOINTF[]> points)
{
    // With no block there is nothing to clear, so null points do not make one. Otherwise the new
    // points replace and free the old.
    if (!m_pProps && !points)
        return;
    if (!m_pProps)
        m_pProps = std::make_unique<tagProps>();
    m_pProps->pSide = std::move(points);
}

std::unique_ptr<tagPOINTF[]> VukBase::TakeSidePoints()
{
    // Ownership goes to the caller; a second call gives null until points are set again.
    return m_pProps ? std::move(m_pProps->pSide) : nullptr;
}

std::vector<VukBase::tagProp>& VukBase::Props()
{
    if (!m_pProps)
        m_pProps = std::make_unique<tagProps>();
    return m_pProps->list;
}

void VukBase::AddProp(const char* name, int* value)
{
    Props().push_back({name, PROP_INT, value, 1});
}

void VukBase::AddProp(const char* name, double* value)
{
    Props().push_back({name, PROP_DOUBLE, value, 1});
}

void VukBase::AddProp(const char* name, std::wstring* value)
{
    Props().push_back({name, PROP_WSTRING, value, 1});
}

void VukBase::AddProp(const char* name, tagPOINTF* value)
{
    Props().push_back({name, PROP_POINT, value, 1});
}

void VukBase::AddProp(const char* name, void* points, int count)
{
    // A negative count is kept as 0, so the loops over the points do not run and the count fits
    // the unsigned field in the stream.
    Props().push_back({name, PROP_POINTS, points, count > 0 ? count : 0});
}

bool VukBase::SaveProps(VukFile* file) const
{
    for (const tagProp& p : GetProps())
        file->WriteProp(p);
    return true;
}

bool VukBase::ReadProps(VukFile* file) const
{
    // Stops at the first record that does not match; fields read before it keep their new values.
    for (const tagProp& p : GetProps())
        if (!file->ReadProp(p))
            return false;
    return true;
}

void VukFile::WriteProp(const VukBase::tagProp& p)
{
    CShapeArchiveOut ar;
    // Name and type go ahead of the value so that ReadProp can tell whether the record is the one
    // it expects.
    ar.Bytes(p.strName);
    ar.U8(uint8_t(p.nType));
    switch (p.nType) {
        case VukBase::PROP_INT:
            ar.I32(*static_cast<int*>(p.pValue));
            break;
        case VukBase::PROP_DOUBLE:
            ar.F64(*static_cast<double*>(p.pValue));
            break;
        case VukBase::PROP_WSTRING:
            ar.Text(CString(*static_cast<std::wstring*>(p.pValue)));
            break;
        case VukBase::PROP_POINT: {
            const tagPOINTF* pt = static_cast<tagPOINTF*>(p.pValue);
            ar.F32(pt->x);
            ar.F32(pt->y);
            break;
        }
        case VukBase::PROP_POINTS: {
            ar.U32(uint32_t(p.nCount));
            const tagPOINTF* pts = static_cast<tagPOINTF*>(p.pValue);
            for (int i = 0; i < p.nCount; ++i) {
                ar.F32(pts[i].x);
                ar.F32(pts[i].y);
            }
            break;
        }
    }
    m_buf.append(ar.Data(), ar.Size());
}

bool VukFile::ReadProp(const VukBase::tagProp& p)
{
    // Keeps the unsigned subtraction below from wrapping round to a huge length.
    if (m_pos > m_buf.size())
        return false;
    CShapeArchiveIn ar(m_buf.data() + m_pos, m_buf.size() - m_pos);
    const std::string name = ar.Bytes();
    const uint8_t type = ar.U8();
    // Checked before the value is touched: a record of another name or type leaves the field as it
    // was.
    if (!ar.Ok() || name != p.strName || type != uint8_t(p.nType))
        return false;
    switch (p.nType) {
        case VukBase::PROP_INT:
            *static_cast<int*>(p.pValue) = ar.I32();
            break;
        case VukBase::PROP_DOUBLE:
            *static_cast<double*>(p.pValue) = ar.F64();
            break;
        case VukBase::PROP_WSTRING:
            *static_cast<std::wstring*>(p.pValue) = ar.Text().str();
            break;
        case VukBase::PROP_POINT: {
            tagPOINTF* pt = static_cast<tagPOINTF*>(p.pValue);
            pt->x = ar.F32();
            pt->y = ar.F32();
            break;
        }
        case VukBase::PROP_POINTS: {
            // A block keeps its registered size; the stream must agree.
            if (ar.U32() != uint32_t(p.nCount))
                return false;
            tagPOINTF* pts = static_cast<tagPOINTF*>(p.pValue);
            for (int i = 0; i < p.nCount; ++i) {
                pts[i].x = ar.F32();
                pts[i].y = ar.F32();
            }
            break;
        }
    }
    if (!ar.Ok())
        return false;
    // Moves on only once the whole record has been read, so a failure leaves the position at the
    // record's start. With 100 bytes held and 60 remaining, the next record begins at 40.
    m_pos = m_buf.size() - ar.Remaining();
    return true;
}
