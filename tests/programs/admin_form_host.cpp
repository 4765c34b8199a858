// The station's start as the program runs it, with a recording dispatcher,
// that opens the administrator form once the start screen shows, as the
// administrator's login does. For tests on a real display only. It writes to
// stdout:
//
//   "shown"                      the start screen shows
//   "form X Y W H"               the form shows, at that place and size
//   "at NAME X Y"                the screen point of the middle of a control
//   "device ROW X Y NAME"        a row of the device list
//   "notice X Y"                 a notice shows, with its "Ок" button there
//   "closed R MINPAY MAXPAY MAXLINESUM"  the form closed (R: 1 with "ОК"),
//                                the limits in force after it
//   "command CODE LENGTH TEXT"   a station command reached the dispatcher
//
// The recording dispatcher hides a notice on the exit key, as the real one
// does.
//
//   admin_form_host [--pictures FOLDER]
//
// --pictures saves the screen with each page of the form into FOLDER as
// NAME-WxH.png and ends the program.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "control/pos_window.h"
#include "control/start_system.h"
#include "control/sys_admin_control.h"
#include "platform/application.h"
#include "platform/signal_watch.h"
#include "platform/text.h"
#include "screens/bank_selection_form.h"
#include "screens/notify_box.h"
#include "screens/password_dlg.h"
#include "screens/start_form.h"
#include "screens/sys_admin_form.h"
#include "station/bank_selection.h"
#include "station/firm_settings.h"
#include "station/notice.h"
#include "station/station_state.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool Record(std::uint8_t code, const char* text, std::int32_t length) {
  CommandDone = 1;
  if (BankDialogCommand(code)) return true;
  const std::string t = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
  Say("command " + std::to_string(code) + " " + std::to_string(length) + " " + Cp1251ToUtf8(t));
  if (code == pcEscape) HideNotice();
  return false;
}

void SayAt(const char* name, QWidget* w) {
  const QPoint p = w->mapToGlobal(w->rect().center());
  Say(std::string("at ") + name + " " + std::to_string(p.x()) + " " + std::to_string(p.y()));
}

// The controls the tests use, on the page "Ограничения".
void SayPlaces(TSysAdminForm& f) {
  const QRect g = f.geometry();
  Say("form " + std::to_string(g.x()) + " " + std::to_string(g.y()) + " " + std::to_string(g.width()) + " " +
      std::to_string(g.height()));
  f.PageControl2->setCurrentIndex(3);
  QApplication::processEvents();
  const char* limits[kLimitFieldCount] = {"Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11", "Edit12", "Edit13"};
  for (int i = 0; i < kLimitFieldCount; ++i) SayAt(limits[i], f.LimitEdits[i]);
  SayAt("bScrKbd", f.bScrKbd);
  SayAt("Button7", f.Button7);
  SayAt("Button14", f.Button14);
  SayAt("Button15", f.Button15);
  for (int row = 0; row < f.ListBox2->count(); ++row) {
    const QRect r = f.ListBox2->visualItemRect(f.ListBox2->item(row));
    const QPoint p = f.ListBox2->viewport()->mapToGlobal(r.center());
    Say("device " + std::to_string(row) + " " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " " +
        f.ListBox2->item(row)->text().toStdString());
  }
}

bool Grab(const QString& file) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->grabWindow(0).save(file, "PNG");
}

// Every page of the form, then the form closes.
bool GrabPages(TSysAdminForm& f, const QString& folder) {
  const QSize s = QGuiApplication::primaryScreen()->geometry().size();
  const QString size = QStringLiteral("-%1x%2.png").arg(s.width()).arg(s.height());
  bool ok = true;
  auto grab = [&](const char* name) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    f.repaint();
    QApplication::processEvents();
    ok = Grab(folder + "/" + QString::fromUtf8(name) + size) && ok;
  };
  f.PageControl1->setCurrentWidget(f.TabReports);
  grab("reports");
  f.PageControl1->setCurrentWidget(f.TabConfig);
  const char* inner[] = {"config-cashier", "config-system", "config-firm", "config-limits", "config-barcodes"};
  for (int i = 0; i < 5; ++i) {
    f.PageControl2->setCurrentIndex(i);
    grab(inner[i]);
  }
  f.PageControl1->setCurrentWidget(f.TabPasswords);
  grab("users");
  f.PageControl1->setCurrentWidget(f.TabAbout);
  grab("about");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  KeepLoopWithoutWindows();
  TTerminationSignals stopOnSignal([] { RequestTerminate(); });
  QString pictures;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--pictures") == 0) pictures = QString::fromLocal8Bit(argv[i + 1]);

  TStartForm startForm;
  UseNotifyBoxForm();
  CreateSysAdminForm();
  CreatePasswordDlg();
  TBankSelectionForm bankSelectionForm;
  StartSystem();
  ProcessCommandHandler = &Record;
  int result = 0;
  if (!TerminateRequested()) {
    startForm.ShowStart();
    Say("shown");
    // A notice's "Ок" button, once per showing.
    QTimer noticeWatch;
    bool noticeSaid = false;
    QObject::connect(&noticeWatch, &QTimer::timeout, [&] {
      auto* box = dynamic_cast<TNotifyBox*>(NotifyBox);
      const bool shown = box && box->isVisible() && box->bt->isVisible();
      if (shown && !noticeSaid) {
        const QPoint p = box->bt->mapToGlobal(box->bt->rect().center());
        Say("notice " + std::to_string(p.x()) + " " + std::to_string(p.y()));
      }
      noticeSaid = shown;
    });
    noticeWatch.start(50);
    QTimer::singleShot(300, [&] {
      QTimer::singleShot(500, [&] {
        SayPlaces(*SysAdminForm);
        if (pictures.isEmpty()) return;
        if (!GrabPages(*SysAdminForm, pictures)) result = 1;
        SysAdminForm->reject();
      });
      ShowSysAdminForm();
      Say("closed " + std::to_string(SysAdminForm->result() == QDialog::Accepted) + " " +
          std::to_string(FirmSettings.MinPayment) + " " + std::to_string(FirmSettings.MaxPayment) + " " +
          std::to_string(FirmSettings.MaxLineSum));
      if (!pictures.isEmpty()) RequestTerminate();
    });
    QApplication::exec();
  }
  StopSystem();
  FreePasswordDlg();
  FreeSysAdminForm();
  FreeNotifyBox();
  return result;
}
