/*
 * Makes a named pipe, accepting an existing FIFO but no other file type.
 */
#include "platform/fifo.h"

#include <sys/stat.h>

#include <cerrno>

bool CreateFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) == 0) return true;
  struct stat st {};
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
