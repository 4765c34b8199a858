/*
 * Turns key presses from two sources, the program's key hook and a thread reading a FIFO, into
 * station commands with the text typed before them. Both look the key up in the same key map,
 * share the collected text under one lock, and release that lock before the command goes to the
 * callback. Opening takes the settings first, then installs the hook, then starts the FIFO thread.
 * Closing stops the thread, removes the hook and only then clears the state.
 */
#include "drivers/keyboard/keyboard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/pos_driver.h"
#include "platform/text.h"

POS_DECLARE_DRIVER(Kbd);

namespace {

// Limit of the collected text in bytes; characters past it are dropped, but the key still counts
// as handled.
constexpr std::size_t kMaxText = 255;

// The commands of the legend's first seven words, in order.
constexpr std::uint8_t kLegendCommands[7] = {1, 7, 31, 20, 0, 32, 33};

// Fills the first seven of the sixteen map entries; the others stay zero, and a zero VirtualKey
// marks them unused. F2 (command 1) and Enter (command 0) take the typed text with them.
TKeyboardSettings Defaults() {
  TKeyboardSettings s{};
  s.Version = 1;
  s.CollectText = 1;
  struct {
    std::uint16_t vk;
    std::uint8_t command;
    std::uint8_t text;
    const char* name;
  } const keys[] = {
      {0x71, 1, 1, "F2"},       {0x72, 7, 0, "F3"}, {VK_ESCAPE, 31, 0, "Esc"}, {VK_DELETE, 20, 0, "Del"},
      {VK_RETURN, 0, 1, "Enter"}, {0x74, 32, 0, "F5"}, {0x75, 33, 0, "F6"},
  };
  int i = 0;
  for (const auto& k : keys) {
    s.Keys[i].VirtualKey = k.vk;
    s.Keys[i].Command = k.command;
    s.Keys[i].WithText = k.text;
    PutField(s.Keys[i].Name, k.name);
    ++i;
  }
  return s;
}

// Lock guards Settings, Opened and Typed. Callback is used without it, so a station command can
// run while another thread asks for the settings.
struct TKeyboardState {
  std::mutex Lock;  // the settings may be asked for ("4") while keys are handled
  TKeyboardSettings Settings = Defaults();
  bool Opened = false;
  bool Hooked = false;
  std::string Typed;
  TCallbackSlot Callback;
};

// One run of the FIFO's reading thread; shared with the thread, which may
// outlive the close when it is inside a station command then.
// Busy: inside a station command or a key press.
using TFifoReader = TReaderThreadState;

// Has its own lock because StopFifo holds it while it ends the thread, and that thread may need
// the keyboard state's lock to finish its word.
struct TFifoState {
  std::mutex Lock;  // open and close
  std::shared_ptr<TFifoReader> Reader;
  std::thread Thread;
};

TFifoState& Fifo() {
  static TFifoState state;
  return state;
}

TKeyboardState& State() {
  static TKeyboardState state;
  return state;
}

// Blanks separate the legend's words, so a name "Page Up" becomes "Page_Up"; an empty name gives
// "-" to keep the later words in their places.
std::string LegendWord(const char* name, std::size_t n) {
  std::string w = GetField(name, n);
  for (char& c : w)
    if (c == ' ') c = '_';
  return w.empty() ? "-" : w;
}

// Takes the first used key for each command, so a second key with the same command doesn't show.
// The defaults give "F2 F3 Esc Del Enter F5 F6", with no bank names after it.
std::string BuildLegend(const TKeyboardSettings& s) {
  std::string legend;
  for (std::uint8_t command : kLegendCommands) {
    std::string word = "-";
    for (const TKeyboardKey& k : s.Keys)
      if (k.VirtualKey != 0 && k.Command == command) {
        word = LegendWord(k.Name, sizeof k.Name);
        break;
      }
    if (!legend.empty()) legend += ' ';
    legend += word;
  }
  const std::string bank = GetField(s.BankKeyNames);
  if (!bank.empty()) legend += ' ' + bank;
  return legend;
}

// Looks the hook function up among the symbols already loaded into the process. The result is null
// when none exports it, and KbdOpen then reports failure.
TRegisterKeyHookProc RegisterFunction() {
  return reinterpret_cast<TRegisterKeyHookProc>(dlsym(RTLD_DEFAULT, POS_KEY_HOOK_NAME));
}

// The navigation keys a FIFO line may name, with their virtual-key codes.
std::int32_t NavigationKey(const std::string& word) {
  // Names match exactly, case included: "up" is not a navigation key, so 0 comes back and FifoWord
  // collects the word as text.
  static const struct {
    const char* Name;
    std::int32_t Key;
  } keys[] = {{"Up", 0x26},  {"Down", 0x28},  {"Left", 0x25}, {"Right", 0x27},    {"Home", 0x24},
              {"End", 0x23}, {"PgUp", 0x21},  {"PgDn", 0x22}, {"Tab", VK_TAB},    {"Del", 0x2E},
              {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Back", VK_BACK}};
  for (const auto& k : keys)
    if (word == k.Name) return k.Key;
  return 0;
}

// Runs on the FIFO's thread: a word of a key line. busy marks the reader
// while a station command or a key press is under way.
void FifoWord(const std::string& word, TFifoReader& r) {
  TKeyboardState& st = State();
  // Switches Busy under the reader's own lock and wakes whoever waits on Changed, so a change of
  // state isn't missed.
  auto busy = [&r](bool on) {
    std::lock_guard<std::mutex> g(r.Lock);
    r.Busy = on;
    r.Changed.notify_all();
  };
  std::uint8_t command = 0;
  std::string text;
  {
    std::lock_guard<std::mutex> g(st.Lock);
    if (!st.Opened) return;
    const TKeyboardKey* hit = nullptr;
    // With the default map the line "12345 Enter" collects "12345" first; then "Enter" matches
    // here and sends command 0 with that text.
    for (const TKeyboardKey& k : st.Settings.Keys)
      if (k.VirtualKey != 0 && GetField(k.Name, sizeof k.Name) == word) {
        hit = &k;
        break;
      }
    if (!hit) {
      // The key map was searched first, so a name in both lists acts as the mapped key: "Del"
      // sends command 20 under the default map.
      if (const std::int32_t key = NavigationKey(word)) {
        auto press = reinterpret_cast<TPressKeyProc>(dlsym(RTLD_DEFAULT, POS_PRESS_KEY_NAME));
        if (!press) return;
        // The lock is not held while the GUI thread delivers the key.
        st.Lock.unlock();
        busy(true);
        press(key);
        busy(false);
        // Taken again because the guard of this block unlocks the mutex on return.
        st.Lock.lock();
        return;
      }
      // Words from the FIFO are collected whatever CollectText says, and without the blanks
      // between them: "AB CD" becomes "ABCD".
      for (char c : word)
        if (st.Typed.size() < kMaxText) st.Typed += c;
      return;
    }
    command = hit->Command;
    if (hit->WithText) text = st.Typed;
    // Cleared even when this key doesn't take the text, so that it can't go out with a later
    // command.
    st.Typed.clear();
  }
  busy(true);
  st.Callback.Send(command, text);
  busy(false);
}

// Collects bytes in pending until a newline completes a line, then hands its words one by one to
// FifoWord. It ends on Stop, on a signal through Wake or on a poll failure.
void RunFifo(std::shared_ptr<TFifoReader> r) {
  std::string pending;
  char buf[512];
  for (;;) {
    {
      std::lock_guard<std::mutex> g(r->Lock);
      if (r->Stop) break;
    }
    pollfd fds[2] = {{r->Fd, POLLIN, 0}, {r->Wake, POLLIN, 0}};
    // Waits without a time limit, so only input or Wake ends it. After an interrupted call both
    // revents are still 0 from the initialiser, and the loop simply goes round again.
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) break;
    if (fds[0].revents & POLLIN) {
      const ssize_t got = read(r->Fd, buf, sizeof buf);
      if (got > 0) {
        pending.append(buf, static_cast<std::size_t>(got));
        // One read may bring several lines or part of one: from "F2\nEn" the key F2 is handled and
        // "En" waits for the rest.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
          std::istringstream words(pending.substr(0, end));
          pending.erase(0, end + 1);
          for (std::string w; words >> w;) {
            {
              std::lock_guard<std::mutex> g(r->Lock);
              // Asked before each word, as a station command may have run for long since the last
              // one. This break leaves only the word loop; the check at the top of the main loop
              // ends the thread.
              if (r->Stop) break;
            }
            FifoWord(w, *r);
          }
        }
        // Keeps a writer that sends no newline from growing the buffer without limit.
        if (pending.size() > 4096) pending.clear();
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // No writer: wait for one to come, or for the close.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL | POLLIN)) {
      // Waits on Wake alone for 200 ms. A hung-up descriptor makes the main poll return at once,
      // so without this pause the loop would spin.
      pollfd w{r->Wake, POLLIN, 0};
      if (poll(&w, 1, 200) > 0) break;
    }
  }
  std::lock_guard<std::mutex> g(r->Lock);
  // Each break of the main loop leads here, so Exited is set whichever way the loop ended.
  r->Exited = true;
  r->Changed.notify_all();
}

// Does nothing without a reader, so StartFifo and KbdClose needn't know whether one is running.
void StopFifo() {
  TFifoState& f = Fifo();
  std::lock_guard<std::mutex> g(f.Lock);
  if (!f.Reader) return;
  StopReaderThread(std::move(f.Reader), f.Thread);
}

bool StartFifo(const std::string& path) {
  StopFifo();
  // No path means no FIFO is wanted, which counts as success.
  if (path.empty()) return true;
  // On Linux a FIFO opened for reading and writing has this driver as a writer too, so it reports
  // no hang-up when the last other writer leaves. The read-only attempt below serves paths that
  // can't be opened for writing.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  auto r = std::make_shared<TFifoReader>();
  r->Fd = fd;
  r->Wake = eventfd(0, EFD_CLOEXEC);
  if (r->Wake < 0) return false;
  TFifoState& f = Fifo();
  std::lock_guard<std::mutex> g(f.Lock);
  f.Reader = r;
  f.Thread = std::thread(RunFifo, r);
  return true;
}

// Returns 1 for a key it has used and 0 for one that should go on to the widgets. With the
// defaults, typing "5" returns 1 and collects it; F2 then sends command 1 with "5".
int32_t KeyHook(void* /*context*/, int32_t virtualKey, int32_t keyChar) {
  TKeyboardState& st = State();
  std::uint8_t command = 0;
  std::string text;
  {
    std::lock_guard<std::mutex> g(st.Lock);
    if (!st.Opened) return 0;
    const TKeyboardKey* hit = nullptr;
    for (const TKeyboardKey& k : st.Settings.Keys)
      if (k.VirtualKey != 0 && k.VirtualKey == virtualKey) {
        hit = &k;
        break;
      }
    if (!hit) {
      if (!st.Settings.CollectText) return 0;
      if (virtualKey == VK_BACK) {
        // Backspace is taken even with nothing collected, so it doesn't reach a widget while text
        // collecting is on.
        if (!st.Typed.empty()) st.Typed.pop_back();
        return 1;
      }
      // Typed holds one byte per character, so codes above 0xFF are passed on, as are control
      // characters and keys without a character.
      if (keyChar < 0x20 || keyChar > 0xFF || keyChar == 0x7F) return 0;
      if (st.Typed.size() < kMaxText) st.Typed += static_cast<char>(keyChar);
      return 1;
    }
    command = hit->Command;
    if (hit->WithText) text = st.Typed;
    st.Typed.clear();
  }
  // The station runs the command now; the lock is not held meanwhile.
  st.Callback.Send(command, text);
  return 1;
}

// Passes 0 where KbdOpen passed 1. Hooked makes a second close do nothing here.
void Unhook(TKeyboardState& st) {
  if (!st.Hooked) return;
  if (TRegisterKeyHookProc reg = RegisterFunction()) reg(&KeyHook, nullptr, 0);
  st.Hooked = false;
}

}  // namespace

uint32_t KbdOpen(const void* settings) {
  TKeyboardState& st = State();
  TRegisterKeyHookProc reg = RegisterFunction();
  {
    std::lock_guard<std::mutex> g(st.Lock);
    TKeyboardSettings s;
    // A block that is refused or has another version leaves the earlier settings in force, at
    // first the defaults.
    if (TakeSettings(s, settings, sizeof s) && s.Version == 1) st.Settings = s;
    st.Typed.clear();
    st.Opened = reg != nullptr;
  }
  if (!reg) return 0;
  // A second open without a close between them must not register the hook again.
  if (!st.Hooked) reg(&KeyHook, nullptr, 1);
  st.Hooked = true;
  std::string fifo;
  {
    // The path is copied out so that StartFifo runs without this lock: it first stops the old
    // thread, which may be waiting for the lock in FifoWord.
    std::lock_guard<std::mutex> g(st.Lock);
    fifo = GetField(st.Settings.FifoPath);
  }
  return StartFifo(BesideDriver(fifo)) ? 1 : 0;
}

void KbdClose(void) {
  TKeyboardState& st = State();
  // Must come before Lock is taken below, or a thread inside FifoWord could wait for the lock
  // while this call waits for the thread.
  StopFifo();
  Unhook(st);
  std::lock_guard<std::mutex> g(st.Lock);
  st.Opened = false;
  st.Typed.clear();
}

uint32_t KbdCheck(void) {
  std::lock_guard<std::mutex> g(State().Lock);
  return State().Opened ? 1 : 0;
}

int32_t KbdGetInfo(TDeviceInfo* info, int32_t size) {
  std::lock_guard<std::mutex> g(State().Lock);
  return FillDeviceInfo(info, size, "Keyboard", {dcModeChanged, dcShowText}, sizeof(TKeyboardSettings), dfKeyboard,
                        BuildLegend(State().Settings));
}

uint32_t KbdExecute(int32_t command, const void* /*data*/, int32_t /*size*/) {
  // Only the low byte names the command: 0x117 is handled as 0x17, that is 23.
  switch (command & 0xFF) {
    case dcModeChanged: {
      std::lock_guard<std::mutex> g(State().Lock);
      State().Typed.clear();
      return 1;
    }
    case dcShowText: return 1;  // no display of its own
    default: return 0;
  }
}

void KbdSetCallback(TDeviceCallback callback) { State().Callback.Set(callback); }

uint32_t KbdGetDefaultSettings(void* settings, int32_t size) { return GiveSettings(Defaults(), settings, size); }

// Works on a copy of the caller's block: the first lambda fills the widgets from it, the second
// reads them back into it. The widget pointers are shared by both, so they are declared outside.
uint32_t KbdSetup(void* settings, int32_t size) {
  TKeyboardSettings s;
  if (!TakeSettings(s, settings, size)) return 0;
  if (s.Version != 1) s = Defaults();
  const TKeyboardSettings before = s;
  QTableWidget* table = nullptr;
  QLineEdit* bank = nullptr;
  QCheckBox* collect = nullptr;
  QLineEdit* fifo = nullptr;
  const bool accepted = RunSetupDialog(
      "Клавиатура",
      [&](QFormLayout* form, QWidget* parent) {
        table = new QTableWidget(kKeyboardKeyCount, 4, parent);
        table->setObjectName("keys");
        table->setHorizontalHeaderLabels({"Код клавиши", "Команда", "С текстом", "Название"});
        table->horizontalHeader()->setStretchLastSection(true);
        for (int r = 0; r < kKeyboardKeyCount; ++r) {
          const TKeyboardKey& k = s.Keys[r];
          const bool used = k.VirtualKey != 0;
          // Unused entries show as blank cells rather than zeros, and blank cells are read back as
          // unused.
          table->setItem(r, 0, new QTableWidgetItem(used ? QString::number(k.VirtualKey) : QString()));
          table->setItem(r, 1, new QTableWidgetItem(used ? QString::number(k.Command) : QString()));
          table->setItem(r, 2, new QTableWidgetItem(used ? QString::number(k.WithText) : QString()));
          table->setItem(r, 3, new QTableWidgetItem(QString::fromStdString(FieldToUtf8(k.Name, sizeof k.Name))));
        }
        form->addRow(table);
        bank = new QLineEdit(QString::fromStdString(FieldToUtf8(s.BankKeyNames, sizeof s.BankKeyNames)), parent);
        bank->setObjectName("bankKeys");
        form->addRow("Клавиши оплаты по банку", bank);
        collect = new QCheckBox("Набор текста с клавиатуры", parent);
        collect->setObjectName("collect");
        collect->setChecked(s.CollectText != 0);
        form->addRow(collect);
        // The path is UTF-8 already and is copied as it stands, while the key names are converted
        // on the way in and out.
        fifo = new QLineEdit(QString::fromUtf8(GetField(s.FifoPath).c_str()), parent);
        fifo->setObjectName("fifoPath");
        form->addRow("Канал строк клавиш", fifo);
      },
      [&] {
        for (int r = 0; r < kKeyboardKeyCount; ++r) {
          TKeyboardKey& k = s.Keys[r];
          // The entry is cleared first, so a row skipped below becomes unused. Key codes must be 1
          // to 255 and commands 0 to 63: a row with code 300 or command 64 is dropped.
          k = TKeyboardKey{};
          const auto cell = [&](int c) { return table->item(r, c) ? table->item(r, c)->text().trimmed() : QString(); };
          bool ok = false;
          const uint vk = cell(0).toUInt(&ok);
          if (!ok || vk == 0 || vk > 0xFF) continue;
          const uint command = cell(1).toUInt(&ok);
          if (!ok || command > 63) continue;
          k.VirtualKey = static_cast<std::uint16_t>(vk);
          k.Command = static_cast<std::uint8_t>(command);
          // A number other than 0 becomes 1; a blank cell or other text reads as 0.
          k.WithText = cell(2).toUInt() != 0 ? 1 : 0;
          Utf8ToField(k.Name, sizeof k.Name, cell(3).toStdString());
        }
        Utf8ToField(s.BankKeyNames, sizeof s.BankKeyNames, bank->text().toStdString());
        s.CollectText = collect->isChecked() ? 1 : 0;
        PutField(s.FifoPath, fifo->text().trimmed().toStdString());
      });
  // The settings are packed without padding, so comparing bytes is enough. Cancelling and
  // accepting without a change both return 0.
  if (!accepted || std::memcmp(&s, &before, sizeof s) == 0) return 0;
  return GiveSettings(s, settings, size);
}

void KbdSetScreenKeyboard(TScreenKeyboardProc /*proc*/) {}

// The nine exports under their digit names.
extern "C" {
POS_EXPORT_DRIVER(Kbd);
}
