/*
 * Serves each bridge request at once. It checks the method and initiator, parses the request, asks
 * PageHost for the answer, replies with compact JSON and then tells the host the answer has gone.
 */
#include "apps/page/BridgeSchemeHandler.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QWebEngineUrlRequestJob>

#include "apps/page/BridgeRequest.h"
#include "apps/page/PageHost.h"

namespace page {

BridgeSchemeHandler::BridgeSchemeHandler(PageHost& host)
    : QWebEngineUrlSchemeHandler(&host), host_(host) {}

void BridgeSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // A wrong method or a foreign origin gives RequestDenied; an unreadable request below gives
  // RequestFailed.
  if (job->requestMethod() != "GET" || !host_.IsPageOrigin(job->initiator())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const std::optional<QJsonObject> request = BridgeRequestOf(job->requestUrl());
  if (!request) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  const QJsonObject answer = host_.Answer(*request);
  // The buffer is a child of the job, so it lives as long as the job that reads it.
  auto* body = new QBuffer(job);
  body->setData(QJsonDocument(answer).toJson(QJsonDocument::Compact));
  body->open(QIODevice::ReadOnly);
  job->reply(QByteArrayLiteral("application/json"), body);
  host_.AfterAnswer();
}

}  // namespace page
