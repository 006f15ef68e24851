/*
 * Holds the one COrvDrawParam, built on first use; InitOrvDrawDLL forces that early.
 */
#include "OrvDrawParam.h"

COrvDrawParam& COrvDrawParam::Instance()
{
    static COrvDrawParam s_inst;
    return s_inst;
}

bool InitOrvDrawDLL()
{
    (void)COrvDrawParam::Instance();
    return true;
}
