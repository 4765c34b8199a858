// The program entry: one instance per machine, the application and its
// forms, the station's start, the message loop, the station's stop.
#include <QApplication>

#include "control/start_system.h"
#include "platform/application.h"
#include "platform/signal_watch.h"
#include "platform/single_instance.h"
#include "screens/bank_selection_form.h"
#include "screens/notify_box.h"
#include "screens/start_form.h"
#include "station/notice.h"

int main(int argc, char** argv) {
  // Taken before any window exists; a second instance ends at once, silently.
  TSingleInstance instance("Point_Of_Sale_Process");
  if (!instance.Acquired()) return 0;

  QApplication application(argc, argv);
  // Only the terminate request ends the loop: a dialog closing while the
  // start screen is hidden must not end the program.
  application.setQuitOnLastWindowClosed(false);
  // SIGTERM and SIGINT end the loop as closing the start screen does, so the
  // stop below always runs.
  TTerminationSignals stopOnSignal([] { RequestTerminate(); });

  // The forms, created once in their order; they live until the end. The
  // start screen comes first, so the configuration's loading writes the
  // version into it.
  TStartForm startForm;
  UseNotifyBoxForm();
  TBankSelectionForm bankSelectionForm;

  StartSystem();
  // A failed start has asked to terminate: the loop then does not run.
  if (!TerminateRequested()) {
    startForm.ShowStart();
    QApplication::exec();
  }
  StopSystem();

  FreeNotifyBox();
  return 0;
}
