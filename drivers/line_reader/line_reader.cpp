/*
 * Reads a serial device or FIFO on its own thread and passes each complete line to the station's
 * callback. LrOpen ends an earlier run, opens the device and gives a fresh TReader to Run, which
 * polls the device together with a wake descriptor and lets TLineSplitter cut the bytes. The
 * opening side and the thread agree on the end of a run through the reader's flags, guarded by the
 * reader's lock. The driver's own state has a second lock, which the thread doesn't take.
 */
#include "drivers/line_reader/line_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/pos_driver.h"
#include "platform/text.h"

#ifndef LINE_READER_NAME
// The build may define the name and the command below to make another device of the same code.
#define LINE_READER_NAME "Scanner"
#endif
#ifndef LINE_READER_COMMAND
// With 8 the default device path and the title of the setup dialog change as well.
#define LINE_READER_COMMAND 9
#endif

POS_DECLARE_DRIVER(Lr);

namespace {

constexpr std::size_t kMaxLine = 255;

TLineReaderSettings Defaults() {
  TLineReaderSettings s{};
  s.Version = 1;
  PutField(s.DevicePath, LINE_READER_COMMAND == 8 ? "/dev/ttyS1" : "/dev/ttyS0");
  s.StationCommand = LINE_READER_COMMAND;
  s.BaudRate = 9600;
  return s;
}

// Kept outside TLineReaderState so that Run can send without that state's lock, which LrClose
// holds while it stops the thread.
TCallbackSlot& Callback() {
  static TCallbackSlot slot;
  return slot;
}

// Gives 0 for a rate not listed, which MakeRaw takes as leaving the speed alone.
speed_t BaudConstant(std::uint32_t baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

void MakeRaw(int fd, std::uint32_t baud) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  // Without raw mode the terminal layer would hold input back until a line is complete, translate
  // characters and echo them to the device. CLOCAL below ignores the modem lines, and CREAD turns
  // the receiver on.
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  if (const speed_t b = BaudConstant(baud)) {
    cfsetispeed(&t, b);
    cfsetospeed(&t, b);
  }
  tcsetattr(fd, TCSANOW, &t);
}

// Cuts the byte stream into lines ended by CR, LF or both.
class TLineSplitter {
 public:
  // Keeps an unfinished line for the next call. Skipping empty lines makes CR LF count as one end:
  // "AB\r\nCD\r" gives "AB" at the CR, nothing at the LF, then "CD".
  template <typename F>
  void Feed(const char* data, std::size_t n, F&& line) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = data[i];
      if (c == '\r' || c == '\n') {
        if (!current_.empty()) line(current_);
        current_.clear();
      } else if (current_.size() < kMaxLine) {
        // Bytes past the limit are dropped until the line ends, so a line of 300 bytes is passed
        // on as its first 255.
        current_ += c;
      }
    }
  }

 private:
  std::string current_;
};

// One run of the reading thread; shared with the thread, which may outlive
// the close when it is inside the callback then.
// Busy: inside the callback.
struct TReader : TReaderThreadState {
  std::uint8_t Command = LINE_READER_COMMAND;
};

void Run(std::shared_ptr<TReader> r) {
  // New for each run, so half a line left from an earlier run can't join the first new one.
  TLineSplitter splitter;
  char buf[512];
  bool stop = false;
  while (!stop) {
    pollfd fds[2] = {{r->Fd, POLLIN, 0}, {r->Wake, POLLIN, 0}};
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) break;
    if (fds[0].revents & POLLIN) {
      const ssize_t got = read(r->Fd, buf, sizeof buf);
      if (got > 0) {
        splitter.Feed(buf, static_cast<std::size_t>(got), [&](const std::string& line) {
          // Feed still walks through the rest of the buffer after a stop; its remaining lines are
          // dropped here.
          if (stop) return;
          {
            std::lock_guard<std::mutex> g(r->Lock);
            // Stop is read and Busy set under one lock, so the closing side finds either a busy
            // reader or one that will send nothing more.
            if (r->Stop) {
              stop = true;
              return;
            }
            r->Busy = true;
          }
          // Sent without the reader's lock, so LrCheck can still answer while the station handles
          // the line.
          Callback().Send(r->Command, line);
          std::lock_guard<std::mutex> g(r->Lock);
          r->Busy = false;
          stop = r->Stop;
          r->Changed.notify_all();
        });
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // End of input or a line that hung up: wait for data to come back or for the close.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL | POLLIN)) {
      // Pauses 200 ms on Wake alone, since poll would return at once for a line that stays hung
      // up.
      pollfd w{r->Wake, POLLIN, 0};
      if (poll(&w, 1, 200) > 0) break;
    }
  }
  std::lock_guard<std::mutex> g(r->Lock);
  r->Exited = true;
  r->Changed.notify_all();
}

// Lock covers opening, closing and checking, so a reader can't be replaced while another call uses
// it.
struct TLineReaderState {
  std::mutex Lock;
  TLineReaderSettings Settings = Defaults();
  std::shared_ptr<TReader> Reader;
  std::thread Thread;
};

TLineReaderState& State() {
  static TLineReaderState state;
  return state;
}

// The caller must hold st.Lock.
void StopReader(TLineReaderState& st) {
  if (!st.Reader) return;
  StopReaderThread(std::move(st.Reader), st.Thread);
}

}  // namespace

uint32_t LrOpen(const void* settings) {
  TLineReaderState& st = State();
  std::lock_guard<std::mutex> g(st.Lock);
  // The old thread goes first, so that two runs don't share the input of one device.
  StopReader(st);
  TLineReaderSettings s;
  if (TakeSettings(s, settings, sizeof s) && s.Version == 1) st.Settings = s;
  const std::string path = GetField(st.Settings.DevicePath);
  if (path.empty()) return 0;
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps a serial line
  // from becoming the process's controlling terminal. A device that can't be opened for writing is
  // tried for reading alone.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  // A FIFO has no line settings, so only a terminal device is set up.
  if (isatty(fd)) MakeRaw(fd, st.Settings.BaudRate);
  auto r = std::make_shared<TReader>();
  r->Fd = fd;
  r->Wake = eventfd(0, EFD_CLOEXEC);
  r->Command = static_cast<std::uint8_t>(st.Settings.StationCommand);
  if (r->Wake < 0) return 0;
  st.Reader = r;
  st.Thread = std::thread(Run, r);
  return 1;
}

void LrClose(void) {
  TLineReaderState& st = State();
  std::lock_guard<std::mutex> g(st.Lock);
  StopReader(st);
}

// Tells whether the thread still runs, not whether the device is connected: after a hang-up Run
// goes on waiting, and the answer stays 1.
uint32_t LrCheck(void) {
  TLineReaderState& st = State();
  std::lock_guard<std::mutex> g(st.Lock);
  if (!st.Reader) return 0;
  std::lock_guard<std::mutex> rg(st.Reader->Lock);
  return st.Reader->Exited ? 0 : 1;
}

int32_t LrGetInfo(TDeviceInfo* info, int32_t size) {
  return FillDeviceInfo(info, size, LINE_READER_NAME, {}, sizeof(TLineReaderSettings));
}

uint32_t LrExecute(int32_t /*command*/, const void* /*data*/, int32_t /*size*/) { return 0; }

void LrSetCallback(TDeviceCallback callback) { Callback().Set(callback); }

uint32_t LrGetDefaultSettings(void* settings, int32_t size) { return GiveSettings(Defaults(), settings, size); }

uint32_t LrSetup(void* settings, int32_t size) {
  TLineReaderSettings s;
  if (!TakeSettings(s, settings, size)) return 0;
  if (s.Version != 1) s = Defaults();
  const TLineReaderSettings before = s;
  QLineEdit* path = nullptr;
  QComboBox* command = nullptr;
  QComboBox* baud = nullptr;
  const bool accepted = RunSetupDialog(
      LINE_READER_COMMAND == 8 ? "Считыватель карт" : "Сканер штрихкода",
      [&](QFormLayout* form, QWidget* parent) {
        path = new QLineEdit(QString::fromUtf8(GetField(s.DevicePath).c_str()), parent);
        path->setObjectName("devicePath");
        form->addRow("Устройство или канал", path);
        command = new QComboBox(parent);
        command->setObjectName("command");
        command->addItem("Штрихкод (9)", 9);
        command->addItem("Карта (8)", 8);
        // A command other than 8 shows as 9 and is stored as 9 when the dialog is accepted.
        command->setCurrentIndex(s.StationCommand == 8 ? 1 : 0);
        form->addRow("Команда", command);
        baud = new QComboBox(parent);
        baud->setObjectName("baud");
        for (std::uint32_t b : {0u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
          baud->addItem(b ? QString::number(b) : QString("Не менять"), b);
          // A rate not in the list, such as 300, leaves the first entry selected, which is 0 and
          // keeps the line's speed.
          if (b == s.BaudRate) baud->setCurrentIndex(baud->count() - 1);
        }
        form->addRow("Скорость", baud);
      },
      [&] {
        PutField(s.DevicePath, path->text().trimmed().toStdString());
        s.StationCommand = command->currentData().toUInt();
        s.BaudRate = baud->currentData().toUInt();
      });
  // Only an accepted dialog with a real change gives a result other than 0; the packed block has
  // no padding to upset the comparison.
  if (!accepted || std::memcmp(&s, &before, sizeof s) == 0) return 0;
  return GiveSettings(s, settings, size);
}

void LrSetScreenKeyboard(TScreenKeyboardProc /*proc*/) {}

// The nine exports under their digit names.
extern "C" {
POS_EXPORT_DRIVER(Lr);
}
