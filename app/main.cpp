// The program entry: one instance per machine, the application and its
// forms, the station's start, the message loop, the station's stop.
#include <QApplication>

#include "control/start_system.h"
#include "platform/application.h"
#include "platform/signal_watch.h"
#include "platform/single_instance.h"
#include "screens/fm_good_check.h"
#include "screens/notify_box.h"
#include "station/notice.h"

int main(int argc, char** argv) {
  // Taken before any window exists; a second instance ends at once, silently.
  TSingleInstance instance("Point_Of_Sale_Process");
  if (!instance.Acquired()) return 0;

  QApplication application(argc, argv);
  // SIGTERM and SIGINT end the loop as closing the start screen does, so the
  // stop below always runs.
  TTerminationSignals stopOnSignal([] { RequestTerminate(); });

  // The forms, created once in their order; they live until the end.
  UseNotifyBoxForm();
  CreateGoodCheckForm();

  StartSystem();
  // A failed start has asked to terminate: the loop then does not run.
  if (!TerminateRequested()) QApplication::exec();
  StopSystem();

  FreeGoodCheckForm();
  FreeNotifyBox();
  return 0;
}
