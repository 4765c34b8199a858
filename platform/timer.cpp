#include "platform/timer.h"

#include <QTimer>

struct TTimer::TImpl {
  QTimer timer;
};

TTimer::TTimer(std::function<void()> onTimer) : impl_(std::make_unique<TImpl>()) {
  // Never early: a pause of n ms lasts at least n ms.
  impl_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&impl_->timer, &QTimer::timeout, [fn = std::move(onTimer)] { fn(); });
}

TTimer::~TTimer() = default;

void TTimer::Start(int ms, bool once) {
  impl_->timer.setSingleShot(once);
  impl_->timer.start(ms);
}

void TTimer::Stop() { impl_->timer.stop(); }

bool TTimer::Active() const { return impl_->timer.isActive(); }
