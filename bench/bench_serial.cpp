// Serial full read: the seven reads of a module with a serial port, Ethernet
// and MQTT (device information, UART, Ethernet, the four MQTT blocks)
// through UartMbFunction against modsim --serial --pace, side by side with a
// small libmodbus master doing the same reads of the same module over the
// same line; and the connect phase against the waits it must make.
#include "benchsupport.h"
#include "modsimrun.h"
#include "testsupport.h"

#include "prj/session/serialopening.h"
#include "prj/modbus/uartmbfunction.h"
#include "testconstants.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QThread>
#include <QTimer>

#include <QModbusReply>
#include <QModbusRtuSerialMaster>
#include <QSerialPort>
#include <QVariant>

#include <modbus.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Upper bound on one wait for a result, not on a whole read: a full read waits twice, so it may
// take up to two of these before it gives up.
const int kResultWaitMs = 20000;
const int kRounds = 5;

// The seven blocks in the order the window reads them for mask 0x81.
const struct
{
    // First register address and register count of one read. The counts add up to 447 registers,
    // and the largest, 120, has to stay within the 125 registers that one Modbus read may return.
    int start;
    int count;
} kBlocks[] = {{0xA000, 35},  {0x0515, 10},  {0xA100, 27}, {0xA300, 15},
               {0xA400, 120}, {0xA500, 120}, {0xA600, 120}};

// Bytes of the last `exchanges` requests and replies in the journal: the
// frames as they were on the line.
int frameBytes(const ModsimRun &module, int exchanges)
{
    // Walks from the newest entry backwards and counts each direction on its own, so surplus
    // entries of a direction that has reached its quota are passed over. A journal with fewer
    // entries simply gives a smaller sum. Since only the tail counts, call this right after the
    // exchanges of interest, before anything else uses the line.
    const QList<QJsonObject> journal = module.journal();
    int requests = 0;
    int replies = 0;
    int bytes = 0;
    for (int k = journal.size() - 1; k >= 0 && (requests < exchanges || replies < exchanges); --k) {
        const QString dir = journal.at(k).value(QStringLiteral("dir")).toString();
        // The frame is stored as hex text, two characters per byte, so 16 characters stand for an
        // 8-byte request.
        const int size = journal.at(k).value(QStringLiteral("raw")).toString().size() / 2;
        if (dir == QLatin1String("rx") && requests < exchanges) {
            ++requests;
            bytes += size;
        } else if (dir == QLatin1String("tx") && replies < exchanges) {
            ++replies;
            bytes += size;
        }
    }
    return bytes;
}

// Time the bytes occupy the line at 11 bit times each. The seven reads of kBlocks take 7 requests
// of 8 bytes and replies of 5 + 2 x count bytes, 985 bytes together: about 1128.6 ms at 9600 baud
// and 94.1 ms at 115200.
double wireMs(int bytes, int baud)
{
    return bytes * 11.0 * 1000.0 / baud;
}

// Runs the event loop until the device functions deliver `func` (or fail).
bool waitForResult(UartMbFunction &functions, VirMbFunction::EFUNC func)
{
    // The listener is attached only after the caller has issued its read, so the result has to
    // arrive from the event loop; one emitted inside the read call itself would be missed.
    QEventLoop loop;
    bool ok = false;
    const QMetaObject::Connection connection =
        QObject::connect(&functions, &VirMbFunction::sigMbRwAnalysisFinish, &loop,
                         [&](int err, VirMbFunction::EFUNC got, void *, QString) {
                             // A success for some other function is ignored and the wait goes on,
                             // which lets a caller queue several reads and wait for the last. An
                             // error ends the wait whichever function it belongs to.
                             if (err != 0 || got == func) {
                                 ok = err == 0;
                                 loop.quit();
                             }
                         });
    // On timeout ok is still false, so silence and an error look the same to the caller. The timer
    // is tied to this loop, so an early return destroys its target and the pending shot cannot end
    // a later wait.
    QTimer::singleShot(kResultWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return ok;
}

// One connect split into consecutive steps: the switch, wait, connect and first answer times add
// up to totalMs, because each is cut from the same running clock. firstExchangeBytes is not a time
// and is filled in by measure() from the module's journal.
struct ConnectPhase
{
    double switchMs = 0;
    double waitMs = 0;
    double connectMs = 0;
    double firstAnswerMs = 0;
    double totalMs = 0;
    int firstExchangeBytes = 0;
};

// What the window does on "连接设备" for the serial line, step by step.
bool connectModule(UartMbFunction &functions, const QString &portName, int baud, ConnectPhase *phase)
{
    // The clock is never restarted; each step's time is the reading so far less the steps before
    // it. On a false return the phase may be only partly filled, and measure() discards it.
    QElapsedTimer clock;
    clock.start();
    if (!TestSupport::sendModeSwitch(portName, baud)) {
        return false;
    }
    phase->switchMs = clock.nsecsElapsed() / 1e6;
    // Blocks the thread without running the event loop. The settle time has to pass between the
    // mode switch and the opening of the port.
    QThread::msleep(SerialOpening::kSwitchSettleMs);
    phase->waitMs = clock.nsecsElapsed() / 1e6 - phase->switchMs;
    // Zero means the port opened. Address 1, no parity, one stop bit and the 500 ms timeout match
    // what the two comparison masters use, so all three work under the same line settings.
    if (functions.port->connectPort(portName, baud, 1, QSerialPort::NoParity, QSerialPort::OneStop, 500,
                                    true) != 0) {
        return false;
    }
    phase->connectMs = clock.nsecsElapsed() / 1e6 - phase->switchMs - phase->waitMs;
    functions.readDevCommData(kAllModules);
    const bool answered = waitForResult(functions, VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    phase->totalMs = clock.nsecsElapsed() / 1e6;
    // What remains after the three earlier steps: the request, the module's reply and the handling
    // up to the result signal.
    phase->firstAnswerMs = phase->totalMs - phase->switchMs - phase->waitMs - phase->connectMs;
    return answered;
}

// The seven reads as the window makes them: the device information first,
// then what its interface mask announces, queued together.
double readAllThroughTheSystem(UartMbFunction &functions)
{
    // Covers only the reads; the port must already be open. Any failure gives -1, which measure()
    // tells from a time by its sign.
    QElapsedTimer clock;
    clock.start();
    functions.readDevCommData(kAllModules);
    if (!waitForResult(functions, VirMbFunction::R_DEV_COMM_DATA_A000_V1)) {
        return -1;
    }
    // Three calls produce the remaining six exchanges: one UART, one Ethernet and four MQTT
    // blocks. Only the MQTT result is awaited, so it has to stay the last one queued; if another
    // read were queued after it, the clock would stop too early.
    functions.readUartConf(kAllModules);
    functions.readEthConf(kAllModules);
    functions.readMqttConf(kAllModules);
    if (!waitForResult(functions, VirMbFunction::R_MQTT_CONF_V1)) {
        return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

double readAllThroughLibmodbus(const QString &portName, int baud)
{
    // libmodbus keeps its own copy of the device name, so the temporary byte array may go away
    // after this call.
    modbus_t *context = modbus_new_rtu(portName.toLocal8Bit().constData(), baud, 'N', 8, 1);
    if (!context) {
        return -1;
    }
    modbus_set_slave(context, 1);
    // Seconds and microseconds: 0 s + 500000 us is the same 500 ms the other two masters get.
    modbus_set_response_timeout(context, 0, 500000);
    double elapsed = -1;
    // The port is opened before the clock starts, so opening costs are left out here as they are
    // for the other two readers.
    if (modbus_connect(context) == 0) {
        uint16_t registers[125];
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        for (const auto &block : kBlocks) {
            // A full block returns its register count, an error -1. After the first failure the &&
            // skips the remaining reads, and the whole run counts as failed rather than as a
            // shorter time. The data is overwritten by each block, since only the time matters.
            ok = ok && modbus_read_registers(context, block.start, block.count, registers) == block.count;
        }
        elapsed = ok ? clock.nsecsElapsed() / 1e6 : -1;
        modbus_close(context);
    }
    modbus_free(context);
    return elapsed;
}

// The toolkit's RTU master on its own, each request sent from the previous
// reply's completion: what the transport costs without the 10 ms task tick.
double readAllThroughTheToolkitMaster(const QString &portName, int baud)
{
    QModbusRtuSerialMaster master;
    master.setConnectionParameter(QModbusDevice::SerialPortNameParameter, portName);
    master.setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    master.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    master.setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    master.setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    master.setTimeout(500);
    // A request without an answer is sent once more, so a run can still succeed after a lost
    // reply, with the timeout included in its time.
    master.setNumberOfRetries(1);
    if (!master.connectDevice()) {
        return -1;
    }
    QEventLoop loop;
    int next = 0;
    bool ok = true;
    const int blockCount = static_cast<int>(sizeof(kBlocks) / sizeof(kBlocks[0]));
    // Sends one block and returns; the reply's completion calls it again, so one request at most
    // is outstanding. It has to be a named std::function to refer to itself, and what it captures
    // by reference must live until loop.exec() has returned.
    std::function<void()> sendNext = [&]() {
        // next counts the blocks already sent, so this holds after the seventh reply has come in,
        // or after a reply that carried an error.
        if (next == blockCount || !ok) {
            loop.quit();
            return;
        }
        const auto &block = kBlocks[next++];
        QModbusReply *reply = master.sendReadRequest(
            QModbusDataUnit(QModbusDataUnit::HoldingRegisters, block.start, block.count), 1);
        if (!reply) {
            ok = false;
            loop.quit();
            return;
        }
        // The reply pointer is captured by value because the local variable is gone when the
        // signal fires. The reply is released with deleteLater, as it is still emitting that
        // signal at this point.
        QObject::connect(reply, &QModbusReply::finished, &loop, [&, reply]() {
            ok = ok && reply->error() == QModbusDevice::NoError;
            reply->deleteLater();
            sendNext();
        });
    };
    QElapsedTimer clock;
    clock.start();
    sendNext();
    loop.exec();
    const double elapsed = clock.nsecsElapsed() / 1e6;
    master.disconnectDevice();
    return ok ? elapsed : -1;
}

// Everything gathered at one baud rate. The vectors hold successful runs only, so they can differ
// in length; failures counts what is missing from them.
struct BaudFigures
{
    int baud = 0;
    int bytes = 0;
    QVector<double> system;
    QVector<double> peer;
    QVector<double> toolkit;
    QVector<ConnectPhase> connects;
    int failures = 0;
};

// Each round gets a new line pair and a new module. A failed set-up or connect costs one failure
// and skips the round's reads; otherwise each of the three readers can add one of its own.
BaudFigures measure(int baud)
{
    BaudFigures figures;
    figures.baud = baud;
    for (int round = 0; round < kRounds; ++round) {
        TestSupport::PtyPair line;
        ModsimRun module;
        if (!line.isReady() ||
            !module.start({QStringLiteral("--serial"), line.second(), QStringLiteral("--baud"),
                           QString::number(baud), QStringLiteral("--pace"),
                           QStringLiteral("--interface-mask"), QStringLiteral("0x81")})) {
            ++figures.failures;
            continue;
        }
        // Declared after the line and the module, so it is destroyed before them at the end of the
        // round or on continue.
        UartMbFunction functions;
        ConnectPhase phase;
        if (!connectModule(functions, line.first(), baud, &phase)) {
            ++figures.failures;
            continue;
        }
        // Has to be taken before the turns below, while the device information read is still the
        // newest exchange in the journal.
        phase.firstExchangeBytes = frameBytes(module, 1);
        figures.connects << phase;
        // Side by side, in turns, so drifts of a noisy machine hit all three.
        functions.port->closePort();
        for (int turn = 0; turn < 3; ++turn) {
            // Rotates who goes first: round 0 runs 0, 1, 2, round 1 runs 1, 2, 0 and round 2 runs
            // 2, 0, 1. Each reader closes the line again, since the next one opens the same port
            // by name.
            const int who = (turn + round) % 3;
            if (who == 0) {
                functions.port->connectPort(line.first(), baud, 1, QSerialPort::NoParity,
                                            QSerialPort::OneStop, 500, true);
                const double ms = readAllThroughTheSystem(functions);
                figures.failures += ms < 0 ? 1 : 0;
                if (ms >= 0) {
                    figures.system << ms;
                    // Read straight after the run, when the last seven exchanges are this reader's
                    // own. Later rounds overwrite the value, so the last successful run supplies
                    // the wire time.
                    figures.bytes = frameBytes(module, 7);
                }
                functions.port->closePort();
            } else if (who == 1) {
                const double ms = readAllThroughLibmodbus(line.first(), baud);
                figures.failures += ms < 0 ? 1 : 0;
                if (ms >= 0) {
                    figures.peer << ms;
                }
            } else {
                const double ms = readAllThroughTheToolkitMaster(line.first(), baud);
                figures.failures += ms < 0 ? 1 : 0;
                if (ms >= 0) {
                    figures.toolkit << ms;
                }
            }
        }
    }
    return figures;
}

QJsonObject report(const BaudFigures &figures)
{
    const double wire = wireMs(figures.bytes, figures.baud);
    const double system = Bench::median(figures.system);
    const double peer = Bench::median(figures.peer);
    const double toolkit = Bench::median(figures.toolkit);
    // Each step gets its own median, so the medians of the steps need not add up to the median of
    // the totals, although the values of a single connect do.
    QVector<double> switches, waits, connects, firsts, totals;
    for (const ConnectPhase &phase : figures.connects) {
        switches << phase.switchMs;
        waits << phase.waitMs;
        connects << phase.connectMs;
        firsts << phase.firstAnswerMs;
        totals << phase.totalMs;
    }
    // The cast drops the fraction before the 20 is added: 308000 / 9600 = 32.08 gives 52 ms, and
    // 308000 / 115200 = 2.67 gives 22 ms. With the 300 ms wait the required totals are 352 and 322
    // ms.
    const double requiredSwitch = static_cast<int>(308000.0 / figures.baud) + 20;
    const double required = requiredSwitch + 300;
    // The first successful connect stands for all of them. The check is needed because first()
    // must not be called on an empty vector.
    const int firstBytes = figures.connects.isEmpty() ? 0 : figures.connects.first().firstExchangeBytes;
    const double firstWire = wireMs(firstBytes, figures.baud);
    const QString title = QStringLiteral("Serial full read at %1 baud (median of %2 rounds, %3 failures)")
                              .arg(figures.baud)
                              .arg(kRounds)
                              .arg(figures.failures);
    // Ratios are against the wire time for the readers, against the required wait for the connect
    // steps, and against the peer in the UartMbFunction / libmodbus row. The goals are only
    // printed as text, and the 1.10 goal is shown for 9600 baud alone; nothing here compares a
    // figure with its goal.
    Bench::printTable(
        title,
        {QStringLiteral("figure"), QStringLiteral("ms"), QStringLiteral("ratio"), QStringLiteral("goal")},
        {{QStringLiteral("wire time of the 7 exchanges (%1 bytes x 11 / baud)").arg(figures.bytes),
          Bench::fixed(wire), QStringLiteral("1.00"), QString()},
         {QStringLiteral("UartMbFunction data phase"), Bench::fixed(system), Bench::fixed(system / wire, 3),
          figures.baud == 9600 ? QStringLiteral("<= 1.10") : QString()},
         {QStringLiteral("libmodbus master, same reads"), Bench::fixed(peer), Bench::fixed(peer / wire, 3),
          QString()},
         {QStringLiteral("UartMbFunction / libmodbus"), QString(), Bench::fixed(system / peer, 3),
          QStringLiteral("<= 1.00")},
         {QStringLiteral("toolkit RTU master alone, next request on completion"), Bench::fixed(toolkit),
          Bench::fixed(toolkit / wire, 3), QString()},
         {QStringLiteral("connect: mode switch (must wait 308000/baud+20)"),
          Bench::fixed(Bench::median(switches)), Bench::fixed(Bench::median(switches) / requiredSwitch, 3),
          QString()},
         {QStringLiteral("connect: 300 ms wait"), Bench::fixed(Bench::median(waits)),
          Bench::fixed(Bench::median(waits) / 300, 3), QString()},
         {QStringLiteral("connect: connectPort"), Bench::fixed(Bench::median(connects), 2), QString(),
          QString()},
         {QStringLiteral("connect: first answer (wire %1 ms)").arg(Bench::fixed(firstWire)),
          Bench::fixed(Bench::median(firsts)), Bench::fixed(Bench::median(firsts) / firstWire, 3), QString()},
         {QStringLiteral("connect phase in all (must wait %1 ms)").arg(required),
          Bench::fixed(Bench::median(totals)), Bench::fixed(Bench::median(totals) / required, 3), QString()},
         {QStringLiteral("  ... against waits + first wire time"), QString(),
          Bench::fixed(Bench::median(totals) / (required + firstWire), 3), QString()}});
    // The same medians as in the table, but as plain numbers without the formatting of
    // Bench::fixed, so ratios keep their full precision for whoever reads the JSON line.
    return QJsonObject{{QStringLiteral("baud"), figures.baud},
                       {QStringLiteral("rounds"), kRounds},
                       {QStringLiteral("failures"), figures.failures},
                       {QStringLiteral("frameBytes"), figures.bytes},
                       {QStringLiteral("wireMs"), wire},
                       {QStringLiteral("uartMbFunctionMs"), system},
                       {QStringLiteral("libmodbusMs"), peer},
                       {QStringLiteral("toolkitMasterMs"), toolkit},
                       {QStringLiteral("toolkitMasterToWire"), toolkit / wire},
                       {QStringLiteral("uartMbFunctionToWire"), system / wire},
                       {QStringLiteral("libmodbusToWire"), peer / wire},
                       {QStringLiteral("uartMbFunctionToLibmodbus"), system / peer},
                       {QStringLiteral("connectSwitchMs"), Bench::median(switches)},
                       {QStringLiteral("connectWaitMs"), Bench::median(waits)},
                       {QStringLiteral("connectPortMs"), Bench::median(connects)},
                       {QStringLiteral("connectFirstAnswerMs"), Bench::median(firsts)},
                       {QStringLiteral("connectFirstAnswerWireMs"), firstWire},
                       {QStringLiteral("connectTotalMs"), Bench::median(totals)},
                       {QStringLiteral("connectRequiredWaitsMs"), required}};
}

} // namespace

// The network check comes before anything else and ends the run with status 3. The application
// object has to exist before measure(), whose waits rely on event loops and timers. Failed reads
// and missed goals show up only in the report; the exit status is 0 either way.
int main(int argc, char *argv[])
{
    if (Bench::refuseOutsidePrivateNetwork()) {
        return 3;
    }
    QCoreApplication app(argc, argv);
    // The ports' own log lines go to standard error, as in the tool.
    QJsonArray runs;
    for (int baud : {9600, 115200}) {
        runs.append(report(measure(baud)));
    }
    Bench::printBenchLine(QStringLiteral("serial_full_read"), QJsonObject{{QStringLiteral("runs"), runs}});
    return 0;
}
