// The station's start as the program runs it (the forms, StartSystem, the
// loop, StopSystem) with a recording dispatcher in place of the real one:
// every station command the dispatcher gets is written to stdout as
// "command CODE LENGTH TEXT" (the text in UTF-8), after the bank dialog has
// taken its keys. For tests on a real display only: the text is written as
// it comes.
//
//   start_screen_host [--grab FILE.png] [--bank FILE.png]
//
// --grab saves the whole screen once the start screen shows, --bank then
// opens the bank dialog and saves the screen with it; the program ends
// after the pictures.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "control/pos_window.h"
#include "control/start_system.h"
#include "platform/application.h"
#include "platform/signal_watch.h"
#include "platform/text.h"
#include "screens/bank_selection_form.h"
#include "screens/cashier_form.h"
#include "screens/notify_box.h"
#include "screens/start_form.h"
#include "station/bank_selection.h"

namespace {

bool Record(std::uint8_t code, const char* text, std::int32_t length) {
  CommandDone = 1;
  if (BankDialogCommand(code)) return true;
  const std::string t = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
  std::printf("command %u %d %s\n", code, length, Cp1251ToUtf8(t).c_str());
  std::fflush(stdout);
  return false;
}

bool Grab(const QString& file) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->grabWindow(0).save(file, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  TTerminationSignals stopOnSignal([] { RequestTerminate(); });
  QString grab, bank;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--grab") == 0) grab = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--bank") == 0) bank = QString::fromLocal8Bit(argv[i + 1]);
  }

  TStartForm startForm;
  UseNotifyBoxForm();
  TCashierForm cashierForm;
  TBankSelectionForm bankSelectionForm;
  StartSystem();
  ProcessCommandHandler = &Record;
  int result = 0;
  if (!TerminateRequested()) {
    startForm.ShowStart();
    std::printf("shown\n");
    std::fflush(stdout);
    if (!grab.isEmpty() || !bank.isEmpty()) {
      QTimer::singleShot(700, [&] {
        if (!grab.isEmpty() && !Grab(grab)) result = 1;
        if (bank.isEmpty()) return RequestTerminate();
        QTimer::singleShot(700, [&] {
          if (!Grab(bank)) result = 1;
          bankSelectionForm.CloseDialog(false);
        });
        char code[kBankCodeSize];
        SelectBank(code);
        RequestTerminate();
      });
    }
    QApplication::exec();
  }
  StopSystem();
  FreeNotifyBox();
  return result;
}
