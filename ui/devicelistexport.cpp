/*
 * Turns module configurations into CSV bytes and saves them. One list of fields is chosen per
 * export and passed to both the header and every row, which keeps titles and cells aligned. The
 * form decides that choice, the titles and the extra identity columns. Text is built as QString,
 * encoded to UTF-8 line by line and collected in memory, so the file is opened and written only as
 * a whole.
 */
#include "devicelistexport.h"

#include "confdevuitexts.h"
#include "prj/document/configfield.h"
#include "prj/document/csvwriter.h"
#include "prj/document/ipv4text.h"

#include <QSaveFile>

namespace {

// Appended as raw bytes, ahead of the encoded lines. Passed through QLatin1String and toUtf8 like
// the cells, these three bytes would become six and no longer be a byte-order mark.
const char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kLineEnd[] = "\r\n";
// The key the sheet reader finds its modules by, titling both forms.
const char kUidTitle[] = "uid";
// The serial address has its own column beside the identity.
const char kSerialAddressPath[] = "uart.address";

// Column titles of the settings, by field path; a field without one is
// titled by its path.
const struct
{
    const char *path;
    const char *title;
} kFieldTitles[] = {
    {"uart.protocol", QT_TRANSLATE_NOOP("DeviceListExport", "串口协议")},
    {"uart.baud", QT_TRANSLATE_NOOP("DeviceListExport", "串口波特率")},
    {"uart.parity", QT_TRANSLATE_NOOP("DeviceListExport", "校验位")},
    {"uart.stopBits", QT_TRANSLATE_NOOP("DeviceListExport", "停止位")},
    {"uart.asciiAutoSend", QT_TRANSLATE_NOOP("DeviceListExport", "ASCII自动发送")},
    {"uart.asciiAutoSendMs", QT_TRANSLATE_NOOP("DeviceListExport", "自动发送间隔（ms）")},
    {"can.address", QT_TRANSLATE_NOOP("DeviceListExport", "CAN地址")},
    {"can.rateKbps", QT_TRANSLATE_NOOP("DeviceListExport", "CAN波特率（kbit/s）")},
    {"eth.dhcp", QT_TRANSLATE_NOOP("DeviceListExport", "DHCP")},
    {"eth.ip", QT_TRANSLATE_NOOP("DeviceListExport", "IP地址")},
    {"eth.mask", QT_TRANSLATE_NOOP("DeviceListExport", "子网掩码")},
    {"eth.gateway", QT_TRANSLATE_NOOP("DeviceListExport", "网关")},
    {"eth.dns1", QT_TRANSLATE_NOOP("DeviceListExport", "DNS1")},
    {"eth.dns2", QT_TRANSLATE_NOOP("DeviceListExport", "DNS2")},
    {"mqtt.enabled", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT启用")},
    {"mqtt.publishMode", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT发送方式")},
    {"mqtt.intervalSec", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT发送间隔（s）")},
    {"mqtt.serverType", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT服务器类型")},
    {"mqtt.serverAddress", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT服务器地址")},
    {"mqtt.serverPort", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT服务器端口")},
    {"mqtt.userName", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT用户名")},
    {"mqtt.clientId", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT客户端ID")},
    {"mqtt.productKey", QT_TRANSLATE_NOOP("DeviceListExport", "阿里云ProductKey")},
    {"mqtt.deviceName", QT_TRANSLATE_NOOP("DeviceListExport", "阿里云DeviceName")},
    {"mqtt.publishTopic", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT发布主题")},
    {"mqtt.subscribeTopic", QT_TRANSLATE_NOOP("DeviceListExport", "MQTT订阅主题")},
};

// Serves the list form only; the sheet keeps the bare paths. These titles live in the
// DeviceListExport context, unlike those fetched by listTitle.
QString fieldTitle(const QString &path)
{
    for (const auto &title : kFieldTitles) {
        if (path == QLatin1String(title.path)) {
            return DeviceListExport::tr(title.title);
        }
    }
    return path;
}

// The list's own column titles, as the window shows them.
QString listTitle(const char *text)
{
    // The context is part of a catalogue key, so DeviceListExport's own tr() would not find texts
    // that were marked for ConfDevUI.
    return QCoreApplication::translate("ConfDevUI", text);
}

QByteArray csvLine(const QStringList &cells)
{
    return CsvWriter::line(cells, QLatin1String(kLineEnd)).toUtf8();
}

} // namespace

// Secrets never leave the module in a file; the list shows the serial
// address beside the identity instead of among the settings.
QVector<const ConfigField *> DeviceListExport::exportedFields(Form form)
{
    // Holds pointers to the elements all() yields, not copies, so that collection has to stay in
    // place while the header and rows are made.
    QVector<const ConfigField *> fields;
    for (const ConfigField &field : ConfigField::all()) {
        // True for uart.address in the list form only. The sheet has no separate address column
        // and keeps the field under its path.
        const bool ownColumn = form == Form::List && field.path() == QLatin1String(kSerialAddressPath);
        if (!field.isSecret() && !ownColumn) {
            fields << &field;
        }
    }
    return fields;
}

QStringList DeviceListExport::header(const QVector<const ConfigField *> &fields, Form form)
{
    QStringList titles = {QLatin1String(kUidTitle)};
    if (form == Form::Sheet) {
        for (const ConfigField *field : fields) {
            titles << field->path();
        }
        return titles;
    }
    // These four titles must stay in the order in which row() adds its cells. With 20 exported
    // fields the list has 25 columns, uid included, and the sheet 21.
    titles << listTitle(ConfDevUiText::kColumnModel) << listTitle(ConfDevUiText::kColumnSerialAddress)
           << QStringLiteral("MAC") << listTitle(ConfDevUiText::kColumnCurrentIp);
    for (const ConfigField *field : fields) {
        titles << fieldTitle(field->path());
    }
    return titles;
}

// A field the module's blocks do not carry, or that its server type does
// not use, stays empty.
QString DeviceListExport::fieldText(const ModuleConfig &module, const ConfigField &field)
{
    // Whether the block is present is tested first, so a field of an absent block is neither asked
    // if it applies nor read.
    if (!module.hasBlock(field.block()) || !field.appliesTo(module)) {
        return QString();
    }
    const QJsonValue value = field.value(module);
    // Booleans are written as true and false in every language, so the file's values do not depend
    // on the window's translation.
    return value.isBool() ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                          : value.toVariant().toString();
}

QStringList DeviceListExport::row(const ModuleConfig &module, const QVector<const ConfigField *> &fields,
                                  Form form)
{
    QStringList cells = {module.device.uid};
    if (form == Form::List) {
        // A missing block gives an empty cell, not a 0 that would read as a real address. The
        // current IP comes from the device part but is likewise shown only when the Ethernet block
        // is there.
        const QString serialAddress = module.uart ? QString::number(module.uart->devAddr) : QString();
        const QString currentIp = module.eth ? ipv4ToText(module.device.currentIp) : QString();
        cells << module.device.model << serialAddress << macToText(module.device.mac) << currentIp;
    }
    for (const ConfigField *field : fields) {
        cells << fieldText(module, *field);
    }
    return cells;
}

// With no modules the result is still valid: the byte-order mark and the header line.
QByteArray DeviceListExport::csv(const QVector<ModuleConfig> &modules, Form form)
{
    const QVector<const ConfigField *> fields = exportedFields(form);
    QByteArray bytes = kByteOrderMark;
    bytes += csvLine(header(fields, form));
    for (const ModuleConfig &module : modules) {
        bytes += csvLine(row(module, fields, form));
    }
    return bytes;
}

// The error text is set only when false is returned, and through the pointer unchecked, so callers
// must pass a valid one.
bool DeviceListExport::write(const QString &path, const QVector<ModuleConfig> &modules, Form form,
                             QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(). Returning before
    // that discards the temporary file and keeps the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = csv(modules, form);
    // A short or failed write (-1) differs from the size and skips commit(), so a partial file
    // never replaces the target.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
