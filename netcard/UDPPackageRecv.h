// A card's reply frame: receives itself and answers what kind of reply it is.
#pragma once

#include <netinet/in.h>

#include "IPandHost.h"
#include "NetPackage.h"
#include "TessnetApi.h"

class TESSNET_API CUDPPackageRecv : public CNetPackage {
public:
    enum EInitType { INIT_NONE = 0, INIT_TOUR = 1 };

    // Bytes 4 (control) and 5 (flags) read and written whole.
    union UnionChar {
        unsigned char ucValue;
        struct {
            unsigned char ucSeq : 4;
            unsigned char ucRetry : 3;
            unsigned char ucChannel : 1;
        } bits;
    };

    CUDPPackageRecv();
    CUDPPackageRecv(const CUDPPackageRecv&) = default;
    CUDPPackageRecv& operator=(const CUDPPackageRecv&) = default;
    ~CUDPPackageRecv() override;

    using CNetPackage::RecvFrom;
    using CNetPackage::SendTo;
    bool SendTo(SSocketInfo& info) const override;  // a reply package does not send
    // Receives set the package length to the bytes received (0 on failure).
    bool RecvFrom(SSocketInfo& info, timeval& timeout, int& result) override;
    bool RecvFrom(SSocketInfo& info, timeval& timeout) override;
    bool RecvFrom(SSocketInfo& info, int& result) override;
    bool RecvFrom(SSocketInfo& info) override;
    virtual bool GetTheData(void* dst, size_t n) const;

    bool SetPackageLen(unsigned short len);
    unsigned short GetPackageLen() const { return m_usPackageLen; }

    bool IsNetErrSuccess() const;
    unsigned char GetNetERRKeep() const { return ByteAt(5); }
    unsigned char GetSeqReCh() const { return ByteAt(4); }
    unsigned char GetMsgChannel() const { return ByteAt(4) >> 7; }
    unsigned char GetPara1() const { return ByteAt(8); }
    unsigned char GetPara2() const { return ByteAt(9); }
    bool GetPara1(char& value) const;
    bool GetPara2(char& value) const;

    bool IsMsgTour() const;
    bool IsMsgAskResend() const;
    bool IsMsgReceivedFirst() const;
    bool IsMsgReceivedNotFirst() const;
    bool IsMsgReceived() const;
    // A tour reply that also carries the whole 24-byte card record (L >= 36).
    bool IsTourReply() const;
    // A valid frame whose body starts with the command bytes c0 c1 and holds
    // the result byte (byte 8), error bits or not.
    bool IsAnswerTo(unsigned char c0, unsigned char c1) const;

    void CheckIp(in_addr adapter, tagIPandHost& rec) const;

    static const unsigned char m_szTourMsg[12];
    static const unsigned char m_szMsgAskResend[12];
    static const unsigned char m_szMsgReceivedFirst[12];
    static const unsigned char m_szMsgReceivedNotFirst[12];

    static constexpr unsigned short kTourReplyLen = 36;

private:
    bool IsMarker(const unsigned char (&body)[12]) const;
    unsigned char RetryCount() const { return (ByteAt(4) >> 4) & 7; }
};
