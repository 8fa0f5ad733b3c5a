/*
 * Fetches the start of a web page while the calling thread goes on handling its messages, and
 * masks digests in addresses meant for a log. ReadUrl starts an asynchronous request, and three
 * signals (finished, enough data, timeout) set the flag that ends its modal loop. The outcome is
 * judged after the loop, and the body is filled on success alone.
 */
#include "internet.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "messages.h"
#include "winport_log.h"

std::string wp::AddressForLog(const std::string& address) {
  std::string out;
  out.reserve(address.size());
  size_t i = 0;
  while (i < address.size()) {
    // The name counts only right after ? or &, so "?a=1&md5=ab12&b=2" becomes "?a=1&md5=*&b=2"
    // while "xmd5=" stays as it is.
    const bool atParameter = i > 0 && (address[i - 1] == '?' || address[i - 1] == '&');
    if (atParameter && address.size() - i >= 4 && (address[i] == 'm' || address[i] == 'M') &&
        (address[i + 1] == 'd' || address[i + 1] == 'D') && address[i + 2] == '5' && address[i + 3] == '=') {
      out.append(address, i, 4);
      i += 4;
      // Blanks, quotes and brackets also end the value, so text around an embedded address
      // survives.
      const size_t end = address.find_first_of("&# \t\r\n\"'<>)", i);
      i = end == std::string::npos ? address.size() : end;
      out += '*';
      continue;
    }
    out += address[i++];
  }
  return out;
}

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
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.get(request);
  bool done = false, timedOut = false;
  // The handlers hold references to these locals. The abort() below can still emit finished, so
  // the flags must outlive it.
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
  // A wait ended early by readyRead leaves the reply unfinished, and it counts as a success if the
  // status allows.
  if (reply->isFinished() && reply->error() != QNetworkReply::NoError) ok = false;
  // Zero means that no status was received, which leaves the verdict to the other checks.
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
