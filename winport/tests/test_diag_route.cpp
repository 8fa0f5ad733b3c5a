/*
 * Checks that diagnostics and failed assertions reach Qt's message handler with category and text,
 * by installing a handler that keeps the last message.
 */
#include "diag_route.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <string>

namespace {

std::string g_category, g_text;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& text) {
  g_category = context.category ? context.category : "";
  g_text = text.toStdString();
}

TEST(DiagRoute, CommonDiagnosticsReachQtLoggingUnderTheirCategory) {
  wp::RouteDiagnostics();
  QtMessageHandler previous = qInstallMessageHandler(&Capture);
  quill::DiagLog("linklayer.proxy", "negotiation failed");
  EXPECT_EQ(g_category, "linklayer.proxy");
  EXPECT_EQ(g_text, "negotiation failed");
  // The second argument runs after the failure is logged, so its "!" lands behind the captured
  // text.
  WP_ASSERT(1 + 1 == 3, g_text += "!");
  EXPECT_EQ(g_category, "quill.assert");
  EXPECT_NE(g_text.find("1 + 1 == 3"), std::string::npos);
  EXPECT_EQ(g_text.back(), '!');
  qInstallMessageHandler(previous);
}

}  // namespace
