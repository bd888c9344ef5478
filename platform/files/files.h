// The file system as the rest of the phone uses it: the mount, device paths
// resolved to host paths (the shell, the script runner, module loading), and
// host-side helpers for scripts and the device image.
//
// Host-side helpers act with the host's authority: they ignore read-only
// and make missing folders on the way. They do not touch the kernel, so they
// work while the phone is stopped.
#pragma once
#include <cstdint>
#include <string>

#include <windows.h>

namespace files {

// Loads the metadata of the configured device folder (kern::Config()) and
// makes its files/ folder if missing. Every file call fails until then.
// Also removes copy temporaries a crash left behind.
void Mount();
// Closes every open file and find handle and forgets the metadata.
void Unmount();
bool Mounted();

// The host path a device path names. True when every folder on the way
// exists; the entry itself need not (its host name is then the asked one).
bool HostPath(const std::u16string& devicePath, std::string* hostPath);
bool Exists(const std::u16string& devicePath);
bool IsFolder(const std::u16string& devicePath);

// Writes a whole file (atomically: a new file renamed into place), keeping
// its attributes and creation order if it existed.
bool WriteText(const std::u16string& devicePath, const std::string& utf8);
bool ReadText(const std::u16string& devicePath, std::string* utf8);
// Makes a folder and any missing folders on the way.
bool MakeDir(const std::u16string& devicePath);
// Stores exactly this attribute word (a folder reports 0x10 with it).
bool SetAttributes(const std::u16string& devicePath, DWORD attributes);
// Deletes a file, or a folder with everything in it.
bool Delete(const std::u16string& devicePath);

// CloseHandle of a file handle (the kernel's CloseHandle calls it through
// kern::SetCloser). False when the handle is not a live file handle.
bool CloseFileHandle(HANDLE handle);

// Tests: the next copies behave as if the disk filled up after `bytes` bytes
// of data (negative: off).
void SetCopyFailAfterBytesForTest(long long bytes);

// Tests: a device that has freeBytes free from now on. Writes that would
// take it past that fail with ERROR_DISK_FULL (112): WriteFile writes what
// still fits, CopyFileW and MoveFileW to another folder write nothing when
// the whole entry does not fit, and _wfopen streams fail their writes.
// UINT64_MAX: no limit (the default).
void SetCapacityForTest(uint64_t freeBytes);

}  // namespace files
