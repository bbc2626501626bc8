// TOutputFile: the file handle every writer of the storage layer writes
// through (the serial and the parallel deflate sinks, the CSV file), so that
// a name holds either what it held before or a finished new file, never a
// part of one.
//
// The bytes go to a hidden file in the name's own folder, ".<name>.XXXXXX"
// (six random letters and digits), created with O_CREAT | O_EXCL | O_NOFOLLOW
// and mode 0666 before the umask, as a new file of the name would be. Commit
// moves it to the name with rename(2): at once, whatever held the name before
// (a file, an earlier output, a symbolic link) is replaced as a whole, and a
// link is never written through. A writer that fails or is abandoned removes
// it (Discard), a process that is killed leaves at most the hidden file. The
// writer holds its hidden file (os::HoldFile) while it writes, and the next
// writer of the same name removes the hidden files of that name that nothing
// holds any longer (a killed writer's): its own pattern only, plain files
// only (a link of that name stays, and what it leads to).
//
// A name that is itself a device, a named pipe or a socket (/dev/null,
// /dev/full, a FIFO) is written directly, as before: there is no file to
// replace. A name the user gave that is a symbolic link is written through:
// the new file takes the place of the file the link leads to, and the link
// stays; one that leads to a descriptor of this process (/dev/stdout, a way
// through /proc or /dev/fd) or to a device is written directly. A name the
// program derived (a continuation file) never writes through a link: the
// link is replaced.
//
// Thread affinity: none inside; one thread at a time.
#pragma once

#include <string>

#include "platform/Files.h"

namespace qel {

// Whether a symbolic link at the name is followed (a name the user gave), or
// always replaced (a name the program derived, which someone else may have
// planted a link at).
enum class TNameOrigin : unsigned char { Given, Derived };

class TOutputFile {
 public:
  // Creates the hidden file for sName (or opens the device). Throws
  // EFCreateError naming sName with the system's reason; also when sName is
  // a folder, or a given name is a link to one.
  explicit TOutputFile(const std::string& sName, TNameOrigin origin = TNameOrigin::Given);
  // Discards the file unless it was committed; never throws.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // The handle to write to; os::kNoFile after Commit or Discard.
  os::TFileHandle File() const { return FFile; }
  // The name the file will have (and is named by in every message).
  const std::string& Name() const { return FName; }
  // The hidden name while it is written; "" for a device written directly.
  const std::string& TemporaryName() const { return FTemporary; }
  bool Committed() const { return FCommitted; }

  // Closes the handle and moves the file to its name. Throws EWriteError
  // naming Name() when the close or the move fails; the hidden file is then
  // removed and the name keeps what it held. Does nothing more once done.
  void Commit();
  // Closes the handle and removes the hidden file; the name keeps what it
  // held. Does nothing after Commit. Never throws.
  void Discard() noexcept;

  // Commit forces the file's bytes to disk (fsync) before the move, so that
  // a name holds a whole file after a power loss too, not only after a kill.
  // Measured: 0.35 to 0.38 s for a 400 MB file on the test machine's disk,
  // some 3 % of a split that writes it (8 to 13 s); a device written
  // directly is not synced.
  static constexpr bool kSyncBeforeMove = true;

 private:
  std::string FName;
  std::string FPlace;  // where the finished file goes: FName, or where a given link leads
  std::string FTemporary;
  os::TFileHandle FFile = os::kNoFile;
  bool FCommitted = false;

  // Holds the hidden file just created and checks that its name still leads
  // to it.
  bool HeldUnderItsName() const;
};

// Whether TOutputFile writes sName directly (a device, a pipe, a socket, or a
// given name that is a link to one) rather than under a hidden name.
bool WrittenDirectly(const std::string& sName, TNameOrigin origin = TNameOrigin::Given);

// The hidden name for sName with the given six-character suffix:
// "dir/out.qel" -> "dir/.out.qel.<suffix>" (a long name is shortened so that
// the hidden one stays within the system's limit).
std::string TemporaryNameFor(const std::string& sName, const std::string& sSuffix);
// Whether sEntry (a name in the folder of sName, without the folder) is a
// hidden name TOutputFile makes for sName: "." + its name part + "." + six
// letters or digits.
bool IsTemporaryNameOf(const std::string& sEntry, const std::string& sName);
// Removes the hidden files of sName's pattern that nothing holds (a killed
// writer's); returns how many.
int RemoveLeftTemporaries(const std::string& sName);

}  // namespace qel
