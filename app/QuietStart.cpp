/*
 * Puts a filter in front of Qt's message handler that drops one warning, matched by its type and
 * opening words, and passes everything else on.
 */
#include "app/QuietStart.h"

namespace desktop {

namespace {

QtMessageHandler qtHandler = nullptr;

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (IsNeedlessQtWarning(type, message)) return;
  qtHandler(type, context, message);
}

}  // namespace

bool IsNeedlessQtWarning(QtMsgType type, const QString& message) {
  return type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void KeepNeedlessQtWarningsQuiet() {
  // Installing twice would return Filter itself as the earlier handler, and Filter would then call
  // itself without end.
  if (!qtHandler) qtHandler = qInstallMessageHandler(Filter);
}

}  // namespace desktop
