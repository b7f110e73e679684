#include "appsettings.h"
#include "cataloguefolders.h"
#include "informationoptions.h"
#include "llog.h"
#include "ui/confdevui.h"
#ifdef Q_OS_UNIX
#include "interruptwatcher.h"
#endif

#include <QApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QStyleFactory>
#include <QTranslator>

namespace {
const char kLogLabel[] = "main";
QTranslator appTranslator;

// The catalogue of the language chosen in App.ini; without one the texts stay
// as written in the code (Chinese).
void installCatalogue(const QString &language)
{
    const bool english = language == QLatin1String("EN");
    const QString catalogue =
        english ? QStringLiteral("ioSetupWizard7_en_GB.qm") : QStringLiteral("ioSetupWizard7_zh_CN.qm");
    const QString folder = findCatalogueFolder(catalogue);
    const bool loaded = !folder.isEmpty() && appTranslator.load(catalogue, folder);
    qDebug() << (english ? "language is en." : "language is zh.") << loaded;
    if (loaded) {
        QApplication::installTranslator(&appTranslator);
        LOG_INFO(kLogLabel) << "catalogue" << catalogue << "loaded from" << folder;
    } else {
        LOG_WARN(kLogLabel) << "catalogue" << catalogue << "not loaded; looked in" << catalogueFolders();
    }
}
} // namespace

int main(int argc, char *argv[])
{
    // Before anything else: asking for help must work without a display and
    // must not touch the network or the working folder.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    if (answerInformationOption(arguments))
        return 0;

    // Must be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // A line per exchange only into the log file: formatting them for the
    // console held up the search of thousands of modules. The switch file
    // turns every level on again.
    QLoggingCategory::setFilterRules(QStringLiteral("log.debug=false"));
    initLog();
    LOG_INFO(kLogLabel) << "main start.";

    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    appSettings = new QSettings(QStringLiteral("App.ini"), QSettings::IniFormat);
    const QString language = appSettings->value(QStringLiteral("Language")).toString();
    qDebug() << "language:" << language;

    installCatalogue(language);

    ConfDevUI window;
    window.show();
#ifdef Q_OS_UNIX
    // Ctrl-C, SIGTERM or the terminal closing end the program as closing the
    // window does, so the changes still waiting are recorded or reported.
    InterruptWatcher watcher;
    QObject::connect(&watcher, &InterruptWatcher::interrupted, &app, &QApplication::quit);
#endif
    LOG_INFO(kLogLabel) << "event loop start.";
    return app.exec();
}
