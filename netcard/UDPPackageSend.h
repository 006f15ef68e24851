// Builds a host-to-card frame: header, length, control byte, flags, body,
// zero byte and checksum.
#pragma once

#include "NetPackage.h"
#include "TessnetApi.h"
#include "UDPPackageRecv.h"

class TESSNET_API CUDPPackageSend : public CNetPackage {
public:
    CUDPPackageSend();
    CUDPPackageSend(const CUDPPackageSend&) = default;
    CUDPPackageSend& operator=(const CUDPPackageSend&) = default;
    ~CUDPPackageSend() override;

    using CNetPackage::RecvFrom;
    using CNetPackage::SendTo;
    void init() override;
    bool SendTo(SSocketInfo& info) const override;
    bool RecvFrom(SSocketInfo& info, timeval& timeout) override;  // a send package does not receive
    bool RecvFrom(SSocketInfo& info) override;
    virtual bool init(const unsigned char* data, int n, bool pad);
    virtual bool init(CUDPPackageRecv::EInitType kind);
    virtual bool GetTheData(void* dst, size_t n) const;
    virtual bool IsMsgTour() const;

    bool SetPackageLen(unsigned short len);
    unsigned short GetPackageLen() const { return m_usPackageLen; }
    bool SetHeader();
    bool SetHeader(unsigned short word);
    void SetSeqReCh(unsigned char channel, unsigned char sequence, unsigned char retry);
    void SetSeqReCh(CUDPPackageRecv::UnionChar value);
    unsigned char GetSeqReCh() const { return ByteAt(4); }
    void SetMsgChannel(unsigned char channel, unsigned char retry);
    unsigned char GetMsgChannel() const { return ByteAt(4) >> 7; }
    void IncrementRetryNum();
    void SetBroadCast(bool broadcast);
    void CalculateCheckSum();

    static bool PackageSize(int& n);
    static int DataPos() { return 6; }

    // A whole command frame as the service sends it: length, body at byte 6,
    // checksum, control byte 0x80, flags 0x10 (broadcast) or 0x00.
    bool BuildCommand(const unsigned char* body, unsigned short bodyLen, bool broadcast);

protected:
    void SetControl(unsigned char value);
};
