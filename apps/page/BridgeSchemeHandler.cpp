#include "apps/page/BridgeSchemeHandler.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

#include "apps/page/PageHost.h"

namespace page {

BridgeSchemeHandler::BridgeSchemeHandler(PageHost& host)
    : QWebEngineUrlSchemeHandler(&host), host_(host) {}

void BridgeSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (job->requestMethod() != "GET" || !host_.IsPageOrigin(job->initiator())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString query =
      QUrlQuery(job->requestUrl()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
  QJsonParseError error;
  const QJsonDocument request = QJsonDocument::fromJson(query.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !request.isObject()) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  const QJsonObject answer = host_.Answer(request.object());
  auto* body = new QBuffer(job);
  body->setData(QJsonDocument(answer).toJson(QJsonDocument::Compact));
  body->open(QIODevice::ReadOnly);
  job->reply(QByteArrayLiteral("application/json"), body);
  host_.AfterAnswer();
}

}  // namespace page
