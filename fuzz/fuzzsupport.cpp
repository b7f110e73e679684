/*
 * Installs a Qt message handler that drops each message, once however often it is called.
 */
#include "fuzzsupport.h"

#include <QtGlobal>

namespace {
void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

void silenceLogOutput()
{
    static const bool installed = [] {
        qInstallMessageHandler(discardMessage);
        return true;
    }();
    (void)installed;
}
