/*
 * Gets the port names from one replaceable provider that all boxes of the process share.
 */
#include "scombobox.h"

#include <QMouseEvent>
#include <QSerialPortInfo>

namespace {

QStringList enumeratedPortNames()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        names.append(port.portName());
    }
    return names;
}

SComboBox::PortNameProvider &portNameProvider()
{
    // Created on first use and returned by reference, so that setPortNameProvider() can assign to
    // it.
    static SComboBox::PortNameProvider provider = enumeratedPortNames;
    return provider;
}

} // namespace

SComboBox::SComboBox(QWidget *parent) : QComboBox(parent) {}

QStringList SComboBox::availablePortNames()
{
    // The first call fetches the provider, the second runs it; no list is cached.
    return portNameProvider()();
}

void SComboBox::setPortNameProvider(PortNameProvider provider)
{
    // Calling an empty std::function would throw, so it is never stored.
    portNameProvider() = provider ? std::move(provider) : PortNameProvider(enumeratedPortNames);
}

void SComboBox::mousePressEvent(QMouseEvent *event)
{
    // Emitted directly, so whatever refreshes the list is done before the
    // base class opens it.
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
    QComboBox::mousePressEvent(event);
}
