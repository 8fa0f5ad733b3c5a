#include "internet.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "messages.h"
#include "winport_log.h"

namespace wp {

bool ReadUrl(const std::string& url, size_t maxBytes, std::string& body, DWORD timeoutMs) {
  body.clear();
  const QUrl address(QString::fromStdString(url));
  if (!address.isValid() || (address.scheme() != "http" && address.scheme() != "https")) return false;

  // The user's proxy (http_proxy, https_proxy, no_proxy) is the system's
  // configured access here.
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.get(request);
  bool done = false, timedOut = false;
  QObject::connect(reply, &QNetworkReply::finished, [&] { done = true; });
  // Enough of the body ends the wait early: the rest is never read.
  QObject::connect(reply, &QNetworkReply::readyRead, [&] {
    if (size_t(reply->bytesAvailable()) >= maxBytes) done = true;
  });
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    timedOut = true;
    done = true;
  });
  timer.start(int(timeoutMs));
  RunModalLoop([&] { return !done; });

  bool ok = !timedOut;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->isFinished() && reply->error() != QNetworkReply::NoError) ok = false;
  if (status != 0 && (status < 200 || status > 299)) ok = false;
  if (ok) {
    QByteArray bytes = reply->read(qint64(maxBytes));
    body.assign(bytes.constData(), size_t(bytes.size()));
  } else {
    qCInfo(lcInternet) << "reading" << address.toDisplayString(QUrl::RemoveQuery) << "failed:"
                      << (timedOut ? QStringLiteral("timed out") : reply->errorString());
  }
  reply->abort();
  reply->deleteLater();
  return ok;
}

}  // namespace wp
