#include "appsettings.h"
#include "llog.h"
#include "ui/confdevui.h"

#include <QApplication>
#include <QSettings>
#include <QStyleFactory>
#include <QTranslator>

namespace {
const char kLogLabel[] = "main";
QTranslator appTranslator;
} // namespace

int main(int argc, char *argv[])
{
    // Must be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    initLog();
    LOG_INFO(kLogLabel) << "main start.";

    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    appSettings = new QSettings(QStringLiteral("App.ini"), QSettings::IniFormat);
    const QString language = appSettings->value(QStringLiteral("Language")).toString();
    qDebug() << "language:" << language;

    bool loaded = false;
    if (language == QLatin1String("EN")) {
        loaded = appTranslator.load(QStringLiteral("ioSetupWizard7_en_GB.qm"));
        qDebug() << "language is en." << loaded;
    } else {
        loaded = appTranslator.load(QStringLiteral("ioSetupWizard7_zh_CN.qm"));
        qDebug() << "language is zh." << loaded;
    }
    if (loaded) {
        QApplication::installTranslator(&appTranslator);
    }

    ConfDevUI window;
    window.show();
    return app.exec();
}
