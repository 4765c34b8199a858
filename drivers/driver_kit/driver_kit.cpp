/*
 * Gives the drivers their common groundwork: filling the information record, running a set-up
 * dialog, placing relative paths beside the driver, writing files and stopping a reader thread.
 * ReplaceWhole builds on WriteWhole, and RunSetupDialog on WidgetsAvailable.
 */
#include "drivers/driver_kit/driver_kit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/text.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

std::int32_t FillDeviceInfo(TDeviceInfo* info, std::int32_t size, const char* name,
                            std::initializer_list<int> commands, std::uint32_t settingsSize, std::uint32_t flags,
                            const std::string& legend) {
  if (!info || size != POS_DEVICE_INFO_SIZE) return 0;
  std::memset(info, 0, sizeof *info);
  for (int c : commands)
    if (c >= 0 && c < POS_DEVICE_COMMAND_COUNT) POS_SET_COMMAND(info->CommandSet, c);
  info->SettingsSize = settingsSize;
  PutField(info->DeviceName, name);
  info->Flags = flags;
  // The legend may fill its field without a terminator.
  std::memcpy(info->KeyLegend, legend.data(), std::min(legend.size(), sizeof info->KeyLegend));
  return POS_DEVICE_INFO_SIZE;
}

// qobject_cast gives null both without an application object and for a plain QCoreApplication,
// where creating a widget would abort the process.
bool WidgetsAvailable() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool RunSetupDialog(const char* titleUtf8, const std::function<void(QFormLayout*, QWidget*)>& build,
                    const std::function<void()>& apply) {
  if (!WidgetsAvailable()) return false;
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName("DriverSetup");
  dialog.setWindowTitle(QString::fromUtf8(titleUtf8));
  auto* box = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  box->addLayout(form);
  build(form, &dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  box->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  // This runs while dialog still exists: the widgets made by build are destroyed with it on
  // return, so pointers the caller kept to them are dead afterwards.
  apply();
  return true;
}

std::string FieldToUtf8(const char* field, std::size_t n) { return Cp1251ToUtf8(GetField(field, n)); }

void Utf8ToField(char* field, std::size_t n, const std::string& utf8) { PutField(field, n, Utf8ToCp1251(utf8)); }

std::string BesideDriver(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  Dl_info info{};
  // dladdr finds the loaded object holding this very function, so the base is that object's folder
  // and not the working directory: with "/a/b/x.so", "y.txt" becomes "/a/b/y.txt".
  if (!dladdr(reinterpret_cast<void*>(&BesideDriver), &info) || !info.dli_fname) return path;
  const std::string self = info.dli_fname;
  const std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? path : self.substr(0, slash + 1) + path;
}

bool WriteWhole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, say 4 of 10, and the loop goes on at offset 4. A
    // result of 0 counts as failure, since retrying it could loop forever.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplaceWhole(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a power cut could leave the final name on
  // an incomplete file.
  const bool written = WriteWhole(fd, bytes) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

TReaderThreadState::~TReaderThreadState() {
  if (Fd >= 0) close(Fd);
  if (Wake >= 0) close(Wake);
}

// Wakes the reader and waits until it reports Exited or Busy. An exited reader is joined; a busy
// one is detached, so this call does not wait for its work to end. A detached thread that goes on
// using the state must hold its own shared_ptr to it, since the destructor closes both
// descriptors.
void StopReaderThread(std::shared_ptr<TReaderThreadState> reader, std::thread& thread) {
  bool exited = false;
  {
    std::unique_lock<std::mutex> lk(reader->Lock);
    reader->Stop = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woke = write(reader->Wake, &one, sizeof one);
    reader->Changed.wait(lk, [&] { return reader->Exited || reader->Busy; });
    exited = reader->Exited;
  }
  if (exited)
    thread.join();
  else
    thread.detach();
}

// A size of 0 answers true.
bool AllZero(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i)
    if (p[i] != 0) return false;
  return true;
}
