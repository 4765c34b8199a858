/*
 * Carries messages to a window procedure on the GUI thread. A registered class supplies the
 * procedure; creation joins it to a shared core and to a QObject that receives the queued events.
 * A send on the owner thread calls the procedure directly, while other threads queue a request and
 * sleep on the core's condition variable until the event handler or the destruction marks it done.
 * g_lock guards the two maps and each core's Lock its own waiting list and state. Shared pointers
 * keep a core valid for callers that found it just before it was destroyed.
 */
#include "platform/command_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct TRequest {
  std::uint32_t Message = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::string Text;  // the copy a posted message carries
  bool Posted = false;
  bool Started = false;  // guarded by the window's lock: the procedure has it
  bool Done = false;     // guarded by the window's lock
  std::intptr_t Result = 0;
};

class TWindowObject;

struct TWindowCore {
  TWindowHandle Handle = 0;
  TWindowProc Proc = nullptr;
  QThread* Owner = nullptr;
  std::mutex Lock;
  std::condition_variable Wake;
  bool Alive = true;                                // guarded by Lock
  std::vector<std::shared_ptr<TRequest>> Waiting;   // guarded by Lock
  TWindowObject* Object = nullptr;                  // GUI thread only
  int Running = 0;                                  // GUI thread only: procedure calls in progress
};

QEvent::Type MessageEventType() {
  // Registered on first use; the local static makes this happen once even when two threads send at
  // the same moment.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class TMessageEvent : public QEvent {
 public:
  explicit TMessageEvent(std::shared_ptr<TRequest> request)
      : QEvent(MessageEventType()), Request(std::move(request)) {}
  std::shared_ptr<TRequest> Request;
};

std::intptr_t RunProc(const std::shared_ptr<TWindowCore>& core, const TRequest& r) {
  // A count and not a flag, because sends nest; DestroyCommandWindow reads it to learn whether the
  // procedure is still on the stack.
  ++core->Running;
  const std::intptr_t result = core->Proc(core->Handle, r.Message, r.WParam, r.LParam);
  --core->Running;
  return result;
}

class TWindowObject : public QObject {
 public:
  explicit TWindowObject(std::shared_ptr<TWindowCore> core) : core_(std::move(core)) {}

  bool event(QEvent* e) override {
    if (e->type() != MessageEventType()) return QObject::event(e);
    const std::shared_ptr<TRequest> request = static_cast<TMessageEvent*>(e)->Request;
    // Local copies, because a nested loop inside the procedure may delete this object before the
    // procedure returns.
    const std::shared_ptr<TWindowCore> core = core_;
    {
      std::lock_guard<std::mutex> lock(core->Lock);
      if (!core->Alive) return true;
      request->Started = true;
    }
    const std::intptr_t result = RunProc(core, *request);
    // A posted message has no sender asleep and was never put in Waiting.
    if (!request->Posted) {
      std::lock_guard<std::mutex> lock(core->Lock);
      if (!request->Done) {
        request->Result = result;
        request->Done = true;
      }
      std::erase(core->Waiting, request);
      core->Wake.notify_all();
    }
    return true;
  }

 private:
  std::shared_ptr<TWindowCore> core_;
};

std::mutex g_lock;  // guards the two maps below
std::map<std::pair<std::string, TModuleInstance>, TWindowClass> g_classes;
std::map<TWindowHandle, std::shared_ptr<TWindowCore>> g_windows;
TWindowHandle g_nextHandle = 1;

std::shared_ptr<TWindowCore> FindWindow(TWindowHandle window) {
  std::lock_guard<std::mutex> lock(g_lock);
  const auto it = g_windows.find(window);
  return it == g_windows.end() ? nullptr : it->second;
}

}  // namespace

bool GetWindowClass(TModuleInstance instance, std::string_view name, TWindowClass* out) {
  std::lock_guard<std::mutex> lock(g_lock);
  const auto it = g_classes.find({std::string(name), instance});
  if (it == g_classes.end()) return false;
  if (out) *out = it->second;
  return true;
}

bool RegisterWindowClass(const TWindowClass& windowClass) {
  if (!windowClass.Proc || windowClass.Name.empty()) return false;
  std::lock_guard<std::mutex> lock(g_lock);
  return g_classes.emplace(std::make_pair(windowClass.Name, windowClass.Instance), windowClass).second;
}

// Windows already created keep working, since each core holds its own copy of the procedure
// pointer.
bool UnregisterWindowClass(std::string_view name, TModuleInstance instance) {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_classes.erase({std::string(name), instance}) > 0;
}

TWindowHandle CreateCommandWindow(std::string_view className, TModuleInstance instance) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return 0;
  TWindowClass cls;
  if (!GetWindowClass(instance, className, &cls)) return 0;
  auto core = std::make_shared<TWindowCore>();
  core->Proc = cls.Proc;
  core->Owner = QThread::currentThread();
  // The object owns a share of the core, but the core points back with a plain pointer, so the two
  // form no ownership cycle.
  core->Object = new TWindowObject(core);
  // Locked only now: GetWindowClass above takes g_lock itself, and a std::mutex must not be locked
  // twice by one thread.
  std::lock_guard<std::mutex> lock(g_lock);
  // Handles count up from 1 and are not handed out again, so a stale handle does not reach a later
  // window.
  core->Handle = g_nextHandle++;
  g_windows.emplace(core->Handle, core);
  return core->Handle;
}

// Call it on the owner thread: Running and the deletion of the object are not guarded by a lock.
bool DestroyCommandWindow(TWindowHandle window) {
  std::shared_ptr<TWindowCore> core;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = g_windows.find(window);
    if (it == g_windows.end()) return false;
    core = it->second;
    // Taken out of the map first, so new sends find nothing; a sender that already has the core is
    // stopped by Alive instead.
    g_windows.erase(it);
  }
  {
    std::lock_guard<std::mutex> lock(core->Lock);
    // Senders post to Object only under Lock and after seeing Alive true, so from here on the
    // object can be deleted without a racing postEvent.
    core->Alive = false;
    // A message the procedure is running answers its sender when it ends:
    // the sender's text must live until then.
    std::erase_if(core->Waiting, [](const std::shared_ptr<TRequest>& r) {
      if (r->Started) return false;
      r->Done = true;
      r->Result = 0;
      return true;
    });
    core->Wake.notify_all();
  }
  // Deleting the object drops the messages still queued for it. Inside its
  // own procedure it goes once the loop is back.
  if (core->Running > 0)
    core->Object->deleteLater();
  else
    delete core->Object;
  core->Object = nullptr;
  return true;
}

bool IsCommandWindow(TWindowHandle window) { return FindWindow(window) != nullptr; }

std::intptr_t SendCommandMessage(TWindowHandle window, std::uint32_t message, std::intptr_t wParam,
                                 std::intptr_t lParam) {
  const std::shared_ptr<TWindowCore> core = FindWindow(window);
  if (!core) return 0;
  auto request = std::make_shared<TRequest>();
  request->Message = message;
  request->WParam = wParam;
  request->LParam = lParam;
  // Queueing and waiting here would block the very loop that has to run the message. The direct
  // call also overtakes messages already posted.
  if (QThread::currentThread() == core->Owner) return RunProc(core, *request);

  std::unique_lock<std::mutex> lock(core->Lock);
  if (!core->Alive) return 0;
  core->Waiting.push_back(request);
  // Under the lock the window cannot be destroyed before the event is queued;
  // high priority puts a send ahead of painting and timers, also in modal loops.
  QCoreApplication::postEvent(core->Object, new TMessageEvent(request), Qt::HighEventPriority);
  // Waiting gives up Lock, which lets the GUI thread start the message. All senders to the window
  // share Wake, so each checks its own Done. There is no time limit: the GUI thread must get back
  // to a loop or destroy the window.
  core->Wake.wait(lock, [&] { return request->Done; });
  return request->Result;
}

bool PostCommandMessage(TWindowHandle window, std::uint32_t message, std::string_view text) {
  const std::shared_ptr<TWindowCore> core = FindWindow(window);
  if (!core) return false;
  auto request = std::make_shared<TRequest>();
  request->Message = message;
  request->Posted = true;
  request->Text = std::string(text);
  request->WParam = static_cast<std::intptr_t>(request->Text.size());
  // Taken after Text has its final place: the request is shared, not copied, so the pointer holds
  // until the procedure returns.
  request->LParam = request->Text.empty() ? 0 : reinterpret_cast<std::intptr_t>(request->Text.c_str());
  std::lock_guard<std::mutex> lock(core->Lock);
  if (!core->Alive) return false;
  QCoreApplication::postEvent(core->Object, new TMessageEvent(request), Qt::NormalEventPriority);
  return true;
}

std::intptr_t DefaultWindowProc(TWindowHandle, std::uint32_t, std::intptr_t, std::intptr_t) { return 0; }
