/*
 * Checks what stands under a path before an atomic write replaces it.
 */
#include "ImgLibEntryFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "Files.h"
#include "Kernel.h"

namespace kvt::imglib {

bool IsPlainFileOrMissing(const CString& path)
{
    struct stat st {};
    // lstat examines a link itself, where stat would follow it. Errors other than ENOENT count as
    // a refusal.
    if (::lstat(kvt::FsPath(path.GetString()).c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool WriteEntryFile(const CString& path, const std::string& bytes)
{
    if (!IsPlainFileOrMissing(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return kvt::WriteFileAtomic(path.GetString(), bytes);
}

}  // namespace kvt::imglib
