// The entries of the host's file system as they are, no link followed: for
// the files of platform/ that open host files.
#ifndef PLATFORM_HOST_ENTRIES_H_
#define PLATFORM_HOST_ENTRIES_H_

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/files.h"

namespace platform {

// The entry at host path `path`, a link at its end not followed; kind kNone
// when there is none. A failure to look names `name` and `op`.
Entry InspectHostPath(const std::string& path, Operation op, const std::string& name);

// The failure of `op` on `name` (host path `path`), which is `kind`, no
// regular file: access denied, with what it is.
[[noreturn]] void FailNotAFile(Operation op, const std::string& name, const std::string& path,
                               EntryKind kind);

// The failure of an open of `name` with errno `error`: for an entry that is
// no regular file (a link that O_NOFOLLOW refused, a FIFO without a reader,
// a directory), what it is.
[[noreturn]] void FailOnEntry(Operation op, const std::string& name, const std::string& path,
                              int error);

// The size of the open file `fd`, which must be a regular file: anything
// else is closed and a failure.
uint64_t RegularFileSize(int fd, Operation op, const std::string& name, const std::string& path);

}  // namespace platform

#endif  // PLATFORM_HOST_ENTRIES_H_
