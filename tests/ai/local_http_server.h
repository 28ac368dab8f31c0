/*
 * Bytes from a connection gather in a buffer of its own until one whole request is there. The
 * request is then recorded, handed to the handler and answered, and the connection is closed, so a
 * connection carries a single request. Set the handler before the client sends; without one the
 * answer is an empty 200.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the AI service tests: it records every request and
// answers each from a handler. It runs on the test thread's event loop, which the client's own
// wait drives.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  QHash<QByteArray, QByteArray> headers;  // names lower-cased
  QByteArray body;
};

struct CannedResponse {
  int status = 200;
  QByteArray body;
  bool announceLength = true;  // false: no Content-Length, the body ends when the connection closes
};

class LocalHttpServer {
 public:
  using Handler = std::function<CannedResponse(const RecordedRequest&)>;

  LocalHttpServer() {
    // Port 0 lets the system pick a free port, which baseUrl() reads back, so parallel runs do not
    // collide.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readFrom(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort())); }
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  const QList<RecordedRequest>& requests() const { return requests_; }

 private:
  void readFrom(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // A request may arrive in pieces; what came so far stays in buffers_ until the next readyRead.
    if (headerEnd < 0) return;
    RecordedRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing header gives an empty value, which converts to 0, so a request without a body is
    // complete at the blank line.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // The 4 is the blank-line marker: headers ending at 100 with a body of 20 need 124 bytes.
    if (buffer.size() < headerEnd + 4 + length) return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffers_.remove(socket);
    // Recorded before the handler runs, so a handler that reads requests() finds the current
    // request already counted.
    requests_.append(request);
    const CannedResponse response = handler_ ? handler_(request) : CannedResponse{};
    const QByteArray lengthHeader =
        response.announceLength ? "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n" : QByteArray();
    socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\nContent-Type: application/json\r\n" +
                  lengthHeader + "Connection: close\r\n\r\n" + response.body);
    // Pending bytes are still written before the socket closes.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  Handler handler_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  QList<RecordedRequest> requests_;
};
