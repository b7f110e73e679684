#pragma once

#include "prj/session/serialopening.h"
#include "prj/session/serialscanhit.h"
#include "prj/session/serialscanplan.h"
#include "prj/modbus/uartmbfunction.h"

#include <QObject>
#include <QString>

// Finds the modules on a serial line whose address and rate are unknown: at
// each line setting of the plan it reads the device information of every
// address, one address at a time, and reports each module that answers. A
// silent address costs only the wait its line setting needs. Nothing is
// written to any module; with the mode switch each address first gets the
// ASCII-to-Modbus command and the settle time that follows it.
class SerialScan : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Done, Cancelled, PortFailed };
    Q_ENUM(Outcome)

    explicit SerialScan(QObject *parent = nullptr);
    // Lets go of the port without a word: no signal comes from a scan going away.
    ~SerialScan() override;

    // Ends in finished(), unless a port error comes first (also finished()).
    void start(const SerialScanPlan &plan);
    // Stops at once: the read on the line is abandoned, no further address
    // is asked, finished(Cancelled) follows from inside the call.
    void cancel();
    bool isRunning() const { return running; }

    // How long a silent address holds the scan at this line setting.
    static int silentAddressWaitMs(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits);
    // The least time one device-information exchange takes on that line.
    static double exchangeBoundMs(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits);
    // How long the whole plan takes when no address answers: an upper bound
    // (an answer ends its wait early), the mode switch's waits included.
    static qint64 longestMs(const SerialScanPlan &plan);

signals:
    // Before each address is asked; done counts the addresses already asked.
    void progress(int done, int total, int baud, QSerialPort::Parity parity, int address);
    void found(const SerialScanHit &hit);
    // portError: the system's reason when the port would not open; empty when
    // the Modbus master could not connect or the line was lost.
    void finished(SerialScan::Outcome outcome, const QString &portError);

private:
    struct Step
    {
        int baud;
        QSerialPort::Parity parity;
        int address;
    };

    Step stepAt(int index) const;
    void askNext();
    void lineOpened();
    void sendRead();
    void exchangeEnded();
    void noteInformation(int err, VirMbFunction::EFUNC func, void *data);
    void end(Outcome outcome, const QString &portError);

    UartMbFunction functions;
    SerialOpening opening;
    SerialScanPlan plan;
    int nextIndex = 0;
    Step current{};
    // The line setting the port is open at; baud 0 when it is not open.
    int openBaud = 0;
    QSerialPort::Parity openParity = QSerialPort::NoParity;
    bool running = false;
    bool awaitingAnswer = false;
    bool answered = false;
    SerialScanHit candidate;
};
