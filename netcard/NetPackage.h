// A frame buffer that moves itself through a UDP socket and reads file data.
#pragma once

#include <sys/time.h>

#include "DataPackage.h"
#include "SSocketInfo.h"
#include "TessnetApi.h"

class CFile;

class TESSNET_API CNetPackage : public CDataPackage {
public:
    CNetPackage();
    CNetPackage(const CNetPackage&) = default;
    CNetPackage& operator=(const CNetPackage&) = default;
    ~CNetPackage() override;

    virtual bool ReadFile(CFile& file, int pos, unsigned int n);
    virtual bool SendTo(SSocketInfo& info, int& result) const;
    virtual bool SendTo(SSocketInfo& info) const;
    virtual bool RecvFrom(SSocketInfo& info, timeval& timeout, int& result);
    virtual bool RecvFrom(SSocketInfo& info, timeval& timeout);
    virtual bool RecvFrom(SSocketInfo& info, int& result);
    virtual bool RecvFrom(SSocketInfo& info);

    // No frame of the protocol is larger than a file block (1414 bytes); a
    // datagram above this is read, dropped and reported as EMSGSIZE.
    static constexpr size_t kMaxFrameSize = 2048;

private:
    // Reads one datagram that is ready (or blocks for one). The datagram's
    // real size is peeked first so that a long frame is never cut short.
    bool ReceiveOne(SSocketInfo& info, int& result, long long startMs);
};
