#include "ai/ai_http_client.h"

#include "ai/ai_sorting_cancellation.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

AIHttpResponse AIHttpClient::post(const QNetworkRequest& request, const QByteArray& body,
                                  const std::shared_ptr<AISortingCancellation>& cancellation) {
  AIHttpResponse response;
  if (cancellation && cancellation->isCancelled()) {
    response.transferError = QStringLiteral("cancelled");
    return response;
  }
  // A manager of this thread's own: a network access manager serves only the thread it lives in.
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.post(request, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  quint64 subscription = 0;
  if (cancellation) {
    QPointer<QNetworkReply> guarded(reply);
    subscription = cancellation->subscribe([guarded] {
      // The cancelling thread may be another one: the abort runs in the reply's own thread.
      if (guarded) QMetaObject::invokeMethod(guarded, &QNetworkReply::abort, Qt::QueuedConnection);
    });
  }
  if (!reply->isFinished()) loop.exec();
  if (cancellation) cancellation->unsubscribe(subscription);

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (reply->error() != QNetworkReply::NoError && !status.isValid()) {
    // No HTTP answer at all: refused, closed, timed out, abandoned, TLS or proxy failure.
    response.transferError = reply->errorString();
  } else {
    if (status.isValid()) response.httpStatus = status.toInt();
    response.body = reply->readAll();
  }
  delete reply;
  return response;
}
