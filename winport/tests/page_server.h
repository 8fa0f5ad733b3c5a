// A web server of fixed pages on 127.0.0.1 for tests, run by the test's own
// event loop: it answers every GET of a known path with its page and any
// other with 404, and counts the requests per path (query included).
#pragma once

#include <map>
#include <string>

#include <QTcpServer>
#include <QTcpSocket>

class PageServer {
 public:
  explicit PageServer(std::map<QString, QByteArray> pages) : pages_(std::move(pages)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Answer(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    listening_ = server_.listen(QHostAddress::LocalHost, 0);
  }
  bool Listening() const { return listening_; }
  std::string Url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }
  int Requests(const QString& path) const {
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
  }
  void SetPage(const QString& path, const QByteArray& body) { pages_[path] = body; }

 private:
  void Answer(QTcpSocket* s) {
    QByteArray& buffer = buffers_[s];
    buffer += s->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
    buffers_.erase(s);
    QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
    ++requests_[path];
    auto it = pages_.find(path);
    QByteArray body = it == pages_.end() ? QByteArray("<html><title>missing</title></html>") : it->second;
    QByteArray status = it == pages_.end() ? "404 Not Found" : "200 OK";
    s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n" +
             "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  bool listening_ = false;
  std::map<QString, QByteArray> pages_;
  std::map<QString, int> requests_;
  std::map<QTcpSocket*, QByteArray> buffers_;
};
