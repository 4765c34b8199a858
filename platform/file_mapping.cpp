#include "platform/file_mapping.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// The access in progress on this thread: a fault inside [From, To) jumps back.
struct TAccessGuard {
  sigjmp_buf Jump;
  const char* From;
  const char* To;
};

thread_local TAccessGuard* ActiveGuard = nullptr;
struct sigaction PreviousBusAction;

void OnBusError(int signal, siginfo_t* info, void* context) {
  TAccessGuard* guard = ActiveGuard;
  const char* at = static_cast<const char*>(info->si_addr);
  if (guard && at >= guard->From && at < guard->To) siglongjmp(guard->Jump, 1);
  // Not a fault of a guarded access: what would have happened without us.
  if (PreviousBusAction.sa_flags & SA_SIGINFO) {
    PreviousBusAction.sa_sigaction(signal, info, context);
    return;
  }
  if (PreviousBusAction.sa_handler != SIG_DFL && PreviousBusAction.sa_handler != SIG_IGN) {
    PreviousBusAction.sa_handler(signal);
    return;
  }
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);  // a fault would come again on return; a sent signal would not
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    // The signal stays unblocked in the handler, so leaving it by a jump
    // leaves the thread's signal mask as it was.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(SIGBUS, &action, &PreviousBusAction);
  });
}

struct TCopy {
  void* Buffer;
};

void CopyBytes(const char* bytes, std::size_t count, void* context) {
  std::memcpy(static_cast<TCopy*>(context)->Buffer, bytes, count);
}

}  // namespace

std::unique_ptr<TFileMapping> TFileMapping::Map(int fd, std::uint64_t size) {
  if (size == 0 || size > SIZE_MAX) return nullptr;
  InstallBusHandler();
  // Every page is mapped at once: a file mapped is about to be read through
  // (one call does that faster than a fault every few pages).
  void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  return std::unique_ptr<TFileMapping>(new TFileMapping(static_cast<const char*>(data), size));
}

TFileMapping::~TFileMapping() { ::munmap(const_cast<char*>(Data_), static_cast<std::size_t>(Size_)); }

bool TFileMapping::Visit(std::uint64_t offset, std::size_t count, TVisitor visit, void* context) const {
  if (!Inside(offset, count)) return false;
  if (count == 0) return true;
  TAccessGuard guard;
  guard.From = Data_ + offset;
  guard.To = guard.From + count;
  if (sigsetjmp(guard.Jump, 0) != 0) {
    ActiveGuard = nullptr;
    return false;
  }
  ActiveGuard = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  visit(guard.From, count, context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ActiveGuard = nullptr;
  return true;
}

bool TFileMapping::Read(std::uint64_t offset, void* buffer, std::size_t count) const {
  TCopy copy{buffer};
  return Visit(offset, count, CopyBytes, &copy);
}
