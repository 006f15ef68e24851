// VukBase: records that list their properties by name, so that one stream
// format serves them all. A record (VukRecord) registers its members in
// AddAllProp; Save and Read walk that list in order. Nothing is virtual:
// curves hold segment records by the hundred thousand, and a table pointer
// in each would be an eighth of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BaseShape.h"

class VukFile;

class VukBase {
public:
    enum PropType { PROP_INT = 1, PROP_DOUBLE, PROP_WSTRING, PROP_POINT, PROP_POINTS };
    struct tagProp {
        std::string strName;
        PropType nType;
        void* pValue;  // not owned: a member of the record
        int nCount;    // PROP_POINTS: number of points in the block
    };

    // Starts a registration: bSave tells whether a save follows. A record's
    // own AddAllProp calls it first.
    bool AddAllProp(bool bSave, bool bReset);

    void AddProp(const char* name, int* value);
    void AddProp(const char* name, double* value);
    void AddProp(const char* name, std::wstring* value);
    void AddProp(const char* name, tagPOINTF* value);
    void AddProp(const char* name, void* points, int count);
    const std::vector<tagProp>& GetProps() const;

protected:
    VukBase() = default;
    VukBase(const VukBase&) {}  // a copy registers its own members again
    VukBase& operator=(const VukBase&) { return *this; }
    ~VukBase() = default;
    // The registered properties written to file, or read from it in order.
    bool SaveProps(VukFile* file) const;
    bool ReadProps(VukFile* file) const;
    void ClearProps();
    // Whether the registration was made for a save.
    void SetSaveMode(bool bSave);
    bool IsSaveMode() const { return m_pProps && m_pProps->bSaveMode; }
    // Points a record keeps aside, beside its property list, for what few
    // records have (null while it has none): one pointer holds both.
    tagPOINTF* SidePoints() const { return m_pProps ? m_pProps->pSide.get() : nullptr; }
    void SetSidePoints(std::unique_ptr<tagPOINTF[]> points);
    std::unique_ptr<tagPOINTF[]> TakeSidePoints();

private:
    struct tagProps {
        std::vector<tagProp> list;
        bool bSaveMode = false;
        std::unique_ptr<tagPOINTF[]> pSide;
    };
    // Made at the first registration or side block: curves hold these
    // records by the hundred thousand and few of them are ever streamed, so
    // a record that never was costs one pointer.
    std::unique_ptr<tagProps> m_pProps;
    std::vector<tagProp>& Props();
};

// A record of type R, which registers its properties in R::AddAllProp.
template <class R>
class VukRecord : public VukBase {
public:
    bool Save(VukFile* file)
    {
        if (!file)
            return false;
        Self().AddAllProp(true, false);
        return SaveProps(file);
    }
    // Every registered property must come next in the stream, in order.
    bool Read(VukFile* file)
    {
        if (!file)
            return false;
        Self().AddAllProp(false, false);
        if (!ReadProps(file))
            return false;
        // Records that copy a property into a member after reading do it here.
        Self().AddAllProp(false, true);
        return true;
    }

protected:
    VukRecord() = default;
    VukRecord(const VukRecord&) : VukBase() {}
    VukRecord& operator=(const VukRecord&) { return *this; }
    ~VukRecord() = default;

private:
    R& Self() { return static_cast<R&>(*this); }
};

// A property stream: name, type and value of each property, little-endian.
class VukFile {
public:
    void WriteProp(const VukBase::tagProp& p);
    // Reads the next property into p when name and type match; false otherwise.
    bool ReadProp(const VukBase::tagProp& p);
    const std::string& Buffer() const { return m_buf; }
    void SetBuffer(const std::string& b)
    {
        m_buf = b;
        m_pos = 0;
    }

private:
    std::string m_buf;
    size_t m_pos = 0;
};
