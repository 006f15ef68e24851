/*
 * Cuts a file into numbered blocks, one fixed-size frame for each ReadFile call. The block
 * argument carries the progress: start at 1, pass it back unchanged, and stop when it becomes 0.
 * No seek is made, so blocks must be asked for in order.
 */
#include "UDPFilePackage.h"

#include "File.h"

int CUDPFilePackage::m_nPackageSize = 0;

CUDPFilePackage::CUDPFilePackage()
{
    m_nPackageSize = 1414;
}
CUDPFilePackage::~CUDPFilePackage() = default;

bool CUDPFilePackage::init(CUDPPackageRecv::EInitType kind, unsigned int)
{
    return CUDPPackageSend::init(kind);
}

bool CUDPFilePackage::ReadFile(CFile& file, unsigned short& block)
{
    if (block == 0 || file.m_hFile == CFile::hFileNull)
        return false;
    const unsigned long long length = file.GetLength();
    const unsigned long long first = static_cast<unsigned long long>(block - 1) * kBlockData;
    if (first >= length)
        return false;
    // Rounds up: a file of two and a half blocks gives 3, and block 3 carries the half.
    const unsigned long long total = (length + kBlockData - 1) / kBlockData;
    const unsigned char counts[4] = {static_cast<unsigned char>(total & 0xFF),
                                     static_cast<unsigned char>((total >> 8) & 0xFF),
                                     static_cast<unsigned char>(block & 0xFF), static_cast<unsigned char>(block >> 8)};
    SetBytes(counts, 4, 8);
    const bool last = static_cast<unsigned long long>(block) * kBlockData >= length;
    const unsigned int chunk = last ? static_cast<unsigned int>(length - first) : kBlockData;
    block = last ? 0 : static_cast<unsigned short>(block + 1);
    SetPackageLen(static_cast<unsigned short>(m_nPackageSize));
    if (!CNetPackage::ReadFile(file, 12, chunk))
        return false;
    // CheckSum takes bytes near the frame's end, so length and data must be in place first.
    CalculateCheckSum();
    return true;
}
