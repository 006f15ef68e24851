#include "ComPorts.h"

#include "AsnComm.h"

int EnumComPorts(std::vector<int>& vecPorts)
{
    int nCount = 0;
    for (const CAsnComm::PortState& port : CAsnComm::ProbePorts()) {
        vecPorts.push_back(port.nPort);  // also when in use or not ours
        if (port.bFree)
            ++nCount;
    }
    return nCount;
}
