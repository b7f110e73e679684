#include "testsupport.h"

#include <QtTest>

// Nothing that opens the Ethernet side may run outside the private network
// of scripts/netns-run. Each is started in a fresh, empty network namespace
// (made with unshare, it reaches nothing even if a check were missing) and
// must refuse before it opens anything.
class TestPrivateNetwork : public QObject
{
    Q_OBJECT

private slots:
    void thisProcessIsInside();
    void everythingRefusesOutside_data();
    void everythingRefusesOutside();
};

void TestPrivateNetwork::thisProcessIsInside()
{
    QString why;
    QVERIFY2(PrivateNetwork::isInside(&why), qPrintable(why));
}

void TestPrivateNetwork::everythingRefusesOutside_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("refusal");
    const QString testRefusal = QStringLiteral("Refusing to open the Ethernet side");
    for (const QString &test : QStringLiteral(CONFDEV_ETHERNET_TESTS).split(QLatin1Char(','))) {
        if (test != QLatin1String("tst_privatenetwork")) {
            QTest::newRow(qPrintable(test)) << QStringList{TestSupport::builtProgram(test)} << testRefusal;
        }
    }
    // The benchmarks, where the build has them.
    for (const char *bench : {"bench_search", "bench_serial", "bench_start"}) {
        const QString program = TestSupport::builtProgram(QLatin1String(bench));
        if (QFileInfo::exists(program)) {
            QTest::newRow(bench) << QStringList{program} << testRefusal;
        }
    }
    QTest::newRow("modsim --udp") << QStringList{TestSupport::builtProgram(QStringLiteral("modsim")),
                                                 QStringLiteral("--udp")}
                                  << testRefusal;
    QTest::newRow("demo") << QStringList{TestSupport::sourcePath(QStringLiteral("scripts/demo"))}
                          << QStringLiteral("it needs the private network");
    QTest::newRow("on-segment") << QStringList{TestSupport::sourcePath(QStringLiteral("scripts/on-segment")),
                                               QStringLiteral("true")}
                                << QStringLiteral("not inside a private network");
}

void TestPrivateNetwork::everythingRefusesOutside()
{
    QFETCH(QStringList, command);
    QFETCH(QString, refusal);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // As a mistaken run on another machine would be: no helper variables either.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("CONFDEV_"))) {
            environment.remove(name);
        }
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("unshare"), QStringList{QStringLiteral("--net")} + command);
    QVERIFY(process.waitForStarted(5000));
    QVERIFY(process.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(!said.startsWith(QLatin1String("unshare:")), qPrintable(said));
    QVERIFY2(process.exitCode() != 0, qPrintable(said));
    QVERIFY2(said.contains(refusal), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestPrivateNetwork)
#include "tst_privatenetwork.moc"
