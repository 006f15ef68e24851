// A growable byte buffer holding one card protocol frame, with the frame's
// validity test (header FE FF, length over 8, checksum).
#pragma once

#include <cstddef>
#include <memory>

#include "TessnetApi.h"

class TESSNET_API CDataPackage {
public:
    virtual ~CDataPackage();

    virtual void init();
    virtual bool IsValid() const;
    virtual bool HasPayload() const;
    virtual unsigned short GetHeader() const;
    virtual bool IsHeaderValid() const;
    virtual bool SetBytes(const void* src, size_t n, size_t pos);
    virtual bool SetBytes(const void* src, size_t n);
    virtual bool GetBytes(void* dst, size_t n, size_t pos) const;
    virtual bool GetBytes(void* dst, size_t n) const;

    void Grow(size_t n);
    size_t GetCapacity() const { return m_nCapacity; }

    static constexpr size_t kGrowStep = 64;
    // (byte 6 + byte 7 + byte L-4 + byte L-3) modulo 256.
    static unsigned char CheckSum(const unsigned char* frame, size_t len);

protected:
    CDataPackage();
    CDataPackage(const CDataPackage& other);
    CDataPackage& operator=(const CDataPackage& other);

    // Grows in 64-byte steps from the current capacity until n bytes fit.
    void GrowToFit(size_t n);
    unsigned char ByteAt(size_t i) const { return i < m_nCapacity ? static_cast<unsigned char>(m_pBuffer[i]) : 0; }

    unsigned short m_usPackageLen;
    std::unique_ptr<char[]> m_pBuffer;
    size_t m_nCapacity;

    virtual const char* DataPtr() const { return m_pBuffer.get(); }
    virtual char* DataPtr() { return m_pBuffer.get(); }
};
