/*
 * Shows the progress of a long load in a small box. Start sets the range and the step, centres the
 * box and shows it, StepIt moves the bar on, and HideBox takes the box off the screen without
 * destroying it, so Start can be called again.
 */
#include "screens/catalog_progress_box.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/text.h"

TProgressBox::TProgressBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      StatusMesage(new QLabel(this)),
      ProgressBar1(new QProgressBar(this)) {
  setObjectName("ProgressBox");
  StatusMesage->setObjectName("StatusMesage");
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StatusMesage);
  layout->addWidget(ProgressBar1);
  resize(360, 80);
}

void TProgressBox::Start(std::string_view caption1251, int maximum, int step) {
  setWindowTitle(QString::fromStdString(Cp1251ToUtf8(caption1251)));
  StatusMesage->clear();
  // A step of zero or less would leave the bar standing or moving back.
  Step = step > 0 ? step : 1;
  ProgressBar1->setRange(0, maximum);
  ProgressBar1->setValue(0);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
  show();
  PaintNow();
}

void TProgressBox::StepIt() {
  // QProgressBar ignores a value above its range: at 95 of 100 a step of 10 must give 100, not
  // 105.
  ProgressBar1->setValue(std::min(ProgressBar1->value() + Step, ProgressBar1->maximum()));
  PaintNow();
}

void TProgressBox::HideBox() { hide(); }

// Paints the box at once: the catalog loads on the GUI thread without
// returning to the event loop.
void TProgressBox::PaintNow() { repaint(); }

TCatalogProgressView* NewCatalogProgressBox() { return new TProgressBox; }
