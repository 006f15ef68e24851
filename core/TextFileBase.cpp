/*
 * Closes the shared descriptor; the -1 mark makes repeated calls harmless.
 */
#include "TextFileBase.h"

#include <unistd.h>

CTextFileBase::~CTextFileBase()
{
    CTextFileBase::Close();
}

void CTextFileBase::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}
