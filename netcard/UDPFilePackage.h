// A send package that carries one 1400-byte block of a file (frame of 1414 bytes).
#pragma once

#include "TessnetApi.h"
#include "UDPPackageSend.h"

class TESSNET_API CUDPFilePackage : public CUDPPackageSend {
public:
    CUDPFilePackage();
    CUDPFilePackage(const CUDPFilePackage&) = default;
    CUDPFilePackage& operator=(const CUDPFilePackage&) = default;
    ~CUDPFilePackage() override;

    using CNetPackage::ReadFile;
    using CUDPPackageSend::init;
    bool IsMsgTour() const override { return false; }
    virtual bool init(CUDPPackageRecv::EInitType kind, unsigned int unused);
    // Reads block `block` (from 1) at the file's current position; block
    // becomes the next number, or 0 after the last block.
    virtual bool ReadFile(CFile& file, unsigned short& block);

    static int m_nPackageSize;
    static constexpr int kBlockData = 1400;
};
