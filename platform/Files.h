// The operating system's files behind one interface: every file the programs
// open, read, write, move or remove, and every question about one, goes
// through here; nothing above this folder includes a system header
// (scripts/check-layers). PosixFiles.cpp holds the POSIX side,
// Win32Files.cpp the Windows one (TFileHandle a HANDLE, the identity the
// volume serial number and the file index, errors GetLastError's).
//
// Errors are the system's error numbers (errno here), 0 for none;
// ErrorText gives the system's text of one. Names are UTF-8 bytes.
// Thread affinity: none; one handle is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel::os {

// An open file: a descriptor here, a HANDLE on Windows.
using TFileHandle = std::intptr_t;
inline constexpr TFileHandle kNoFile = -1;

// What kind of file a name or handle is: the POSIX type bits (st_mode &
// S_IFMT), which the storage and settings errors carry and the texts name.
inline constexpr uint32_t kTypeFifo = 0010000;
inline constexpr uint32_t kTypeCharDevice = 0020000;
inline constexpr uint32_t kTypeFolder = 0040000;
inline constexpr uint32_t kTypeBlockDevice = 0060000;
inline constexpr uint32_t kTypeRegular = 0100000;
inline constexpr uint32_t kTypeLink = 0120000;
inline constexpr uint32_t kTypeSocket = 0140000;

struct TFileInfo {
  uint32_t type = 0;  // one of kType*
  uint64_t size = 0;  // bytes
  // Which file it is, whatever name it was reached by: device and inode here.
  uint64_t volume = 0;
  uint64_t index = 0;
};

// The error of a folder opened as a file (EISDIR).
extern const int kErrIsFolder;
// Whether err says that the name does not exist (ENOENT) or already does (EEXIST).
bool IsNotFound(int err);
bool IsAlreadyThere(int err);
// The system's text of the error number err ("No such file or directory").
std::string ErrorText(int err);

// Opens an existing file for reading without waiting for anything (a named
// pipe without a writer opens at once) and tells what it is in info; a
// regular file then reads as ever (blocking). The caller closes it, also
// when it refuses the kind. 0 or the error; file is kNoFile then.
int OpenForReading(const std::string& sName, TFileHandle& file, TFileInfo& info);
// Opens a file for writing as a shell's redirection does: created with the
// default permissions when missing, emptied (bAppend false) or added to.
int OpenForWriting(const std::string& sName, bool bAppend, TFileHandle& file);
// Creates sName, a file that must not exist yet (a link there is not
// followed), with the default permissions; IsAlreadyThere(error) when it does.
int CreateNewFile(const std::string& sName, TFileHandle& file);
// Creates a file of a unique name: the last six characters of sTemplate
// ("XXXXXX") are replaced; permissions for the owner only.
int CreateUniqueFile(std::string& sTemplate, TFileHandle& file);
// Closes the handle; the error of a close that failed (the last write's
// fate on some file systems).
int CloseFile(TFileHandle file);

// Reads up to n bytes, waiting for them (again after an interruption); got
// is 0 at the end of the file.
int ReadFile(TFileHandle file, void* buffer, size_t n, size_t& got);
// Writes all n bytes, again after an interruption or a short write. EIO for a
// write that took nothing.
int WriteFile(TFileHandle file, const void* data, size_t n);
// Forces the file's bytes to disk.
int SyncFile(TFileHandle file);
// Forces a folder's entries (a file moved into it) to disk; failures are not
// told: not every file system can.
void SyncFolder(const std::string& sFolder);
// The kind, size and identity of an open file.
int InfoOf(TFileHandle file, TFileInfo& info);
// The same of a name: of what a link there leads to (bFollowLinks), or of
// the link itself.
int InfoOf(const std::string& sName, bool bFollowLinks, TFileInfo& info);
// Gives the file the permissions sModel has (when sModel exists).
void CopyPermissions(TFileHandle file, const std::string& sModel);

// Whether both names lead to one file (links followed): the same identity.
// False when either cannot be reached.
bool IsSameFile(const std::string& sNameA, const std::string& sNameB);
// Whether names in sFolder are told apart without letter case ("a.qel" and
// "A.QEL" one file). While sFolder does not exist, the nearest folder above it
// that does answers (where it would be made). Always on Windows; here the
// folder is asked: whether the first of its entries whose name holds an ASCII
// letter is the same file under that name with the letters' case swapped;
// in a folder without such an entry, the same of a hidden probe file made
// and removed at once. False when it cannot be told.
bool FolderIgnoresCase(const std::string& sFolder);
// Whether sName leads to the running program's file (also after that was
// replaced or removed since the start).
bool IsRunningProgram(const std::string& sName);
// The running program's file name; "" when the system cannot tell.
std::string ProgramFileName();

// Moves a file to a new name, replacing a file of that name at once.
int MoveFile(const std::string& sFrom, const std::string& sTo);
// Removes a file (not a folder); the error when it cannot.
int RemoveFile(const std::string& sName);

// Marks a file this process has just created as in use, for as long as it
// stays open here (an advisory lock that ends with the process, also when it
// is killed). False only when another process holds it already; true also
// where the system has no such mark (nothing can then be taken for unused).
bool HoldFile(TFileHandle file);
// Removes sName when it is a regular file of that one name (never a
// symbolic link, nor a file with a second name) that no process holds: one that was created and held (HoldFile) by a
// process that has ended since, or one never held that nothing has open.
// True when it was removed.
bool RemoveUnheldFile(const std::string& sName);
// The longest file name, in bytes, that the folder sFolder takes (the file
// system's NAME_MAX); 255 when the system cannot tell.
size_t MaxNameLength(const std::string& sFolder);
// What the link sName holds, unresolved, in target.
int ReadLink(const std::string& sName, std::string& target);
// The name with every link, "." and ".." resolved; "" when that fails.
std::string ResolvedName(const std::string& sName);
// Creates one folder (default permissions); the error when it cannot.
int MakeFolder(const std::string& sFolder);

// n random bytes for names nobody can guess; never fails (a poorer source
// stands in when the system's fails: the callers retry on a clash).
void RandomBytes(uint8_t* bytes, size_t n);
// The home folder of the user running the program, by the system's user
// database (not the environment); "" when it has none.
std::string UserHomeFromSystem();
// The user's documents folder as the system keeps it: on Windows the known
// folder Documents, wherever the user has moved it; "" where the system keeps
// none (POSIX: the XDG user-dirs file names it, which settings/ reads).
std::string DocumentsFolderFromSystem();

}  // namespace qel::os
