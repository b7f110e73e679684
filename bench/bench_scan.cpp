// Serial scan of 247 addresses on a silent line (a socat pty pair with
// nobody on the far end, so every address waits its whole time), at 9600 and
// 115200 bit/s: SerialScan against the physical bound (each exchange's
// request, inter-frame gap and answer on the wire, back to back) and against
// a plain scan with a fixed 500 ms time-out (the toolkit's RTU master alone,
// no retry, each request sent as the previous one ends).
#include "benchsupport.h"
#include "testsupport.h"

#include "prj/session/serialscan.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QModbusReply>
#include <QModbusRtuSerialMaster>
#include <QSerialPort>
#include <QVariant>

namespace {

// Addresses run from 1 to this, the highest unit address a Modbus serial line gives to a single
// device. The bound, both scans and the scaling of a shortened fixed scan all use it, so they stay
// comparable.
const int kAddresses = 247;
const int kFixedTimeoutMs = 500;
// The read that the fixed time-out scan sends to each address. A Modbus RTU read request is 8
// bytes long whatever the count, so 35 registers cost no more time on the silent line than one
// would.
const int kInformationStart = 0xA000;
const int kInformationCount = 35;

// Times are in milliseconds for the whole scan, except waitMs, which is for one address. When no
// pty pair can be had, baud, boundMs and waitMs are still filled in, since they are calculated,
// and the measured fields stay 0.
struct Figures
{
    int baud = 0;
    double boundMs = 0;
    int waitMs = 0;
    double scanMs = 0;
    int fixedAddresses = 0;
    double fixedMs = 0; // for fixedAddresses, scaled to kAddresses when fewer
};

// Wall time of one SerialScan over every address at a single rate, from just before start to its
// finished signal. The signal is connected before start, so an early end is not missed.
double scanMs(const QString &portName, int baud)
{
    SerialScanPlan plan;
    plan.portName = portName;
    plan.bauds = {baud};
    plan.firstAddress = 1;
    plan.lastAddress = kAddresses;
    SerialScan scan;
    QEventLoop loop;
    QObject::connect(&scan, &SerialScan::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    scan.start(plan);
    // A scan that is over when start returns has already sent finished, and a quit that comes
    // before exec has no effect: entering the loop then would block for good.
    if (scan.isRunning()) {
        loop.exec();
    }
    return clock.nsecsElapsed() / 1e6;
}

// The plain scan: one read after the other, each given the fixed time-out.
double fixedTimeoutScanMs(const QString &portName, int baud, int addresses)
{
    QModbusRtuSerialMaster master;
    master.setConnectionParameter(QModbusDevice::SerialPortNameParameter, portName);
    master.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    master.setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    master.setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    master.setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    master.setTimeout(kFixedTimeoutMs);
    // Without retries a silent address costs one time-out, so the full scan takes at least 247 x
    // 500 ms = 123.5 s at either rate.
    master.setNumberOfRetries(0);
    if (!master.connectDevice()) {
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    for (int address = 1; address <= addresses; ++address) {
        QModbusReply *reply = master.sendReadRequest(
            QModbusDataUnit(QModbusDataUnit::HoldingRegisters, kInformationStart, kInformationCount),
            address);
        // No reply object means the request was not sent. The scan gives up with -1 rather than
        // return a time that leaves addresses out.
        if (!reply) {
            return -1;
        }
        // A reply that has already finished will not signal again, so the loop is entered only for
        // one still pending.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QModbusReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        reply->deleteLater();
    }
    // Taken before the port is closed, so that closing it is not timed.
    const double elapsed = clock.nsecsElapsed() / 1e6;
    master.disconnectDevice();
    return elapsed;
}

Figures measure(int baud, int fixedAddresses)
{
    Figures figures;
    figures.baud = baud;
    figures.boundMs =
        kAddresses * SerialScan::exchangeBoundMs(baud, QSerialPort::NoParity, QSerialPort::OneStop);
    figures.waitMs = SerialScan::silentAddressWaitMs(baud, QSerialPort::NoParity, QSerialPort::OneStop);
    TestSupport::PtyPair line;
    if (!line.isReady()) {
        return figures;
    }
    figures.scanMs = scanMs(line.first(), baud);
    figures.fixedAddresses = fixedAddresses;
    // Scales a partial scan linearly: 10 addresses in 5000 ms give 5000 * 247 / 10 = 123500 ms.
    // The time is a double and comes first, so nothing is cut by integer division.
    figures.fixedMs = fixedTimeoutScanMs(line.first(), baud, fixedAddresses) * kAddresses / fixedAddresses;
    return figures;
}

QJsonObject report(const Figures &figures)
{
    const QString scaled =
        figures.fixedAddresses == kAddresses
            ? QString()
            : QStringLiteral(" (%1 addresses measured, scaled)").arg(figures.fixedAddresses);
    Bench::printTable(
        QStringLiteral("Serial scan of %1 silent addresses at %2 bit/s").arg(kAddresses).arg(figures.baud),
        {QStringLiteral("what"), QStringLiteral("s"), QStringLiteral("x bound")},
        {{QStringLiteral("physical bound (request, gap, answer on the wire)"),
          Bench::fixed(figures.boundMs / 1000, 2), QStringLiteral("1.00")},
         {QStringLiteral("SerialScan (wait %1 ms an address)").arg(figures.waitMs),
          Bench::fixed(figures.scanMs / 1000, 2), Bench::fixed(figures.scanMs / figures.boundMs, 2)},
         {QStringLiteral("fixed %1 ms time-out%2").arg(kFixedTimeoutMs).arg(scaled),
          Bench::fixed(figures.fixedMs / 1000, 2), Bench::fixed(figures.fixedMs / figures.boundMs, 2)}});
    return QJsonObject{{QStringLiteral("baud"), figures.baud},
                       {QStringLiteral("boundMs"), figures.boundMs},
                       {QStringLiteral("waitPerAddressMs"), figures.waitMs},
                       {QStringLiteral("scanMs"), figures.scanMs},
                       {QStringLiteral("fixedTimeoutMs"), figures.fixedMs},
                       {QStringLiteral("fixedTimeoutAddressesMeasured"), figures.fixedAddresses}};
}

} // namespace

int main(int argc, char *argv[])
{
    if (Bench::refuseOutsidePrivateNetwork()) {
        return 3;
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption fixedAddresses(
        QStringLiteral("fixed-addresses"),
        QStringLiteral(
            "Addresses the fixed time-out scan really asks (default 247; fewer are scaled to 247)."),
        QStringLiteral("N"), QString::number(kAddresses));
    parser.addOption(fixedAddresses);
    parser.addHelpOption();
    parser.process(app);
    // Text that is no number parses as 0 and is raised to 1, so measure never divides by zero; 300
    // is lowered to 247.
    const int fixedCount = qBound(1, parser.value(fixedAddresses).toInt(), kAddresses);
    QJsonArray runs;
    for (const int baud : {9600, 115200}) {
        runs.append(report(measure(baud, fixedCount)));
    }
    Bench::printBenchLine(QStringLiteral("serial_scan"), QJsonObject{{QStringLiteral("runs"), runs}});
    return 0;
}
