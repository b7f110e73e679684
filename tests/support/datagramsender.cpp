// Sends datagrams from wherever it runs, as a module or somebody pretending to
// be one would; the tests start it on a segment of the private network.
//   datagramsender ADDRESS PORT FILE
// FILE holds one datagram a line, in hexadecimal. Prints "sent N" once every
// datagram has left and exits with 0; 1 when one could not be sent.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTextStream>
#include <QUdpSocket>

namespace {
// A burst outruns the socket's send buffer; the kernel asks to try again.
bool sendAll(QUdpSocket &socket, const QByteArray &datagram, const QHostAddress &address, quint16 port)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (socket.writeDatagram(datagram, address, port) == datagram.size()) {
            return true;
        }
        socket.waitForBytesWritten(10);
    }
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        QTextStream(stderr) << "usage: datagramsender ADDRESS PORT FILE\n";
        return 2;
    }
    const QHostAddress address(arguments.at(1));
    const quint16 port = static_cast<quint16>(arguments.at(2).toUInt());
    QFile file(arguments.at(3));
    if (address.isNull() || port == 0 || !file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "datagramsender: bad address, port or file\n";
        return 2;
    }
    QUdpSocket socket;
    int sent = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (!sendAll(socket, QByteArray::fromHex(line), address, port)) {
            QTextStream(stderr) << "datagramsender: " << socket.errorString() << '\n';
            return 1;
        }
        ++sent;
    }
    QTextStream(stdout) << "sent " << sent << '\n';
    return 0;
}
