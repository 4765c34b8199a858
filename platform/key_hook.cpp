/*
 * Offers key presses to registered hooks as virtual-key codes before a widget sees them. A filter
 * on the application catches real keys, SynthesizeKeyPress queues made-up ones, and both go
 * through DispatchKeyHooks, which stops at the first hook that consumes the key. PosPressKey
 * bypasses the hooks and sends its key straight to a widget. A mutex guards the hook list; the
 * filter pointer and the suspension count have no lock and belong to the GUI thread.
 */
#include "platform/key_hook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/main_thread.h"
#include "platform/text.h"

namespace {

struct THookEntry {
  TKeyHookProc Hook;
  void* Context;
};

std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}

int g_suspended = 0;  // GUI thread only

std::vector<THookEntry>& Hooks() {
  static std::vector<THookEntry> hooks;
  return hooks;
}

bool Registered(const THookEntry& e) {
  std::lock_guard<std::mutex> g(HookLock());
  const auto& h = Hooks();
  return std::any_of(h.begin(), h.end(), [&](const THookEntry& x) { return x.Hook == e.Hook && x.Context == e.Context; });
}

// Windows-1251 character of the key's text, 0 when it types none or more than one.
std::int32_t KeyChar(const QString& text) {
  // Control characters count as no text: Enter's "\r" gives 0, so a real Enter is offered by its
  // virtual key alone.
  if (text.size() != 1 || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F) return 0;
  const std::string b = Utf8ToCp1251(text.toStdString());
  // The unsigned cast keeps the upper half positive where char is signed: the byte 0xC0, a
  // Cyrillic capital A, gives 192, not -64.
  return b.size() == 1 ? static_cast<unsigned char>(b[0]) : 0;
}

// Keys reach a top-level window first and are then handed to its focus
// widget; watching windows only sees every key press once.
class TKeyFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Keys sent straight to a widget fail the window test, so what SynthesizeKeyPress delivers is
    // not offered twice and what PosPressKey delivers is not offered at all.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const std::int32_t vk = VirtualKeyFromQtKey(key->key(), static_cast<unsigned>(key->modifiers().toInt()));
    const std::int32_t ch = KeyChar(key->text());
    if ((vk == 0 && ch == 0) || KeyHooksSuspended()) return false;
    return DispatchKeyHooks(vk, ch);
  }
};

QPointer<TKeyFilter>& Filter() {
  // The application owns the filter as its child. QPointer turns null when the filter is deleted,
  // so EnableKeyHook can install a new one for a later application object.
  static QPointer<TKeyFilter> filter;
  return filter;
}

}  // namespace

// A count rather than a flag, so that guards can nest: when an inner one ends, 2 falls to 1 and
// the hooks stay suspended.
TKeyHooksSuspended::TKeyHooksSuspended() { ++g_suspended; }
TKeyHooksSuspended::~TKeyHooksSuspended() { --g_suspended; }
bool KeyHooksSuspended() { return g_suspended > 0; }

extern "C" void PosRegisterKeyHook(TKeyHookProc hook, void* context, std::int32_t add) {
  if (!hook) return;
  std::lock_guard<std::mutex> g(HookLock());
  auto& h = Hooks();
  auto it = std::find_if(h.begin(), h.end(), [&](const THookEntry& x) { return x.Hook == hook && x.Context == context; });
  // Adding a registered pair again keeps its one entry and its place in the order; removing an
  // unknown pair does nothing.
  if (add && it == h.end()) h.push_back({hook, context});
  if (!add && it != h.end()) h.erase(it);
}

void EnableKeyHook() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || Filter()) return;
  Filter() = new TKeyFilter;
  Filter()->setParent(app);
  app->installEventFilter(Filter());
}

void DisableKeyHook() {
  if (!Filter()) return;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(Filter());
  delete Filter();
}

// Hooks are called from a copy with the lock released, so a hook may itself register or remove
// hooks without deadlocking on the mutex or upsetting the loop. One added meanwhile gets its first
// key at the next dispatch.
bool DispatchKeyHooks(std::int32_t virtualKey, std::int32_t keyChar) {
  std::vector<THookEntry> copy;
  {
    std::lock_guard<std::mutex> g(HookLock());
    copy = Hooks();
  }
  for (const THookEntry& e : copy) {
    // A hook that ran before may have removed this one.
    if (!Registered(e)) continue;
    if (e.Hook(e.Context, virtualKey, keyChar) != 0) return true;
  }
  return false;
}

void SynthesizeKeyPress(std::int32_t virtualKey) {
  PostToMainThread([virtualKey] {
    const std::int32_t ch = virtualKey == VK_RETURN ? '\r' : 0;
    if (!KeyHooksSuspended() && DispatchKeyHooks(virtualKey, ch)) return;
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) return;
    int qtKey = 0;
    // Only these four keys go on to a widget; for others the press ends once the hooks have
    // declined it.
    switch (virtualKey) {
      case VK_RETURN: qtKey = Qt::Key_Return; break;
      case VK_ESCAPE: qtKey = Qt::Key_Escape; break;
      case VK_TAB: qtKey = Qt::Key_Tab; break;
      case VK_BACK: qtKey = Qt::Key_Backspace; break;
      default: return;
    }
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
  });
}

namespace {

int QtKeyOfVirtualKey(std::int32_t virtualKey) {
  switch (virtualKey) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2E: return Qt::Key_Delete;
    default: return 0;
  }
}

void DeliverToFocus(int qtKey) {
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (!target) return;
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
}

}  // namespace

extern "C" POS_EXPORT void PosPressKey(std::int32_t virtualKey) {
  const int qtKey = QtKeyOfVirtualKey(virtualKey);
  if (qtKey == 0) return;
  // Waiting here for a posted call would hang: the GUI thread would block the very loop that has
  // to run it.
  if (IsMainThread()) {
    DeliverToFocus(qtKey);
    return;
  }
  // std::function needs a copyable callable and a promise cannot be copied, so the lambda shares
  // it through a pointer.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> delivered = done->get_future();
  PostToMainThread([qtKey, done] {
    DeliverToFocus(qtKey);
    done->set_value();
  });
  // The caller must not hold a lock the GUI thread needs, or neither will go on.
  delivered.wait();
}

std::int32_t VirtualKeyFromQtKey(int k, unsigned mods) {
  const bool keypad = (mods & Qt::KeypadModifier) != 0;
  // The digit 5 gives 0x35 on the main block and 0x65 on the keypad.
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? 0x60 + (k - Qt::Key_0) : 0x30 + (k - Qt::Key_0);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 0x41 + (k - Qt::Key_A);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    // Away from the keypad a character maps to the key that types it on a US layout: * is Shift+8,
    // so it gives 0x38, and + shares 0xBB with =.
    case Qt::Key_Asterisk: return keypad ? 0x6A : 0x38;
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    case Qt::Key_Period: return keypad ? 0x6E : 0xBE;
    case Qt::Key_Slash: return keypad ? 0x6F : 0xBF;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    // Letters outside A to Z end here with 0; the filter still offers them when they type a
    // Windows-1251 character.
    default: return 0;
  }
}
