/*
 * Holds the window's wording as compile-time constants, each one the Chinese source text itself.
 * QT_TRANSLATE_NOOP leaves its literal unchanged and only marks it for lupdate, so a constant
 * printed directly stays Chinese in every language; the translation happens when a handler looks
 * it up at run time. The source text is also the catalogue key, so changing one character detaches
 * the existing translations until the catalogues are updated, and Qt then falls back to the
 * Chinese. Texts with %1, %2 or %3 are patterns to fill with QString::arg() after the lookup, not
 * before, because a filled text is in no catalogue.
 */
#pragma once

#include <QtGlobal>

// Message and hint texts of the main window, in the translation context of
// ConfDevUI. Handlers show them through tr(ConfDevUiText::kName), so the
// catalogues carry them under the same source text as a literal tr() would.
namespace ConfDevUiText {

// Connecting and searching.
constexpr const char kChosenInterface[] = QT_TRANSLATE_NOOP("ConfDevUI", "已选择接口");
constexpr const char kEthernet[] = QT_TRANSLATE_NOOP("ConfDevUI", "以太网");
constexpr const char kAddress[] = QT_TRANSLATE_NOOP("ConfDevUI", "地址");
constexpr const char kConnectDevice[] = QT_TRANSLATE_NOOP("ConfDevUI", "连接设备");
constexpr const char kDisconnect[] = QT_TRANSLATE_NOOP("ConfDevUI", "断开连接");
constexpr const char kUsingEthernet[] = QT_TRANSLATE_NOOP("ConfDevUI", "使用以太网配置");
// %1 is the serial port: with COM3 the Chinese text reads "使用串口COM3配置". A translation may move the
// marker but has to keep it, or arg() finds nothing to replace and the port is not shown.
constexpr const char kUsingSerialPort[] = QT_TRANSLATE_NOOP("ConfDevUI", "使用串口%1配置");
constexpr const char kInterfaceClosed[] = QT_TRANSLATE_NOOP("ConfDevUI", "关闭配置接口");
constexpr const char kDevicesFound[] = QT_TRANSLATE_NOOP("ConfDevUI", "获取到%1台设备配置信息");
constexpr const char kChooseDevice[] = QT_TRANSLATE_NOOP("ConfDevUI", "请选择需要配置的设备");
// The count is written into the text, so there is no marker here and no arg() to apply. It is a
// catalogue entry separate from kDevicesFound, which lets a language word one device and several
// differently.
constexpr const char kOneDeviceFound[] = QT_TRANSLATE_NOOP("ConfDevUI", "获取到1台设备配置信息");
constexpr const char kOpenSerialFailedTitle[] = QT_TRANSLATE_NOOP("ConfDevUI", "打开串口失败");
// The body names the port through %1, while its title above takes no argument.
constexpr const char kOpenSerialFailed[] = QT_TRANSLATE_NOOP("ConfDevUI", "打开串口%1失败");
constexpr const char kSerialMayBeBusy[] = QT_TRANSLATE_NOOP("ConfDevUI", "串口可能已被占用");
constexpr const char kError[] = QT_TRANSLATE_NOOP("ConfDevUI", "错误");
constexpr const char kConnectFirst[] = QT_TRANSLATE_NOOP("ConfDevUI", "请先选择使用的接口并连接设备");
constexpr const char kFailure[] = QT_TRANSLATE_NOOP("ConfDevUI", "失败");
constexpr const char kNoDeviceFound[] = QT_TRANSLATE_NOOP(
    "ConfDevUI", "没有通过网络搜索到设备,请检查以下项目。\n\n 1: 设备上电后通常需3~8秒才能连接网络。\n\n 2: "
                 "检查网线是否连接好。设备连接到交换机，路由器等设备后网口灯会点亮。\n\n 3: "
                 "确保配置软件所在的计算机和设备处于同一网络。\n\n 4: 确保设备供电电压符合设备要求。\n\n 5: "
                 "使用计算机用网线直接设备时，计算机可能需要配置为静态IP地址。\n\n ");

// Device list headers ("uuid" and "MAC" stay untranslated).
constexpr const char kColumnNumber[] = QT_TRANSLATE_NOOP("ConfDevUI", "序号");
// DeviceListExport::header looks this text up too, and likewise the serial address and current IP
// titles, in the ConfDevUI context. A new wording here therefore also changes the column titles of
// the exported list.
constexpr const char kColumnModel[] = QT_TRANSLATE_NOOP("ConfDevUI", "设备型号");
constexpr const char kColumnSerialAddress[] = QT_TRANSLATE_NOOP("ConfDevUI", "串口地址");
constexpr const char kColumnCurrentIp[] = QT_TRANSLATE_NOOP("ConfDevUI", "网口当前地址");

// Results coming back from the module.
constexpr const char kNetworkDataError[] = QT_TRANSLATE_NOOP("ConfDevUI", "网络通信数据错误");
constexpr const char kConnectionMayBeLost[] = QT_TRANSLATE_NOOP("ConfDevUI", "连接可能已断开");
// The adjacent literals are joined before lupdate or the lookup sees them, so where the source
// lines break does not matter. The \n sequences and the trailing blank do belong to the key.
constexpr const char kSerialCheckList[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "串口通信错误,请检查以下项目。\n\n 1: 确认串口号是否正确。\n\n 2: "
                                   "确认波特率、停止位、校验位、设备地址 是否正确。 \n\n 3: "
                                   "一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。\n\n 4: "
                                   "确保设备供电电压符合设备要求。\n\n ");
// Though it repeats the opening words of kSerialCheckList, this is a source text of its own and
// needs its own translation.
constexpr const char kSerialError[] = QT_TRANSLATE_NOOP("ConfDevUI", "串口通信错误");
constexpr const char kCommFailed[] = QT_TRANSLATE_NOOP("ConfDevUI", "通信失败");
constexpr const char kGotUartConf[] = QT_TRANSLATE_NOOP("ConfDevUI", "获取到设备串口配置信息");
constexpr const char kGotEthConf[] = QT_TRANSLATE_NOOP("ConfDevUI", "获取到设备网口配置信息");
constexpr const char kGotMqttConf[] = QT_TRANSLATE_NOOP("ConfDevUI", "获取到设备MQTT配置信息");
constexpr const char kGotCanConf[] = QT_TRANSLATE_NOOP("ConfDevUI", "获取到设备CAN口配置信息");
// The four success texts all say that the new settings take effect after a restart. A successful
// write is thus not announced as a change in how the module is running now.
constexpr const char kUartWritten[] = QT_TRANSLATE_NOOP("ConfDevUI", "写入串口配置成功,重启设备后新配置生效");
constexpr const char kEthWritten[] = QT_TRANSLATE_NOOP("ConfDevUI", "写入网口配置成功,重启设备后新配置生效");
constexpr const char kMqttWritten[] = QT_TRANSLATE_NOOP("ConfDevUI", "写入MQTT配置成功,重启设备后新配置生效");
constexpr const char kCanWritten[] = QT_TRANSLATE_NOOP("ConfDevUI", "写入CAN口配置成功,重启设备后新配置生效");
// A write the module acknowledged but gave back otherwise: %1 the block.
constexpr const char kWriteNotConfirmed[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "写入%1未确认: 设备读回的值与写入的不一致");
constexpr const char kWriteNotConfirmedTitle[] = QT_TRANSLATE_NOOP("ConfDevUI", "写入未确认");
// Ends in a colon because the differing values are to follow it. The pattern kWrittenAndReadBack
// gives one field with both its values.
constexpr const char kReadBackDiffers[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "设备已应答写入, 但读回的值与写入的不一致:");
// %1 the field, %2 the value written, %3 the value read back.
constexpr const char kWrittenAndReadBack[] = QT_TRANSLATE_NOOP("ConfDevUI", "%1: 写入 %2, 读回 %3");
// %1 the block, %2 the error number.
constexpr const char kReadBackFailed[] = QT_TRANSLATE_NOOP("ConfDevUI", "写入%1未确认: 读回失败, 错误%2");
constexpr const char kDeviceConnected[] = QT_TRANSLATE_NOOP("ConfDevUI", "已连接设备");
constexpr const char kModuleWithoutIdentity[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "有设备应答但没有有效的设备ID(FFFFFFFFFFFFFFFFFFFFFFFF)，"
                                   "无法通过网络配置，请通过该设备的串口配置");
// %1 is the limit, not the number of modules that answered: with 100 the text says that more than
// 100 answered and the rest are not listed.
constexpr const char kTooManyModules[] = QT_TRANSLATE_NOOP("ConfDevUI", "应答的设备超过%1台，其余设备未列出");
constexpr const char kUnconfirmedAnswers[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "有%1个应答搜索的设备ID没有回应读取，未列出");
constexpr const char kReplyPortInUse[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "网络端口%1已被其他程序占用，请关闭其他配置软件后重新连接");
constexpr const char kSerialLineLost[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "串口连接已断开，请检查串口线和设备后重新连接");
constexpr const char kRestarting[] = QT_TRANSLATE_NOOP("ConfDevUI", "设备即将重启，请稍后重新连接");

// Item texts the handlers compare with or select (the form uses the same
// source texts, so one catalogue entry serves both).
constexpr const char kNoAutoSend[] = QT_TRANSLATE_NOOP("ConfDevUI", "不自动发送");
// Compare an item with tr(kAutoSend), not with the constant itself. The item holds translated
// text, so outside Chinese the bare source text would not match.
constexpr const char kAutoSend[] = QT_TRANSLATE_NOOP("ConfDevUI", "自动发送");

// Editing and writing.
constexpr const char kNoCurrentDevice[] = QT_TRANSLATE_NOOP("ConfDevUI", "当前设备信息为空");
constexpr const char kNetworkConfTitle[] = QT_TRANSLATE_NOOP("ConfDevUI", "网络配置");
// Each address field has its own message, so the user learns which of the five entries to correct.
constexpr const char kIpFormatError[] = QT_TRANSLATE_NOOP("ConfDevUI", "IP地址格式错误");
constexpr const char kMaskFormatError[] = QT_TRANSLATE_NOOP("ConfDevUI", "子网掩码格式错误");
constexpr const char kGatewayFormatError[] = QT_TRANSLATE_NOOP("ConfDevUI", "网关格式错误");
constexpr const char kDns1FormatError[] = QT_TRANSLATE_NOOP("ConfDevUI", "DNS1格式错误");
constexpr const char kDns2FormatError[] = QT_TRANSLATE_NOOP("ConfDevUI", "DNS2格式错误");
// A write that needs a choice the box does not hold.
constexpr const char kChooseUartBaud[] = QT_TRANSLATE_NOOP("ConfDevUI", "请选择串口波特率");
constexpr const char kChooseStopBits[] = QT_TRANSLATE_NOOP("ConfDevUI", "请选择停止位");
constexpr const char kChooseCanBaud[] = QT_TRANSLATE_NOOP("ConfDevUI", "请选择CAN波特率");
constexpr const char kChoosePublishMode[] = QT_TRANSLATE_NOOP("ConfDevUI", "请选择MQTT发送方式");
constexpr const char kChooseServerType[] = QT_TRANSLATE_NOOP("ConfDevUI", "请选择MQTT服务器类型");
// Shown translated for the publish mode, untranslated for the server type.
constexpr const char kUndefinedType[] = QT_TRANSLATE_NOOP("ConfDevUI", "未定义类型");
constexpr const char kPeriodicInterval[] = QT_TRANSLATE_NOOP("ConfDevUI", "定时发送间隔时间（s）");
// Both interval labels are in seconds but mean different things: the one above is the period of
// timed sending, this one the shortest gap allowed between two messages.
constexpr const char kMinimumInterval[] = QT_TRANSLATE_NOOP("ConfDevUI", "最小发送间隔时间（s）");
constexpr const char kMqttConfTitle[] = QT_TRANSLATE_NOOP("ConfDevUI", "MQTT配置");

// The language toggle.
constexpr const char kLanguageNotStored[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "语言设置未能保存到%1，请确认该文件可以写入");

// The fleet tools of the device list's menu.
constexpr const char kSharedIp[] = QT_TRANSLATE_NOOP("ConfDevUI", "警告：IP地址%1被多台设备同时使用：%2");
// Has no marker, since it stands for a single cell. DeviceListModel::markCurrentIps takes tooltips
// by uid and shows them as given, so the text has to be translated before it is handed over.
constexpr const char kSharedIpTip[] = QT_TRANSLATE_NOOP("ConfDevUI", "该IP地址与其他设备重复");
constexpr const char kExportListTitle[] = QT_TRANSLATE_NOOP("ConfDevUI", "导出设备列表");
// A file dialog filter: Qt reads the pattern from the parentheses, so a translation may change the
// words but must keep (*.csv).
constexpr const char kCsvFiles[] = QT_TRANSLATE_NOOP("ConfDevUI", "CSV文件 (*.csv)");
constexpr const char kListExported[] = QT_TRANSLATE_NOOP("ConfDevUI", "设备列表已导出到%1");
// %1 is the path and %2 the reason. Fill both in one call, arg(path, reason): if the path were
// filled first on its own, a file named a%2.csv would bring in a second %2, and the next arg()
// would put the reason into the file name as well.
constexpr const char kListNotExported[] = QT_TRANSLATE_NOOP("ConfDevUI", "设备列表未能导出到%1：%2");
constexpr const char kExportSheetTitle[] = QT_TRANSLATE_NOOP("ConfDevUI", "导出为配置表");
constexpr const char kSheetExported[] = QT_TRANSLATE_NOOP("ConfDevUI", "配置表已导出到%1");
constexpr const char kSheetNotExported[] = QT_TRANSLATE_NOOP("ConfDevUI", "配置表未能导出到%1：%2");

// Backups and restores from the device list's menu.
constexpr const char kFleetJobBusy[] =
    QT_TRANSLATE_NOOP("ConfDevUI", "正在搜索、连接、备份或恢复, 请等它结束后再试");
constexpr const char kRestoreTitle[] = QT_TRANSLATE_NOOP("ConfDevUI", "从文件恢复配置");
// %2, the reason, begins on a new line, so a long or multi-line explanation stays apart from the
// file name in %1.
constexpr const char kRestoreFileUnusable[] = QT_TRANSLATE_NOOP("ConfDevUI", "文件%1不能用于恢复:\n%2");

} // namespace ConfDevUiText
