#include "platform/tcp_client.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QSignalBlocker>
#include <QString>
#include <QTcpSocket>

struct TTcpClient::TImpl {
  explicit TImpl(TTcpClientEvents e) : events(std::move(e)) {}

  // Every event is delivered from the loop, never inside a call of our own
  // (an attempt refused at once, for one), and only while the connection or
  // attempt that raised it is still the current one.
  void Raise(std::function<void()> TTcpClientEvents::*which) {
    QMetaObject::invokeMethod(
        &socket,
        [this, which, at = generation] {
          if (at == generation && events.*which) (events.*which)();
        },
        Qt::QueuedConnection);
  }

  TTcpClientEvents events;
  QTcpSocket socket;
  // Counts the drops: an event of an earlier connection is not delivered.
  std::uint64_t generation = 0;
};

TTcpClient::TTcpClient(TTcpClientEvents events) : impl_(std::make_unique<TImpl>(std::move(events))) {
  QTcpSocket& s = impl_->socket;
  // A monitoring server on the local network is reached directly.
  s.setProxy(QNetworkProxy::NoProxy);
  TImpl* impl = impl_.get();
  QObject::connect(&s, &QTcpSocket::connected, &s, [impl] { impl->Raise(&TTcpClientEvents::OnConnect); });
  QObject::connect(&s, &QTcpSocket::disconnected, &s, [impl] { impl->Raise(&TTcpClientEvents::OnDisconnect); });
  QObject::connect(&s, &QTcpSocket::errorOccurred, &s, [impl] { impl->Raise(&TTcpClientEvents::OnError); });
}

TTcpClient::~TTcpClient() { Abort(); }

void TTcpClient::Connect(const std::string& host, std::uint16_t port) {
  Abort();
  impl_->socket.connectToHost(QString::fromStdString(host), port);
}

bool TTcpClient::Write(std::string_view bytes) {
  if (!Connected()) return false;
  if (bytes.empty()) return true;
  return impl_->socket.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

void TTcpClient::Abort() {
  QTcpSocket& s = impl_->socket;
  {
    const QSignalBlocker quiet(&s);
    s.abort();
  }
  ++impl_->generation;
}

std::int64_t TTcpClient::PendingBytes() const { return impl_->socket.bytesToWrite(); }

bool TTcpClient::Connected() const { return impl_->socket.state() == QAbstractSocket::ConnectedState; }
