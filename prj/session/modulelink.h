#pragma once

#include "prj/session/linkfailure.h"
#include "prj/session/linktarget.h"
#include "prj/session/resultrouter.h"
#include "prj/session/serialopening.h"

#include <QObject>
#include <QString>

class UartMbFunction;
class UdPMbFunction;
class VirMbFunction;

// The way to the target: the device-function object of its transport, its
// port opened as the window opens it, and the router of its results.
//   Ethernet: the UDP port bound on every local address.
//   Serial: the serial opening (mode switch unless skipped, settle, connect).
class ModuleLink : public QObject
{
    Q_OBJECT

public:
    explicit ModuleLink(const LinkTarget &target, QObject *parent = nullptr);
    ~ModuleLink() override;

    // Ends in opened() or openFailed().
    void open();
    void close();

    const LinkTarget &target() const { return where; }
    Transport transport() const { return where.transport; }
    VirMbFunction *function() const;
    ResultRouter *router() const { return results; }
    // The Ethernet device functions, for the search; null on a serial line.
    UdPMbFunction *ethernet() const { return udp; }

signals:
    void opened();
    void openFailed(const LinkFailure &failure);

private:
    void openEthernet();
    void serialFailed(const QString &portError);

    LinkTarget where;
    UartMbFunction *serial = nullptr;
    UdPMbFunction *udp = nullptr;
    ResultRouter *results = nullptr;
    SerialOpening *serialOpening = nullptr;
};
