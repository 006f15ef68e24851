// Files and folders with the Win32 interface. Paths are wide in the
// interface and UTF-8 on the file system; "/" separates folders. Failures
// return FALSE/0 with GetLastError set from errno.
#pragma once

#include <string>
#include <vector>

#include "Kernel.h"
#include "WinTypes.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#ifndef ERROR_SHARING_VIOLATION
#define ERROR_SHARING_VIOLATION 32u
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112u
#endif
#ifndef ERROR_DIR_NOT_EMPTY
#define ERROR_DIR_NOT_EMPTY 145u
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267u
#endif

// The file of a module: nullptr is the running program (/proc/self/exe);
// any other value is taken as an address inside a loaded shared object
// (the way a Windows module handle is its base address). Returns the
// characters written without the NUL; a path that does not fit is cut to
// size - 1 characters, size is returned and the error is
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES sa);  // one level; ERROR_ALREADY_EXISTS
BOOL RemoveDirectoryW(LPCWSTR path);                            // empty folders only
BOOL DeleteFileW(LPCWSTR path);
// Copies through a temporary file in the target folder, so a failed copy
// leaves no half-written target; copying a file onto itself fails.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
// FILE_ATTRIBUTE_DIRECTORY, or FILE_ATTRIBUTE_NORMAL / FILE_ATTRIBUTE_READONLY
// (no write permission for anyone) for files; INVALID_FILE_ATTRIBUTES when missing.
DWORD GetFileAttributesW(LPCWSTR path);
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
// Both give the length without the NUL, or the size needed (with the NUL)
// when the buffer is too small. The temporary folder ($TMPDIR or /tmp) ends
// with '/'.
DWORD GetTempPathW(DWORD size, LPWSTR buffer);
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);

namespace kvt {
// The Win32 error code for an errno value.
DWORD ErrorFromErrno(int err);
// A wide path as the file system spells it.
std::string FsPath(const wchar_t* path);

// The shared object or program file that holds the address (empty if none).
std::wstring ModuleFileOfAddress(const void* addr);
// The running program's file and folder (the folder ends with '/').
std::wstring ProgramFile();
std::wstring ProgramFolder();

struct FolderEntry {
    std::wstring name;
    bool isDirectory = false;
};
// The entries of a folder without "." and "..", sorted by name; false when
// the folder cannot be read.
bool ListFolder(const wchar_t* folder, std::vector<FolderEntry>& entries);

// The most a settings file (configuration, profile, language) may hold.
constexpr size_t kMaxSettingsFileBytes = 16u << 20;
// Whole-file read of a regular file of at most maxBytes; false (GetLastError
// set) when it cannot be read, is larger, or is no regular file (a device or
// a pipe is never read or waited on).
bool ReadFileBytes(const wchar_t* path, std::string& bytes, size_t maxBytes = kMaxSettingsFileBytes);
// Replaces the file's content all at once: a temporary file in the same
// folder is written, flushed to disk and renamed over the target. On failure
// the old file is untouched and no temporary file remains.
bool WriteFileAtomic(const wchar_t* path, const std::string& bytes);
}  // namespace kvt
