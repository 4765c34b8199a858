// The program entry: one instance per machine, the application and its
// forms, the station's start, the message loop, the station's stop.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "control/return_window_view.h"
#include "control/start_system.h"
#include "platform/application.h"
#include "platform/signal_watch.h"
#include "platform/single_instance.h"
#include "screens/bank_selection_form.h"
#include "screens/cashier_form.h"
#include "screens/fm_good_check.h"
#include "screens/main_cashier_form.h"
#include "screens/ret_ann_form.h"
#include "sessions/check_tape.h"
#include "sessions/morvex_connection.h"
#include "sessions/morvex_settings.h"
#include "screens/notify_box.h"
#include "screens/password_dlg.h"
#include "screens/start_form.h"
#include "screens/sys_admin_form.h"
#include "station/notice.h"

int main(int argc, char** argv) {
  // Taken before any window exists; a second instance ends at once, silently.
  TSingleInstance instance("Point_Of_Sale_Process");
  if (instance.Failed()) {
    // Not another station: the lock itself is out of reach, and the station
    // would never start.
    std::fprintf(stderr, "pos: cannot open the single-instance lock file %s: %s\n", instance.LockPath().c_str(),
                 std::strerror(instance.OpenError()));
    return 1;
  }
  if (!instance.Acquired()) return 0;

  QApplication application(argc, argv);
  // Only the terminate request ends the loop: a dialog closing while the
  // start screen is hidden must not end the program.
  KeepLoopWithoutWindows();
  // SIGTERM and SIGINT end the loop as closing the start screen does, so the
  // stop below always runs.
  TTerminationSignals stopOnSignal([] { RequestTerminate(); });

  // The forms, created once in their order; they live until the end. The
  // start screen comes first, so the configuration's loading writes the
  // version into it. The senior menu and the cashier screen are the views
  // of the viewer, the tape and their labels from now on, the check tape
  // their writer; they stay hidden until somebody logs in.
  TStartForm startForm;
  // The notice box is ours, outside the order; made early so that every later
  // form can show notices.
  UseNotifyBoxForm();
  CreateSysAdminForm();
  TMainCashierForm mainCashierForm;
  TCashierForm cashierForm;
  // The check tape writes the documents into the cashier screen's tape and
  // labels, and the refunds into the return window's list.
  TCheckTape checkTape;
  // The return window: made now and again by the dispatcher for each
  // document after the first.
  UseRetAnnForm();
  MakeReturnWindow();
  CreateGoodCheckForm();
  CreatePasswordDlg();
  TBankSelectionForm bankSelectionForm;
  // Last, the monitoring journal's connection, with its settings read once;
  // start-up installs it into the journal gate.
  MorvexConnection = new TMorvexConnection(ReadMorvexSettings());

  StartSystem();
  // A failed start has asked to terminate: the loop then does not run.
  if (!TerminateRequested()) {
    startForm.ShowStart();
    QApplication::exec();
  }
  StopSystem();

  delete MorvexConnection;
  MorvexConnection = nullptr;
  FreePasswordDlg();
  FreeGoodCheckForm();
  FreeSysAdminForm();
  FreeRetAnnForm();
  FreeNotifyBox();
  return 0;
}
